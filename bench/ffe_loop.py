# s := s * y + x, 10^6 times in each of GF(2^16), GF(3^10) and GF(65521),
# with log and antilog tables: an element is its polynomial number (base-p
# digits of its coefficients), products go through the tables, sums are XOR in
# GF(2^16) and addition mod p in GF(65521).  GF(3^10) keeps elements as
# logarithms and adds through a table of Zech logarithms (1 + z^k).
import sys

N = 10**6


def tables(p, d, low):
    """Antilog and log tables of GF(p^d) for x^d + low, low given by digits."""
    q = p**d
    exp = [0] * (q - 1)
    log = [0] * q
    f = [1] + [0] * (d - 1)
    for i in range(q - 1):
        n = 0
        for c in reversed(f):
            n = n * p + c
        exp[i] = n
        log[n] = i
        top = f[-1]
        f = [0] + f[:-1]
        f = [(f[k] - top * low[k]) % p for k in range(d)]
    return exp, log


def gf2_16():
    exp, log = tables(2, 16, [1, 0, 1, 1, 0, 1] + [0] * 10)
    m = 65535
    x, y, s = exp[7], exp[12345], 0
    ly = log[y]
    for _ in range(N):
        s = (exp[(log[s] + ly) % m] if s else 0) ^ x
    return log[s]


def gf3_10():
    p, d = 3, 10
    exp, log = tables(p, d, [2, 1, 0, 0, 2, 2, 2, 0, 0, 0])
    q = p**d
    m = q - 1
    # zech[k]: the logarithm of 1 + z^k, -1 for zero
    def plus1(n):
        return n - n % p + (n % p + 1) % p
    zech = [log[plus1(exp[k])] if plus1(exp[k]) else -1 for k in range(m)]
    ZERO = -1
    x, y, s = 7, 12345, ZERO
    for _ in range(N):
        if s == ZERO:
            s = x
            continue
        t = (s + y) % m
        # t + x
        a, b = (t, x) if t >= x else (x, t)
        c = zech[a - b]
        s = ZERO if c < 0 else (b + c) % m
    return s


def gf65521():
    p = 65521
    x, y, s = pow(17, 7, p), pow(17, 12345, p), 0
    for _ in range(N):
        s = (s * y + x) % p
    # the logarithm of s to the base 17, the least primitive root
    t, k = 1, 0
    while t != s:
        t, k = t * 17 % p, k + 1
    return k


print(gf2_16())
print(gf3_10())
print(gf65521())
