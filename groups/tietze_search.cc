// The search for common subwords: TzSearchC shortens relators by shorter
// ones.  If a relator S and a relator L no shorter than S share a cyclic
// subword M longer than half of S, then S = M*R with R shorter than M, and M
// can be replaced in L by R^-1 without changing the group; L becomes
// shorter.  In the equal mode a common subword of exactly half of S is
// replaced too, which keeps L's length.
//
// The subwords of the key length K of the short relators (and of their
// inverses) are entered into three bit filters under a rolling hash; a long
// relator costs one rolling step per position, and only the positions whose
// hash passes all three filters are compared exactly.  Every true match
// passes them, so the results do not depend on the hash.
//
// Relators are handled as arrays of small-integer handles, compared as
// handles; entries within a relator are counted from 0 here.
#include <cstring>
#include <vector>

#include "groups/tietze.h"
#include "kernel/eval.h"

namespace {

constexpr uint32_t HashBase = 109109;

// Three filters of 8192 bytes indexed by 13-bit slices of the hash, one
// byte-valued and two bit-valued.  All hash arithmetic is unsigned 32-bit,
// so every index stays inside its filter.
struct Filters {
  uint8_t f1[8192], f2[8192], f3[8192];
  void Clear() {
    std::memset(f1, 0, sizeof f1);
    std::memset(f2, 0, sizeof f2);
    std::memset(f3, 0, sizeof f3);
  }
  void Enter(uint32_t h) {
    f1[h & 0x1fff] = 1;
    f2[(h >> 11) & 0x1fff] |= uint8_t(1u << ((h >> 8) & 7));
    f3[h >> 19] |= uint8_t(1u << ((h >> 16) & 7));
  }
  bool Hits(uint32_t h) const {
    return f1[h & 0x1fff] != 0 && ((f2[(h >> 11) & 0x1fff] >> ((h >> 8) & 7)) & 1) != 0 &&
           ((f3[h >> 19] >> ((h >> 16) & 7)) & 1) != 0;
  }
};
Filters filters;

// The digit of an entry: its immediate word shifted right by two places as
// an unsigned number (e for e >= 0, 2^30 + e for e < 0).
inline uint32_t Digit(Handle e) { return uint32_t(e) >> 2; }

inline int Prev(int i, int len) { return i == 0 ? len - 1 : i - 1; }
inline int Next(int i, int len) { return i + 1 == len ? 0 : i + 1; }

// The hashes of the len cyclic subwords of length K (K <= len) of the word
// at(0) .. at(len-1), one starting at each position, handed to sink.
template <class At, class Sink>
void RollCyclic(At at, int len, int K, uint32_t power, Sink sink) {
  uint32_t h = 0;
  for (int t = 0; t < K; t++) h = h * HashBase + Digit(at(t));
  sink(0, h);
  for (int p = 1, nxt = K == len ? 0 : K; p < len; p++, nxt = Next(nxt, len)) {
    h = h * HashBase + Digit(at(nxt)) - Digit(at(p - 1)) * power;
    sink(p, h);
  }
}

// A match of a short relator (read through at, of length ls) with L at
// position p: the common part starts at js in the short word and at pm in
// L, and has count entries.
struct Match {
  int js, pm, count;
};

// The short word from its start j against L at p: counts the equal entries
// forwards, stopping at length ls; a count of at least K is extended
// backwards while it stays below ls.
template <class At>
bool MatchFrom(At at, int ls, const Handle *lx, int ll, int p, int j, int K, Match &m) {
  int t = 0;
  for (int si = j, li = p; t < ls && at(si) == lx[li]; t++) {
    si = Next(si, ls);
    li = Next(li, ll);
  }
  if (t < K) return false;
  int u = 0;
  for (int si = Prev(j, ls), li = Prev(p, ll); t < ls && at(si) == lx[li]; t++, u++) {
    si = Prev(si, ls);
    li = Prev(li, ll);
  }
  m = Match{(j - u + ls) % ls, (p - u + ll) % ll, t};
  return true;
}

// The windows of the short relators by their hash, each as its relator's
// position and its start (~start for a window of the inverse), kept in the
// order in which the search tries them: by relator, forwards before
// inverted, by start.  A match at a position of L needs a window equal to
// L's window there, and so of the same hash: only the windows under that
// hash are compared, in that order, and the first match is the one that
// trying every short relator at every start would find.
class WindowIndex {
 public:
  struct Window {
    uint32_t hash;
    int32_t pos, start, next;
  };
  std::vector<Window> windows;

