# The distance distribution of the extended binary Golay code (the cyclic
# code of x^11+x^10+x^6+x^5+x^4+x^2+1 with a parity bit): from the zero
# vector (the weight distribution) and from another vector, 1000 calls each.
# Rows are integers (bit j for coordinate j + 1); the 4096 combinations are
# walked in Gray-code order, one exclusive or and one bit count each.
# Prints both distributions; the time of each 1000 calls goes to the error
# output.
import sys
import time

g = [1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 1]
rows = []
for i in range(12):
    r = [0] * 24
    for j in range(12):
        r[i + j] = g[j]
    r[23] = sum(r[:23]) % 2
    rows.append(sum(b << j for j, b in enumerate(r)))
zero = 0
other = sum(1 << (j - 1) for j in [1, 2, 3, 5, 8, 13, 21])


def distribution(rows, v):
    counts = [0] * 25
    s = v
    counts[s.bit_count()] += 1
    for k in range(1, 1 << len(rows)):
        s ^= rows[(k & -k).bit_length() - 1]
        counts[s.bit_count()] += 1
    return counts


for v in [zero, other]:
    t = time.process_time()
    for i in range(1000):
        d = distribution(rows, v)
    sys.stderr.write("1000 calls %d ms\n" % round(1000 * (time.process_time() - t)))
    print("[ " + ", ".join(map(str, d)) + " ]")
