# The inverse of a 200 x 200 matrix over GF(7) with entries made by a linear
# congruential generator (invertible for this seed).  Prints the sum of the
# entries of the inverse taken as integers 0 .. 6; the time of the inverse
# goes to the error output.
import sys
import time

seed = 1


def nxt():
    global seed
    seed = (seed * 1103515245 + 12345) % 2**31
    return seed % 7


def inverse(m, p):
    n = len(m)
    rows = [[int(i == j) for j in range(n)] + m[i][:] for i in range(n)]
    for k in range(n):
        col = n + k
        j = next(r for r in range(k, n) if rows[r][col] != 0)
        rows[j], rows[k] = rows[k], rows[j]
        inv = pow(rows[k][col], p - 2, p)
        rows[k] = [x * inv % p for x in rows[k]]
        pivot = rows[k]
        for i in range(n):
            f = rows[i][col]
            if i != k and f != 0:
                rows[i] = [(x - f * y) % p for x, y in zip(rows[i], pivot)]
    return [r[:n] for r in rows]


a = [[nxt() for j in range(200)] for i in range(200)]
t = time.process_time()
b = inverse(a, 7)
print("inverse %d ms" % ((time.process_time() - t) * 1000), file=sys.stderr)
print(sum(sum(r) for r in b))