  void Clear() {
    windows.clear();
    Rehash(10);
  }
  void Add(uint32_t hash, int pos, int start) {
    if (2 * windows.size() >= head.size()) Rehash(bits + 1);
    windows.push_back(Window{hash, pos, start, -1});
    Link(int32_t(windows.size()) - 1);
  }
  // The first window of the hash and the one after w, -1 for none.
  int32_t First(uint32_t hash) const { return Skip(head[Bucket(hash)], hash); }
  int32_t After(int32_t w) const { return Skip(windows[w].next, windows[w].hash); }

 private:
  std::vector<int32_t> head, tail;  // each bucket's chain, in the order of Add
  int bits = 0;

  uint32_t Bucket(uint32_t hash) const { return (hash * 0x9E3779B1u) >> (32 - bits); }
  int32_t Skip(int32_t w, uint32_t hash) const {
    while (w >= 0 && windows[w].hash != hash) w = windows[w].next;
    return w;
  }
  void Link(int32_t w) {
    uint32_t b = Bucket(windows[w].hash);
    if (tail[b] < 0)
      head[b] = w;
    else
      windows[tail[b]].next = w;
    tail[b] = w;
  }
  void Rehash(int newBits) {
    bits = newBits;
    head.assign(size_t(1) << bits, -1);
    tail.assign(size_t(1) << bits, -1);
    for (int32_t w = 0; w < int32_t(windows.size()); w++) {
      windows[w].next = -1;
      Link(w);
    }
  }
};
WindowIndex windowIndex;

struct Search {
  TzStack s;
  Handle rels, lens, flags;
  bool equal;
  int K;
  uint32_t power;
  int lmin, lmax, minlen, maxflag, first, lastShort;
  Handle altFlag;
  int64_t total;
  int alterations;
  std::vector<Handle> rep, common;  // the replacement and the common part

  Handle Rel(int i) const { return PtrBag(rels)[i]; }
  int Flag(int i) const { return HdToInt(PtrBag(flags)[i]); }

  // The subwords of relator c and of its inverse into the filters and the
  // index.
  void Enter(int c) {
    Handle R = Rel(c);
    int len = LenOf(R);
    const Handle *x = PtrBag(R) + 1;
    const Handle *inv = InvTable(s);
    RollCyclic([x](int i) { return x[i]; }, len, K, power, [c](int p, uint32_t h) {
      filters.Enter(h);
      windowIndex.Add(h, c, p);
    });
    RollCyclic([x, inv, len](int i) { return InvOf(inv, x[len - 1 - i]); }, len, K, power,
               [c](int p, uint32_t h) {
                 filters.Enter(h);
                 windowIndex.Add(h, c, ~p);
               });
  }

  // Replaces the common part, of count entries from pm in relator c, by rep.
  void Shorten(int c, int pm, int count) {
    Handle L = Rel(c);
    int ll = LenOf(L);
    Handle *lx = PtrBag(L) + 1;
    const Handle *inv = InvTable(s);
    int d = int(rep.size()), q = ll - count;
    int a = Prev(pm, ll), b = int((int64_t(pm) + count) % ll);
    if (d == 0) {
      // All of S occurs in L: what meets where it stood may cancel.
      while (q > 1 && lx[a] == InvOf(inv, lx[b])) {
        a = Prev(a, ll);
        b = Next(b, ll);
        q -= 2;
      }
    }
    int nl = q + d;
    auto put = [this, d](Handle *to) {
      if (d > 0) std::memcpy(to, rep.data(), 4 * size_t(d));
    };
    if (q == 0) {
      nl = 0;
    } else if (b == 0) {
      put(lx + a + 1);
    } else if (a < b) {
      std::memmove(lx + a + 1 + d, lx + b, 4 * size_t(ll - b));
      put(lx + a + 1);
    } else {
      std::memmove(lx, lx + b, 4 * size_t(q));
      put(lx + q);
    }
    MakeWritable(L);
    ShrinkList(L, nl);
    PtrBag(lens)[c] = IntToHd(nl);
    PtrBag(flags)[c] = altFlag;
    total -= ll - nl;
    alterations++;
  }

