// The collectors from the left: single (with the table of conjugates),
// triple (conjugates by powers up to the tuple bound) and quadruple
// (conjugated powers by powers up to the bound).
//
// x * g_h moves g_h to the left past the collected part above it:
// x * g_h = (... g_h^(x_h + 1)) (g_(h+1)^(g_h))^(x_(h+1)) ... and the
// generators from avec[h] on are central in <g_h, ..., g_n>, so they stay
// where they are.  The words still to apply wait on stacks, the top applied
// first; a routine answers 0 as soon as a push does not fit.
#include "aggroups/agcollec.h"
#include "aggroups/agcollec_run.h"

// Each level of the single collector's stacks: the start of a word, its
// current pair, what is still to apply of that pair, and how many more times
// the whole word is to be applied.
int AgSingle(Handle hx, Handle v) {
  Handle g = AgGroupOf(v);
  int n = AgNrGens(g);
  bool pcp = HR(g)->type == TAgGroup;
  int32_t *x = AgInts(hx);
  const int32_t *avec = AgInts(AgVal(g, AgAvec));
  const int32_t *p = AgInts(AgVal(g, AgIndices));
  const Handle *powers = PtrBag(AgVal(g, AgPowers)) + 1;
  const Handle *conj = PtrBag(AgVal(g, AgTable)) + 1;
  uint32_t *start = static_cast<uint32_t *>(AgStack(g, 0));
  uint32_t *cur = static_cast<uint32_t *>(AgStack(g, 1));
  int32_t *left = static_cast<int32_t *>(AgStack(g, 2));
  int32_t *times = static_cast<int32_t *>(AgStack(g, 3));
  int64_t cap = AgStackCapacity(g);
  if (cap < 1) return 0;
  int64_t sp = 0;
  const int16_t *w = AgPairsOf(v);
  start[0] = cur[0] = AgOff(w);
  left[0] = w[1];
  times[0] = 1;
  while (sp >= 0) {
    const int16_t *c = AgAt(cur[sp]);
    int h = c[0];
    int e = left[sp];
    if (e < 1) AgCorrupt(g);
    int a = avec[h];
    int take = a == h + 1 ? e : 1;
    if ((left[sp] = e - take) == 0) {
      c += 2;
      if (c[0] != -1) {
        cur[sp] = AgOff(c);
        left[sp] = c[1];
      } else if (--times[sp] > 0) {
        c = AgAt(start[sp]);
        cur[sp] = AgOff(c);
        left[sp] = c[1];
      } else {
        sp--;
      }
    }
    for (int j = a - 1; j > h; j--) {
      if (x[j] == 0) continue;
      const int16_t *q = AgEntry(conj[AgTri(h, j)], g, pcp, h, n);
      if (q == nullptr) AgCorrupt(g);
      if (++sp >= cap) return 0;
      start[sp] = cur[sp] = AgOff(q);
      left[sp] = q[1];
      times[sp] = x[j];
      x[j] = 0;
    }
    // Once past p_h (more than once only for a relative order 1, whose
    // generator has the exponent 1), each p_h is the power's right side.
    x[h] += take;
    if (x[h] >= p[h]) {
      int over = 0;
      while (x[h] >= p[h]) {
        x[h] -= p[h];
        over++;
      }
      const int16_t *q = AgEntry(powers[h], g, pcp, h, n);
      if (q != nullptr) {
        if (++sp >= cap) return 0;
        start[sp] = cur[sp] = AgOff(q);
        left[sp] = q[1];
        times[sp] = over;
      }
    }
  }
  return 1;
}

// The stacks hold word entries (the offset of the current pair of a word)
// and generator entries (offset 0, a generator and an exponent).
template <bool Quad>
static int AgTuple(Handle hx, Handle v) {
  Handle g = AgGroupOf(v);
  int n = AgNrGens(g);
  bool pcp = HR(g)->type == TAgGroup;
  int32_t *x = AgInts(hx);
  const int32_t *avec = AgInts(AgVal(g, AgAvec));
  const int32_t *p = AgInts(AgVal(g, AgIndices));
  const Handle *powers = PtrBag(AgVal(g, AgPowers)) + 1;
  const Handle *table = PtrBag(AgVal(g, AgTable)) + 1;
  int b = HdToInt(AgVal(g, AgTupleBound));
  uint32_t *word = static_cast<uint32_t *>(AgStack(g, 0));
  int16_t *gen = static_cast<int16_t *>(AgStack(g, 1));
  int16_t *exp = static_cast<int16_t *>(AgStack(g, 2));
  int64_t cap = AgStackCapacity(g);
  if (cap < 1) return 0;
  int64_t sp = 0;
  word[0] = AgOff(AgPairsOf(v));
  auto pushWord = [&](const int16_t *q) {
    if (++sp >= cap) return false;
    word[sp] = AgOff(q);
    return true;
  };
  auto pushGen = [&](int t, int e) {
    if (++sp >= cap) return false;
    word[sp] = 0;
    gen[sp] = int16_t(t);
    exp[sp] = int16_t(e);
    return true;
  };
  while (sp >= 0) {
    int t, e;
    if (word[sp] != 0) {
      const int16_t *c = AgAt(word[sp]);
      t = c[0];
      e = c[1];
      c += 2;
      if (c[0] == -1)
        sp--;
      else
        word[sp] = AgOff(c);
    } else {
      t = gen[sp];
      e = exp[sp];
      sp--;
    }
    if (t < 0 || t >= n || e < 1) AgCorrupt(g);
    while (e > b) {
      if (!pushGen(t, b)) return 0;
      e -= b;
    }
    for (int j = avec[t] - 1; j > t; j--) {
      int c = x[j];
      if (c == 0) continue;
      Handle entry = table[AgTri(t, j)];
      if (entry == 0 || entry == INT_0) {
        if (!pushGen(j, c)) return 0;
      } else {
        if (!AgIsPlainList(entry)) AgCorrupt(g);
        int len = HdToInt(PtrBag(entry)[0]);
        const Handle *elms = PtrBag(entry) + 1;
        auto element = [&](int64_t i) {
          if (i < 1 || i > len) AgCorrupt(g);
          const int16_t *q = AgEntry(elms[i - 1], g, pcp, t, n);
          if (q == nullptr) AgCorrupt(g);
          return q;
        };
        if (!Quad) {
          const int16_t *q = element(e);
          for (int k = 0; k < c; k++)
            if (!pushWord(q)) return 0;
        } else {
          int64_t m = std::max(1, std::min(b, p[j] - 1));
          for (; c > b; c -= b)
            if (!pushWord(element((e - 1) * m + b))) return 0;
          if (!pushWord(element((e - 1) * m + c))) return 0;
        }
      }
      x[j] = 0;
    }
    x[t] += e;
    while (x[t] >= p[t]) {
      x[t] -= p[t];
      const int16_t *q = AgEntry(powers[t], g, pcp, t, n);
      if (q != nullptr && !pushWord(q)) return 0;
    }
  }
  return 1;
}

int AgTriple(Handle x, Handle v) { return AgTuple<false>(x, v); }
int AgQuadruple(Handle x, Handle v) { return AgTuple<true>(x, v); }
