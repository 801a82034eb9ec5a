# Set of 10^6 integers in scrambled order with duplicates (the residues mod
# 500000 of a Lehmer sequence), five times; prints the time of the five calls
# in milliseconds and the size of the set.
import time
l = []
x = 1
for i in range(1000000):
    x = (x * 16807) % 2147483647
    l.append(x % 500000)
t = time.process_time()
for k in range(5):
    s = sorted(set(l))
t = time.process_time() - t
print("Set: %d ms, %d entries" % (t * 1000, len(s)))