  // Overwrites the common part, half of S, from p in relator c by rep; after
  // a forward match, also every further occurrence of it in L whose
  // neighbours differ from the common part's neighbours in S.
  void Overwrite(int c, int p, int count, bool forward, Handle before, Handle after) {
    Handle L = Rel(c);
    int ll = LenOf(L);
    Handle *lx = PtrBag(L) + 1;
    for (int k = 0, i = p; k < count; k++, i = Next(i, ll)) lx[i] = rep[k];
    // A replacement equal to the common part (a short relator that is not
    // freely reduced) would be found and written again for ever.
    if (forward && rep != common) {
      for (int i = 0; i <= ll - count; i++) {
        if (std::memcmp(lx + i, common.data(), 4 * size_t(count)) != 0) continue;
        if (lx[Prev(i, ll)] == before || lx[(i + count) % ll] == after) continue;
        std::memcpy(lx + i, rep.data(), 4 * size_t(count));
        i = -1;
      }
    }
    MakeWritable(L);
    PtrBag(flags)[c] = altFlag;
    alterations++;
  }

  // Tries the short relators at position p of relator c, whose window there
  // has the hash h: each short relator S with a window of that hash, S
  // forwards and then inverted, each from every start; the first match
  // alters L.  Answers 1 when L was shortened, 2 when a part was replaced by
  // one of equal length, 0 for no match.
  int TryAt(int c, int p, uint32_t h) {
    Handle L = Rel(c);
    int ll = LenOf(L), fl = Flag(c);
    const Handle *lx = PtrBag(L) + 1;
    const Handle *inv = InvTable(s);
    for (int32_t w = windowIndex.First(h); w >= 0; w = windowIndex.After(w)) {
      int qpos = windowIndex.windows[w].pos, start = windowIndex.windows[w].start;
      bool inverted = start < 0;
      if (inverted) start = ~start;
      Handle S = Rel(qpos);
      int ls = LenOf(S), fs = Flag(qpos);
      if (ls < minlen || ls > lmax || ls > ll || fs > 1 || (!equal && fs + fl == 0)) continue;
      // A list that stands twice in the relators list may have been
      // shortened as L since its windows were entered.
      if (start >= ls) continue;
      const Handle *sx = PtrBag(S) + 1;
      Match m;
      bool found = inverted ? MatchFrom([sx, inv, ls](int i) { return InvOf(inv, sx[ls - 1 - i]); }, ls,
                                        lx, ll, p, start, K, m)
                            : MatchFrom([sx](int i) { return sx[i]; }, ls, lx, ll, p, start, K, m);
      if (!found) continue;
      int d = ls - m.count;
      rep.resize(size_t(d));
      if (!inverted) {
        // R runs from the entry after M to the entry before M; R^-1 replaces M.
        for (int k = 0, i = Prev(m.js, ls); k < d; k++, i = Prev(i, ls)) rep[k] = InvOf(inv, sx[i]);
      } else {
        // In S the match stands reversed; S's own entries after it replace it.
        for (int k = 0, i = (ls - m.js) % ls; k < d; k++, i = Next(i, ls)) rep[k] = sx[i];
      }
      if (m.count > d) {
        Shorten(c, m.pm, m.count);
        return 1;
      }
      Handle before = 0, after = 0;
      if (!inverted) {
        common.resize(size_t(m.count));
        for (int k = 0, i = m.js; k < m.count; k++, i = Next(i, ls)) common[k] = sx[i];
        before = sx[Prev(m.js, ls)];
        after = sx[(m.js + m.count) % ls];
      }
      Overwrite(c, m.pm, m.count, !inverted, before, after);
      return 2;
    }
    return 0;
  }

