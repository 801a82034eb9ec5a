# Twin of coset_enum.zem: the same Felsch enumeration (the driver of
# lib/costab.q) with the consequence, coincidence and standardisation kernels
# written in Python.  Lists are used from index 1, as in the language.

DED_SIZE = 40960


class Enum:
    def __init__(self, table, nxt, prev, occs, sgens):
        self.table, self.next, self.prev, self.occs, self.sgens = table, nxt, prev, occs, sgens
        self.dedgen = [0] * DED_SIZE
        self.dedcos = [0] * DED_SIZE

    def push(self, i, c):
        if self.dedlst == DED_SIZE:
            self.compress()
        self.dedgen[self.dedlst] = i
        self.dedcos[self.dedlst] = c
        self.dedlst += 1

    def compress(self):
        kept = 0
        table = self.table
        for k in range(self.dedfst, self.dedlst):
            if table[self.dedgen[k]][self.dedcos[k]] != 0:
                self.dedgen[kept] = self.dedgen[k]
                self.dedcos[kept] = self.dedcos[k]
                kept += 1
        self.dedfst, self.dedlst = 0, kept
        if kept == DED_SIZE:
            if not self.dedprint:
                print("#I  WARNING: deductions being discarded")
                self.dedprint = True
            self.dedlst -= 1

    def active(self, c):
        return c == 1 or self.next[self.prev[c]] == c

    def delete(self, small, big, tail):
        nxt, prev = self.next, self.prev
        if self.lastDef == big:
            self.lastDef = prev[big]
        if self.firstDef == big:
            self.firstDef = prev[big]
        nxt[prev[big]] = nxt[big]
        if nxt[big] != 0:
            prev[nxt[big]] = prev[big]
        if tail != 0:
            nxt[tail] = big
        nxt[big] = 0
        prev[big] = small
        return big

    def coinc(self, a, b):
        if a == b:
            return
        table, nxt, prev = self.table, self.next, self.prev
        ncols = len(table) - 1
        tail = d = self.delete(min(a, b), max(a, b), 0)
        while d != 0:
            r = prev[d]
            for i in range(1, ncols + 1):
                col = table[i]
                e = col[d]
                if e == 0:
                    continue
                inv = table[i + 1 if i & 1 else i - 1]
                f = col[r]
                if f == 0:
                    col[r] = e
                    col[d] = 0
                    inv[e] = r
                    self.push(i, r)
                    continue
                inv[e] = 0
                col[d] = 0
                if col[r] == 0:
                    col[r] = r
                    self.push(i, r)
                while not self.active(e):
                    e = prev[e]
                while not self.active(f):
                    f = prev[f]
                if e != f:
                    tail = self.delete(min(e, f), max(e, f), tail)
            nd = nxt[d]
            if self.firstFree == 0:
                self.firstFree = d
            else:
                nxt[self.lastFree] = d
            self.lastFree = d
            nxt[d] = 0
            self.nrdel += 1
            d = nd

    def close(self, nums, word, lp, lc, rp, rc):
        left = word[lp]
        x = left[lc]
        if x == rc:
            return False
        if x != 0:
            self.coinc(x, rc)
            return True
        right = word[rp]
        y = right[rc]
        if y != 0:
            self.coinc(y, lc)
            return True
        left[lc] = rc
        right[rc] = lc
        self.push(nums[lp], lc)
        return True

    def consequences(self, state):
        self.firstFree, self.lastFree, self.firstDef, self.lastDef = state[6:10]
        self.nrdel = 0
        self.dedprint = False
        self.dedfst, self.dedlst = 0, 1
        self.dedgen[0], self.dedcos[0] = state[10], state[11]
        table, sgens, occs = self.table, self.sgens, self.occs
        while self.dedfst < self.dedlst:
            i, c = self.dedgen[self.dedfst], self.dedcos[self.dedfst]
            if table[i][c] == 0:
                self.dedfst += 1
                continue
            for k in range(len(sgens) - 1, 0, -1):
                if k >= len(sgens) or sgens[k] is None:
                    continue
                nums, word = sgens[k]
                lp, lc, rp, rc = 2, 1, len(word) - 2, 1
                while lp < rp:
                    x = word[rp][rc]
                    if x == 0:
                        break
                    rc = x
                    rp -= 2
                while lp < rp:
                    x = word[lp][lc]
                    if x == 0:
                        break
                    lc = x
                    lp += 2
                if lp == rp + 1 and self.close(nums, word, lp, lc, rp, rc):
                    sgens[k] = None
                    while len(sgens) > 1 and sgens[-1] is None:
                        sgens.pop()
            for nums, rel, start in occs[i][1:]:
                c = self.dedcos[self.dedfst]
                lp, lc, rp, rc = start, c, start + rel[1], c
                while lp < rp:
                    x = rel[rp][rc]
                    if x == 0:
                        break
                    rc = x
                    rp -= 2
                while lp < rp:
                    x = rel[lp][lc]
                    if x == 0:
                        break
                    lc = x
                    lp += 2
                if lp == rp + 1:
                    self.close(nums, rel, lp, lc, rp, rc)
            self.dedfst += 1
        state[6:10] = [self.firstFree, self.lastFree, self.firstDef, self.lastDef]
        return self.nrdel


