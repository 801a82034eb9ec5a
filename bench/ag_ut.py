"""The work of ag_ut.g in CPython: elements of UT(d, p) as integer matrices
mod p, built from the same pseudo-random exponent vectors, multiplied and
raised to the same powers."""
import time

NR_PRODUCTS, NR_POWERS = 30000, 3000


def mul(a, b, p):
    n = len(a)
    return [[sum(a[i][k] * b[k][j] for k in range(n)) % p for j in range(n)] for i in range(n)]


def power(a, e, p):
    n = len(a)
    r = [[int(i == j) for j in range(n)] for i in range(n)]
    while e > 0:
        if e & 1:
            r = mul(r, a, p)
        a = mul(a, a, p)
        e >>= 1
    return r


def bench(d, p, omit):
    pos = [(i, i + k) for k in range(1, d) for i in range(1, d - k + 1) if (i, i + k) not in omit]
    seed = 1

    def rand(m):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return (seed // 65536) % m

    elms = []
    for _ in range(64):
        m = [[int(i == j) for j in range(d)] for i in range(d)]
        for (i, j) in pos:
            e = rand(p)
            if e:
                g = [[int(r == c) for c in range(d)] for r in range(d)]
                g[i - 1][j - 1] = e
                m = mul(m, g, p)
        elms.append(m)
    t = time.process_time()
    for k in range(1, NR_PRODUCTS + 1):
        mul(elms[k % 64], elms[(7 * k) % 64], p)
    for k in range(1, NR_POWERS + 1):
        power(elms[k % 64], k % 50 + 2, p)
    print("matrices: %d ms" % round((time.process_time() - t) * 1000))
