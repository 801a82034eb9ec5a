# The Tietze kernels on a stack of 2000 random relators over 10 generators:
# 40 of 20 letters, the others of 21 to 200 letters, every fifth of them
# with a cyclic piece of 11 to 20 letters of a short relator or its inverse.
# Sorts the stack, searches it for common subwords, counts the occurrences
# of generators and of the pairs for each generator, and substitutes a word
# for the last generator, with the kernels written in Python on lists (the
# search keeps a set of the windows' tuples where zem keeps bit filters).
# Prints the results; the time of each part goes to the error output.
# Change NR_RELS to scale the stack.
import sys
import time

NR_RELS = 2000
N = 10
seed = 1


def rand(m):
    global seed
    seed = (seed * 1103515245 + 12345) % 2147483648
    return (seed // 65536) % m


def letter(avoid1, avoid2):
    while True:
        x = rand(N) + 1
        if rand(2) == 0:
            x = -x
        if x != avoid1 and x != avoid2:
            return x


def extend(r, length):
    for i in range(len(r) + 1, length + 1):
        if i == 1:
            r.append(letter(0, 0))
        elif i < length:
            r.append(letter(-r[i - 2], 0))
        else:
            r.append(letter(-r[i - 2], -r[0]))
    return r


def inverse(l):
    return [-x for x in reversed(l)]


def piece(l, start, m):
    return [l[(start + t) % len(l)] for t in range(m)]


# The stack, counted from 0: n, r, total, generators, inverses (inv[k] at
# position n + k), relators, lengths, flags.
def inv_of(T, k):
    return T[4][T[0] + k]


def push_reduced(o, y, inv, n):
    if o and o[-1] == inv[n + y]:
        o.pop()
    else:
        o.append(y)


def cyclic_reduce(o, inv, n):
    a, b = 0, len(o) - 1
    while b > a and o[a] == inv[n + o[b]]:
        a += 1
        b -= 1
    return o[a:b + 1]


def tz_sort(T):
    rels, lens, flags = T[5], T[6], T[7]
    r = len(rels)
    h = 1
    while 9 * h + 4 < r:
        h = 3 * h + 1
    while h > 0:
        for i in range(h, r):
            xr, xl, xf = rels[i], lens[i], flags[i]
            k = i
            if xl != 0:
                while k >= h:
                    ly = lens[k - h]
                    if ly != 0 and ly <= xl and (ly < xl or flags[k - h] >= xf):
                        break
                    rels[k], lens[k], flags[k] = rels[k - h], lens[k - h], flags[k - h]
                    k -= h
            rels[k], lens[k], flags[k] = xr, xl, xf
        h //= 3
    j = r
    while j > 0 and lens[j - 1] == 0:
        j -= 1
    if j < r:
        T[1] = j
        del rels[j:], lens[j:], flags[j:]


def match_at(W, L, p, K):
    ls, ll = len(W), len(L)
    for j in range(ls):
        t = 0
        while t < ls and W[(j + t) % ls] == L[(p + t) % ll]:
            t += 1
        if t < K:
            continue
        u = 0
        while t < ls and W[(j - 1 - u) % ls] == L[(p - 1 - u) % ll]:
            t += 1
            u += 1
        return (j - u) % ls, (p - u) % ll, t
    return None


def tz_search(T, pos1, pos2, equal=False):
    n, r = T[0], T[1]
    inv, rels, lens, flags = T[4], T[5], T[6], T[7]
    if pos2 < pos1:
        return 0
    s = 0
    for i in range(pos1, pos2 + 1):
        l = len(rels[i - 1])
        if l >= 2 and flags[i - 1] <= 1 and (not equal or (l % 2 == 0 and l >= 4)):
            s = i
            break
    if s == 0 or s == r:
        return 0
    lmin = len(rels[s - 1]) & ~1
    lmax = lmin if equal else lmin + 1
    K = lmin // 2 if equal else lmin // 2 + 1
    altflag = 1 if equal else 2
    st = {"minlen": len(rels[s - 1]), "maxflag": flags[s - 1], "last": s - 1,
          "total": T[2], "count": 0}
    windows = set()

    def enter(R):
        for W in (R, [inv[n + x] for x in reversed(R)]):
            WW = W + W[:K]
            for p in range(len(W)):
                windows.add(tuple(WW[p:p + K]))

    def shorten(c, pm, cnt, rep):
        L = rels[c - 1]
        ll, d, q = len(L), len(rep), len(L) - cnt
        a, b = (pm - 1) % ll, (pm + cnt) % ll
        if d == 0:
            while q > 1 and L[a] == inv[n + L[b]]:
                a, b, q = (a - 1) % ll, (b + 1) % ll, q - 2
        if q == 0:
            new = []
        elif b == 0:
            new = L[:a + 1] + rep
        elif a < b:
            new = L[:a + 1] + rep + L[b:]
        else:
            new = L[b:a + 1] + rep
        L[:] = new
        lens[c - 1] = len(new)
        flags[c - 1] = altflag
        st["total"] -= ll - len(new)
        st["count"] += 1

    def overwrite(c, p, cnt, rep, common, before, after):
        L = rels[c - 1]
        ll = len(L)
        for k in range(cnt):
            L[(p + k) % ll] = rep[k]
        if common is not None and rep != common:
            i = 0
            while i <= ll - cnt:
                if (L[i:i + cnt] == common and L[(i - 1) % ll] != before
                        and L[(i + cnt) % ll] != after):
                    L[i:i + cnt] = rep
                    i = 0
                else:
                    i += 1
        flags[c - 1] = altflag
        st["count"] += 1

    def try_at(c, p):
        L = rels[c - 1]
        ll, fl = len(L), flags[c - 1]
        for qpos in range(s, st["last"] + 1):
            S = rels[qpos - 1]
            ls, fs = len(S), flags[qpos - 1]
            if ls < st["minlen"] or ls > lmax or ls > ll or fs > 1 or (not equal and fs + fl == 0):
                continue
            for inverted in (False, True):
                W = [inv[n + x] for x in reversed(S)] if inverted else S
                m = match_at(W, L, p, K)
                if m is None:
                    continue
                js, pm, cnt = m
                d = ls - cnt
                if not inverted:
                    rep = [inv[n + S[(js - 1 - k) % ls]] for k in range(d)]
                else:
                    rep = [S[(ls - js + k) % ls] for k in range(d)]
                if cnt > d:
                    shorten(c, pm, cnt, rep)
                    return 1
                if not inverted:
                    common = [S[(js + k) % ls] for k in range(cnt)]
                    overwrite(c, pm, cnt, rep, common, S[(js - 1) % ls], S[(js + cnt) % ls])
                else:
                    overwrite(c, pm, cnt, rep, None, None, None)
                return 2
        return 0

    def test(c):
        L = rels[c - 1]
        ll = len(L)
        if ll < st["minlen"]:
            return 0
        LL = L + L[:K]
        for p in range(ll):
            if tuple(LL[p:p + K]) in windows:
                res = try_at(c, p)
                if res:
                    return res
        return 0

    c, again = s, False
    while c < r:
        if c <= pos2:
            lc, fc = len(rels[c - 1]), flags[c - 1]
            if lmin <= lc <= lmax and fc <= 1:
                enter(rels[c - 1])
                st["minlen"] = min(st["minlen"], lc)
                st["maxflag"] = max(st["maxflag"], fc)
                st["last"] = c
        c += 1
        ll, fl = len(rels[c - 1]), flags[c - 1]
        tested = again or (ll >= st["minlen"] and fl <= 1 and (equal or fl + st["maxflag"] != 0))
        again = False
        if tested and test(c) == 1:
            c -= 1
            again = True
    T[2] = st["total"]
    return st["count"]


def tz_occurrences(T):
    n = T[0]
    counts = [0] * n
    best = [None] * n  # (count, length, position)
    for i, rel in enumerate(T[5]):
        here = {}
        for x in rel:
            k = abs(x)
            here[k] = here.get(k, 0) + 1
        for k, c in here.items():
            counts[k - 1] += c
            key = (c, len(rel), i + 1)
            if best[k - 1] is None or key < best[k - 1]:
                best[k - 1] = key
    return counts, [b[0] if b else None for b in best]


def tz_occurrences_pairs(T, g):
    n = T[0]
    inv = T[4]
    res = [0] * (4 * n + 1)
    if g == n:
        return res[1:]
    h = inv[n + g]

    def pos(x):
        return x if x > 0 else n - x
    for rel in T[5]:
        ln = len(rel)
        if ln < 2:
            continue
        a = rel[-1]
        for j in range(ln):
            b = rel[j]
            if a == g or a == h:
                if abs(b) > g:
                    res[pos(b) + (2 * n if a == h else 0)] += 1
            elif b == g or b == h:
                if abs(a) > g:
                    ai = inv[n + a]
                    after = rel[(j + 1) % ln]
                    if not (g == h and after == ai) and ai != 0:
                        if ai != a or inv[n + rel[(j - 2) % ln]] != b:
                            res[pos(ai) + (2 * n if b == g else 0)] += 1
            a = b
    return res[1:]


def tz_substitute(T, g, w):
    n = T[0]
    inv = T[4]
    c = abs(g)
    wi = [inv[n + y] for y in reversed(w)]
    for_c, for_nc = (w, wi) if g > 0 else (wi, w)
    invc = inv[n + c]
    for k, rel in enumerate(T[5]):
        if not rel or not any(e == c or e == invc for e in rel):
            continue
        o = []
        for e in rel:
            if e == c:
                for y in for_c:
                    push_reduced(o, y, inv, n)
            elif e == -c:
                for y in for_nc:
                    push_reduced(o, y, inv, n)
            else:
                push_reduced(o, e, inv, n)
        o = cyclic_reduce(o, inv, n)
        T[2] += len(o) - len(rel)
        T[5][k] = o
        T[6][k] = len(o)
        T[7][k] = 1


rels = [extend([], 20) for _ in range(40)]
for i in range(41, NR_RELS + 1):
    length = 21 + rand(180)
    if i % 5 == 0:
        s = rels[rand(40)]
        if rand(2) == 0:
            s = inverse(s)
        r = extend(piece(s, rand(20), 11 + rand(10)), length)
        r = piece(r, rand(length), length)
    else:
        r = extend([], length)
    rels.append(r)
inv = [-k for k in range(-N, N + 1)]
lens = [len(r) for r in rels]
T = [N, NR_RELS, sum(lens), None, inv, rels, lens, [1] * NR_RELS]


def timed(name, f, *args):
    t = time.process_time()
    res = f(*args)
    print("%s: %d ms" % (name, int((time.process_time() - t) * 1000)), file=sys.stderr)
    return res


def show(l):
    return "[ " + ", ".join(str(x) for x in l) + " ]"


timed("TzSortC", tz_sort, T)
alterations = timed("TzSearchC", tz_search, T, 1, T[1])
print(alterations, T[1], T[2])
counts, mins = timed("TzOccurrences", tz_occurrences, T)
print(show(counts))
print(show(mins))
pairs = timed("TzOccurrencesPairs", lambda: [tz_occurrences_pairs(T, g) for g in range(1, N + 1)])
print(show([sum(p) for p in pairs[:N - 1]]))
timed("TzSubstituteGen", tz_substitute, T, N, [1, 2, -3])
print(T[2])