  // The test of relator c as a long relator: one rolling step per position.
  int Test(int c) {
    Handle L = Rel(c);
    int ll = LenOf(L);
    if (ll < minlen) return 0;  // no short relator fits into it
    const Handle *lx = PtrBag(L) + 1;
    int result = 0;
    // TryAt allocates nothing and the test ends when it alters L, so lx
    // stays valid for the whole scan.
    uint32_t h = 0;
    for (int t = 0; t < K; t++) h = h * HashBase + Digit(lx[t]);
    for (int p = 0, nxt = K == ll ? 0 : K; p < ll; p++) {
      if (p > 0) {
        h = h * HashBase + Digit(lx[nxt]) - Digit(lx[p - 1]) * power;
        nxt = Next(nxt, ll);
      }
      if (filters.Hits(h) && (result = TryAt(c, p, h)) != 0) break;
    }
    return result;
  }
};

Handle SearchC(Handle call) {
  int na = NrArgs(call);
  if (na < 3 || na > 4) TzError("usage: TzSearchC( <Tietze stack>, <pos1>, <pos1> [,<equal>] )");
  Handle stack = EvalArg(call, 1), h1 = EvalArg(call, 2), h2 = EvalArg(call, 3);
  Handle he = na == 4 ? EvalArg(call, 4) : HdFalse;
  TzStack s = CheckStack(stack);
  CheckRelators(s);
  CheckLengths(s);
  CheckFlags(s);
  CheckTotal(s, CheckRelatorLengths(s, true));
  CheckInverses(s);
  if (!IsSmallInt(h1)) TzError("<position1> must be a posititve int");
  int pos1 = HdToInt(h1);
  if (pos1 < 1 || pos1 > s.r) TzError("<position1> not in range: %d", pos1);
  if (!IsSmallInt(h2)) TzError("<position2> must be a posititve int");
  int pos2 = HdToInt(h2);
  if (pos2 < 1 || pos2 > s.r) TzError("<position2> not in range: %d", pos2);
  if (he != HdTrue && he != HdFalse) TzError("<equal> must be false or true");
  bool equal = he == HdTrue;
  Handle rels = StackList(s, TzRels);
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    const Handle *x = PtrBag(rel);
    for (int j = 1, len = LenOf(rel); j <= len; j++)
      if (!IsGenNumber(x[j], s.n)) TzError("invalid entry [%d][%d] in Tietze relators list", i, j);
  }

  if (pos2 < pos1) return IntToHd(0);
  Search z;
  z.s = s;
  z.rels = rels;
  z.lens = StackList(s, TzLens);
  z.flags = StackList(s, TzFlags);
  z.equal = equal;
  int first = 0;
  for (int i = pos1; i <= pos2 && first == 0; i++) {
    int len = LenOf(z.Rel(i));
    if (len >= 2 && z.Flag(i) <= 1 && (!equal || (len % 2 == 0 && len >= 4))) first = i;
  }
  if (first == 0 || first == s.r) return IntToHd(0);

  int len = LenOf(z.Rel(first));
  z.first = first;
  z.lmin = len & ~1;
  z.lmax = equal ? z.lmin : z.lmin + 1;
  z.K = equal ? z.lmin / 2 : z.lmin / 2 + 1;
  z.power = 1;
  for (int i = 0; i < z.K; i++) z.power *= HashBase;
  z.altFlag = IntToHd(equal ? 1 : 2);
  z.minlen = len;
  z.maxflag = z.Flag(first);
  z.lastShort = first - 1;
  z.total = s.total;
  z.alterations = 0;
  filters.Clear();
  windowIndex.Clear();

  bool again = false;  // the relator after c is tested again after a shortening
  for (int c = first; c < s.r;) {
    // The relator before one that is tested again is entered only once.
    if (c <= pos2 && c != z.lastShort) {
      int lc = LenOf(z.Rel(c)), fc = z.Flag(c);
      if (z.lmin <= lc && lc <= z.lmax && fc <= 1) {
        z.Enter(c);
        if (lc < z.minlen) z.minlen = lc;
        if (fc > z.maxflag) z.maxflag = fc;
        z.lastShort = c;
      }
    }
    c++;
    int ll = LenOf(z.Rel(c)), fl = z.Flag(c);
    bool test = again || (ll >= z.minlen && fl <= 1 && (equal || fl + z.maxflag != 0));
    again = false;
    if (test && z.Test(c) == 1) {
      c--;
      again = true;
    }
  }
  PtrBag(s.stack)[3] = CountHd(z.total);
  return IntToHd(z.alterations);
}

}  // namespace

Handle FunTzSearchC(Handle call) {
  try {
    return SearchC(call);
  } catch (const TzFail &f) {
    return f.value;
  }
}
