# The twin of pcp_ut6_3.zem: the same elements of UT(6, 3) as 6 x 6 matrices
# mod 3 (lists of rows), their products, powers and commutators; prints the
# exponents of the last results, the time of each part to the error output.
import sys
import time

d, p = 6, 3
# the generators I + E_ij, ordered by the distance j - i, then by i
pivots = [(i, i + k) for k in range(1, d) for i in range(d - k)]


def ident():
    return [[1 if i == j else 0 for j in range(d)] for i in range(d)]


def mul(a, b):
    bt = list(zip(*b))
    return [[sum(x * y for x, y in zip(row, col)) % p for col in bt] for row in a]


def inv(a):
    # back substitution for an upper unitriangular matrix
    x = ident()
    for i in range(d):
        xi = x[i]
        for j in range(i + 1, d):
            s = 0
            for k in range(i, j):
                s += xi[k] * a[k][j]
            xi[j] = (-s) % p
    return x


def power(a, k):
    r = ident()
    while k > 0:
        if k & 1:
            r = mul(r, a)
        a = mul(a, a)
        k >>= 1
    return r


def comm(a, b):
    return mul(inv(a), mul(inv(b), mul(a, b)))


def gen(i, e):
    m = ident()
    a, b = pivots[i]
    m[a][b] = e
    return m


def element(ex):
    m = ident()
    for i, e in enumerate(ex):
        if e:
            m = mul(m, power(gen(i, 1), e))
    return m


def exponents(m):
    ex = []
    for i, (a, b) in enumerate(pivots):
        e = m[a][b] % p
        ex.append(e)
        if e:
            m = mul(power(gen(i, p - 1), e), m)
    return ex


seed = 7


def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return (seed // 65536) % n


def random_element():
    return element([rand(p) for _ in pivots])


N, R = 200, 100
us, vs, ks = [], [], []
for i in range(N):
    us.append(random_element())
    vs.append(random_element())
    ks.append(2 + rand(30))

t = time.process_time()
for r in range(R):
    for i in range(N):
        w1 = mul(us[i], vs[i])
sys.stderr.write("products: %d ms\n" % ((time.process_time() - t) * 1000))
t = time.process_time()
for r in range(R):
    for i in range(N):
        w2 = power(us[i], ks[i])
sys.stderr.write("powers: %d ms\n" % ((time.process_time() - t) * 1000))
t = time.process_time()
for r in range(R):
    for i in range(N):
        w3 = comm(us[i], vs[i])
sys.stderr.write("commutators: %d ms\n" % ((time.process_time() - t) * 1000))


def show(ex):
    return "[ " + ", ".join(str(e) for e in ex) + " ]"


print(show(exponents(w1)))
print(show(exponents(w2)))
print(show(exponents(w3)))