def standardize(table):
    g = (len(table) - 1) // 2
    last = 1
    j = 1
    while j <= last:
        for k in range(1, g + 1):
            c = table[2 * k - 1][j]
            if c > last + 1:
                last += 1
                s, t = last, c
                for h in range(1, g + 1):
                    f, b = table[2 * h - 1], table[2 * h]
                    fs, ft = f[s], f[t]
                    if fs:
                        b[fs] = t
                    if ft:
                        b[ft] = s
                    f[s], f[t] = f[t], f[s]
                    if b is not f:
                        bs, bt = b[s], b[t]
                        if bs:
                            f[bs] = t
                        if bt:
                            f[bt] = s
                        b[s], b[t] = bt, bs
            elif c == last + 1:
                last += 1
        j += 1
    for col in table[1:]:
        del col[last + 1:]


def column(x):
    return 2 * x - 1 if x > 0 else -2 * x


def coset_table_felsch(nrgens, relators, subgens, involutions, size):
    ncols = 2 * nrgens
    invol = [False] * (nrgens + 1)
    if involutions:
        for r in relators:
            if len(r) == 2 and r[0] == r[1]:
                invol[abs(r[0])] = True
    table = [None]
    for k in range(1, nrgens + 1):
        table.append([0] * (size + 1))
        table.append(table[-1] if invol[k] else [0] * (size + 1))
    nxt = [0] * (size + 1)
    prev = [0] * (size + 1)

    occs = [None] + [[None] for _ in range(ncols)]
    for k in range(1, nrgens + 1):
        if invol[k]:
            occs[2 * k] = occs[2 * k - 1]
    seen = []
    for r in relators:
        n = len(r)
        if n == 0 or (n == 2 and r[0] == r[1] and invol[abs(r[0])]):
            continue
        for w in (list(r), [-x for x in reversed(r)]):
            w = [-x if x < 0 and invol[-x] else x for x in w]
            rel = [None, 2 * n - 3]
            nums = [None, 0]
            for j in range(1, 2 * n + 1):
                x = w[(j - 1) % n]
                nums += [column(-x), column(x)]
                rel += [table[column(-x)], table[column(x)]]
            for j in range(1, n + 1):
                v = w[j - 1:] + w[:j - 1]
                if v not in seen:
                    seen.append(v)
                    occs[column(w[j - 1])].append((nums, rel, 2 * j + 1))

    sgens = [None]
    for w in subgens:
        word, nums = [None], [None]
        for x in w:
            nums += [column(-x), column(x)]
            word += [table[column(-x)], table[column(x)]]
        sgens.append((nums, word))

    scannum = [i for i in range(1, ncols + 1) if i % 2 == 1 or not invol[i // 2]]
    scan = [table[i] for i in scannum]
    nscan = len(scan)

    state = [None, table, nxt, prev, occs, sgens, 0, 0, 0, 0, 0, 0]
    en = Enum(table, nxt, prev, occs, sgens)
    nrcos = firstDef = lastDef = 1
    firstFree = lastFree = 0
    row = 0
    while firstDef != 0:
        if row != firstDef:
            row = firstDef
            j = 0
        while j < nscan and scan[j][firstDef] != 0:
            j += 1
        if j == nscan:
            firstDef = nxt[firstDef]
            continue
        i = scannum[j]
        if firstFree != 0:
            c = firstFree
            firstFree = nxt[c]
            if firstFree == 0:
                lastFree = 0
        else:
            nrcos += 1
            c = nrcos
            if c > size:
                for k in range(1, ncols + 1):
                    if k % 2 == 1 or not invol[k // 2]:
                        table[k].extend([0] * size)
                nxt.extend([0] * size)
                prev.extend([0] * size)
                size *= 2
        nxt[c] = nxt[lastDef]
        prev[c] = lastDef
        if nxt[lastDef] != 0:
            prev[nxt[lastDef]] = c
        nxt[lastDef] = c
        lastDef = c
        table[i][firstDef] = c
        table[i + 1 if i % 2 == 1 else i - 1][c] = firstDef
        state[6:12] = [firstFree, lastFree, firstDef, lastDef, i, firstDef]
        if en.consequences(state) != 0:
            row = 0
        firstFree, lastFree, firstDef, lastDef = state[6:10]

    index = 0
    c = 1
    while c != 0:
        index += 1
        c = nxt[c]
    standardize(table)
    return table, index


n = 8
rels = [[i, i] for i in range(1, n + 1)]
rels += [[i, i + 1] * 3 for i in range(1, n)]
rels += [[i, j] * 2 for i in range(1, n + 1) for j in range(i + 2, n + 1)]
table, index = coset_table_felsch(n, rels, [[1], [3]], True, 131072)
print(index)
