# The &= of two integers of 10^7 bits (bit i - 1 set for the multiples i of 2,
# and of 3, below 10^7), 1000 times; prints the time of the 1000 operations
# in milliseconds and the number of bits left.
import time
n = 10000000


def bits(step, last):
    b = bytearray((n + 7) // 8)
    for i in range(step, last + 1, step):
        b[(i - 1) >> 3] |= 1 << ((i - 1) & 7)
    return int.from_bytes(b, "little")


a = bits(2, n)
b = bits(3, n - 1)
t = time.process_time()
for k in range(1000):
    a &= b
t = time.process_time() - t
print("IntersectBlist: %d ms, %d true" % (t * 1000, bin(a).count("1")))
