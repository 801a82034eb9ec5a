# Products and quotients of random reduced words of 10^3, 10^4 and 10^5
# letters in four generators that cancel half of an operand where they meet,
# the powers w^1000 of a 100-letter word, and products of sparse words of
# about 100 syllables over one list of 10 generators that cancel part-way.
# A word is a list of signed generator numbers, a sparse word a list of
# (generator, exponent) pairs; both cancel only where two operands meet, as
# the words of zem do.  Prints the lengths of the last results; the time of
# each part goes to the error output.
import sys
import time

seed = 1


def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return (seed // 65536) % n


def prod(a, b):
    i, j, nb = len(a), 0, len(b)
    while i > 0 and j < nb and a[i - 1] == -b[j]:
        i -= 1
        j += 1
    return a[:i] + b[j:]


def quo(a, b):
    i, j = len(a), len(b)
    while i > 0 and j > 0 and a[i - 1] == b[j - 1]:
        i -= 1
        j -= 1
    return a[:i] + [-x for x in reversed(b[:j])]


def inverse(w):
    return [-x for x in reversed(w)]


def power(w, n):
    if n == 0 or not w:
        return []
    if n < 0:
        w, n = inverse(w), -n
    if n == 1:
        return w
    r = []
    while n > 0:
        if n & 1:
            r = prod(r, w)
            n -= 1
        else:
            w = prod(w, w)
            n //= 2
    return r


def letter():
    x = rand(4) + 1
    if rand(2) == 0:
        return [-x]
    return [x]


def rand_word(n):
    if n == 1:
        return letter()
    return prod(rand_word(n // 2), rand_word(n - n // 2))


def ms(t):
    return int((time.process_time() - t) * 1000)


for n in (1000, 10000, 100000):
    u, s, v = rand_word(n // 2), rand_word(n // 2), rand_word(n // 2)
    a, b, c = prod(u, s), prod(inverse(s), v), prod(v, s)
    reps = 10000000 // n
    t = time.process_time()
    for _ in range(reps):
        p = prod(a, b)
    print("products of %d letters: %d ms" % (n, ms(t)), file=sys.stderr)
    t = time.process_time()
    for _ in range(reps):
        q = quo(a, c)
    print("quotients of %d letters: %d ms" % (n, ms(t)), file=sys.stderr)
    print(len(a), len(p), len(q))

w = rand_word(100)
t = time.process_time()
for _ in range(200):
    p = power(w, 1000)
print("powers w^1000: %d ms" % ms(t), file=sys.stderr)
print(len(w), len(p))


def sprod(a, b):
    i, j, nb = len(a), 0, len(b)
    while i > 0 and j < nb and a[i - 1][0] == b[j][0] and a[i - 1][1] == -b[j][1]:
        i -= 1
        j += 1
    if i > 0 and j < nb and a[i - 1][0] == b[j][0]:
        e = a[i - 1][1] + b[j][1]
        if not -32768 <= e <= 32767:
            raise OverflowError("Words: integer overflow")
        return a[:i - 1] + [(a[i - 1][0], e)] + b[j + 1:]
    return a[:i] + b[j:]


def sinverse(w):
    return [(g, -e) for g, e in reversed(w)]


def rand_sparse(k):
    w = []
    for _ in range(k):
        e = rand(5) + 1
        if rand(2) == 0:
            e = -e
        w = sprod(w, [(rand(10), e)])
    return w


def slength(w):
    return sum(abs(e) for _, e in w)


u, s, v = rand_sparse(50), rand_sparse(50), rand_sparse(50)
a, b = sprod(u, s), sprod(sinverse(s), v)
t = time.process_time()
for _ in range(100000):
    p = sprod(a, b)
print("sparse products: %d ms" % ms(t), file=sys.stderr)
print(slength(a), slength(p), "sparse word")
