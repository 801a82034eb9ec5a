# 2000 products and 2000 sums of two fixed cyclotomics of order 504 = 7*8*9
# with all phi(504) = 144 terms and small integer coefficients, as integer
# polynomials modulo the 504th cyclotomic polynomial.  Prints the traces of
# the last product and sum; the time of each part goes to the error output.
import sys
import time
from math import gcd

B = [5, 6, 8, 13, 15, 22, 23, 24, 30, 31, 32, 37, 39, 40, 46, 48, 53, 55, 62, 64, 69, 71, 78, 80, 85, 86, 87, 93, 94, 95, 96, 102, 103, 104, 109, 111, 118, 120, 125, 127, 134, 136, 141, 143, 149, 150, 152, 157, 158, 159, 165, 166, 167, 174, 176, 181, 183, 184, 190, 192, 197, 199, 206, 208, 213, 215, 221, 222, 229, 230, 237, 239, 240, 246, 247, 248, 253, 255, 256, 262, 264, 269, 271, 278, 285, 293, 296, 302, 303, 309, 310, 311, 312, 318, 319, 320, 325, 327, 328, 334, 341, 352, 359, 365, 366, 368, 373, 374, 375, 381, 382, 383, 384, 390, 391, 397, 400, 408, 415, 422, 424, 429, 431, 437, 438, 440, 445, 446, 447, 453, 454, 456, 463, 464, 471, 472, 478, 480, 485, 487, 494, 496, 501, 503]
N = 504


def polydivmod(u, v):
    """Quotient and remainder of integer coefficient lists (lowest first), v monic."""
    u = list(u)
    q = [0] * max(len(u) - len(v) + 1, 1)
    while len(u) >= len(v) and any(u):
        c = u[-1]
        k = len(u) - len(v)
        q[k] = c
        for i, w in enumerate(v):
            u[k + i] -= c * w
        while u and u[-1] == 0:
            u.pop()
    return q, u


def cyclotomic(n):
    p = [-1] + [0] * (n - 1) + [1]
    for d in range(1, n):
        if n % d == 0:
            p, _ = polydivmod(p, cyclotomic(d))
    return p


PHI = cyclotomic(N)
DEG = len(PHI) - 1


def reduce(u):
    u = list(u)
    for k in range(len(u) - 1, DEG - 1, -1):
        c = u[k]
        if c:
            for i in range(DEG + 1):
                u[k - DEG + i] -= c * PHI[i]
    return (u + [0] * DEG)[:DEG]


def mul(u, v):
    r = [0] * (len(u) + len(v) - 1)
    for i, x in enumerate(u):
        if x:
            for j, y in enumerate(v):
                r[i + j] += x * y
    return reduce(r)


def add(u, v):
    return [x + y for x, y in zip(u, v)]


def element(coef):
    u = [0] * N
    for e in B:
        u[e] += coef(e)
    return reduce(u)


def mobius(n):
    r, p = 1, 2
    while n > 1:
        if n % p == 0:
            n //= p
            if n % p == 0:
                return 0
            r = -r
        p += 1
    return r


def totient(n):
    return sum(1 for i in range(1, n + 1) if gcd(i, n) == 1)


def trace(u):
    """The trace over the rationals: Ramanujan's sum is the trace of x^k."""
    t = 0
    for k, c in enumerate(u):
        m = N // gcd(k, N)
        t += c * mobius(m) * (totient(N) // totient(m))
    return t


a = element(lambda e: e % 7 + 1)
b = element(lambda e: (2 * (e % 2) - 1) * (e % 5 + 1))
t = time.process_time()
for i in range(2000):
    p = mul(a, b)
print("products %d ms" % ((time.process_time() - t) * 1000), file=sys.stderr)
t = time.process_time()
for i in range(2000):
    s = add(a, b)
print("sums %d ms" % ((time.process_time() - t) * 1000), file=sys.stderr)
print(trace(p), trace(s))
