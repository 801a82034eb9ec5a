// Tietze transformation kernels: the checks of the stack, the conversions
// between words and relators, sorting, renumbering and replacing generators,
// substituting a word for a generator, and counting occurrences of
// generators and of pairs of generators.  The search for common subwords is
// in tietze_search.cc.  The stack's layout is in tietze.h.
//
// A relator is rebuilt with free reduction: an entry y is appended unless the
// last entry kept equals inv[y], in which case that entry goes instead; the
// cyclic reduction then drops the first and the last entry while the first
// equals inv[the last].  Both compare with the inverses list, not with -y.
#include "groups/tietze.h"

#include <cstring>
#include <vector>

#include "groups/word.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/integer.h"

// ---- failures and small helpers ------------------------------------------------------

void TzError(const char *text, PrArg a, PrArg b) { throw TzFail{ErrorFmt(text, a, b)}; }

void ShrinkList(Handle l, int len) {
  PtrBag(l)[0] = IntToHd(len);
  Resize(l, 4 * (uint32_t(len) + 1));
  if (len == 0 && HR(l)->type == TVector) Retype(l, TList);
}

Handle CountHd(int64_t v) {
  if (FitsSmallInt(v)) return IntToHd(int32_t(v));
  Handle hi = CountHd(v >> 16);
  return SumInt(ProdInt(hi, IntToHd(65536)), IntToHd(int32_t(v & 0xFFFF)));
}

namespace {

// A new plain list with room for cap entries and length 0.  A list longer
// than a small integer can count is asked for at the largest size, which the
// storage manager cannot give: the program ends with its "has no space" text.
Handle NewRelatorBag(int64_t cap) {
  if (cap > SmallIntMax) return NewBag(TList, 0xFFFFFFFCu);
  Handle l = NewBag(TList, 4 * (uint32_t(cap) + 1));
  PtrBag(l)[0] = IntToHd(0);
  return l;
}

// The letter of a generator that is a plain word of one letter, else 0.
Handle GeneratorLetter(Handle g) {
  if (g == 0 || IsSmallInt(g) || HR(g)->type != TWord || LenWord(g) != 1) return 0;
  Handle x = WordLetters(g)[0];
  return IsAgen(x) ? x : 0;
}

// Appends y to the relator being built in o[1..m] with free reduction.
inline void PushReduced(Handle *o, int64_t &m, Handle y, const Handle *inv) {
  if (m > 0 && o[m] == InvOf(inv, y))
    m--;
  else
    o[++m] = y;
}

// Cyclic reduction of o[1..m] in place; answers the new length.
inline int64_t CyclicReduce(Handle *o, int64_t m, const Handle *inv) {
  int64_t a = 1, b = m;
  while (b - a >= 1 && o[a] == InvOf(inv, o[b])) {
    a++;
    b--;
  }
  int64_t len = b - a + 1;
  if (a > 1 && len > 0) std::memmove(o + 1, o + a, 4 * size_t(len));
  return len;
}

// Runs a kernel as a built-in: a failed check returns what Error returned.
template <Handle (*Kernel)(Handle)>
Handle Guarded(Handle call) {
  try {
    return Kernel(call);
  } catch (const TzFail &f) {
    return f.value;
  }
}

}  // namespace

// ---- the checks --------------------------------------------------------------------
//
// Each kernel runs the checks of the entries it uses in its own order.

// T must be a plain list of 20 entries whose first three are small integers,
// the number of generators not negative.
TzStack CheckStack(Handle stack) {
  if (!IsPlainKind(stack, true, false, false) || LenOf(stack) != 20) TzError("invalid <Tietze stack>");
  const Handle *w = PtrBag(stack);
  if (!IsSmallInt(w[1]) || !IsSmallInt(w[2]) || !IsSmallInt(w[3]) || HdToInt(w[1]) < 0)
    TzError("invalid <Tietze stack>");
  return TzStack{stack, HdToInt(w[1]), HdToInt(w[2]), HdToInt(w[3])};
}

// The generators list; its sparse words are made plain in place, whatever
// the later checks find.
static void CheckGenerators(const TzStack &s) {
  Handle g = StackList(s, TzGens);
  if (!IsPlainKind(g, true, true, false) || LenOf(g) != s.n) TzError("invalid Tietze generators list");
  for (int i = 1; i <= s.n; i++) {
    Handle e = PtrBag(g)[i];
    if (e != 0 && !IsSmallInt(e) && HR(e)->type == TSword) {
      Handle w = WordSword(e);
      PtrBag(g)[i] = w;
    }
  }
}

void CheckRelators(const TzStack &s) {
  Handle l = StackList(s, TzRels);
  if (!IsPlainKind(l, true, true, false) || LenOf(l) != s.r) TzError("invalid Tietze relators list");
}

void CheckLengths(const TzStack &s) {
  Handle l = StackList(s, TzLens);
  if (!IsPlainKind(l, true, false, true) || LenOf(l) != s.r) TzError("invalid Tietze lengths list");
}

// The flags list, whose entries the kernels compare: small integers.
void CheckFlags(const TzStack &s) {
  Handle l = StackList(s, TzFlags);
  if (!IsPlainKind(l, true, false, true) || LenOf(l) != s.r) TzError("invalid Tietze flags list");
  const Handle *w = PtrBag(l);
  for (int i = 1; i <= s.r; i++)
    if (!IsSmallInt(w[i])) TzError("invalid Tietze flags list");
}

// The inverses list, which the kernels index by its own entries: small
// integers from -n to n.
void CheckInverses(const TzStack &s) {
  Handle l = StackList(s, TzInvs);
  if (!IsPlainKind(l, true, false, true) || int64_t(LenOf(l)) != 2 * int64_t(s.n) + 1)
    TzError("invalid Tietze inverses list");
  const Handle *w = PtrBag(l);
  for (int i = 1; i <= 2 * s.n + 1; i++) {
    if (!IsSmallInt(w[i])) TzError("invalid Tietze inverses list");
    int x = HdToInt(w[i]);
    if (x < -s.n || x > s.n) TzError("invalid Tietze inverses list");
  }
}

// A relator must be a list of plain layout whose length is its lengths entry.
// It must not be one of the stack's lengths, flags or inverses lists, which
// the kernels write or index while they change relators.
int64_t CheckRelatorLengths(const TzStack &s, bool withPos) {
  Handle rels = StackList(s, TzRels), lens = StackList(s, TzLens);
  Handle flags = StackList(s, TzFlags), invs = StackList(s, TzInvs);
  int64_t sum = 0;
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    bool ok = IsRelatorKind(rel) && rel != lens && rel != flags && rel != invs &&
              PtrBag(lens)[i] == PtrBag(rel)[0];
    if (!ok) {
      if (withPos) TzError("inconsistent Tietze lengths list entry [%d]", i);
      TzError("inconsistent Tietze lengths list");
    }
    sum += LenOf(rel);
  }
  return sum;
}

void CheckTotal(const TzStack &s, int64_t sum) {
  if (sum != s.total) TzError("inconsistent total length");
}

// ---- words and relators --------------------------------------------------------------

static Handle TzRelator(Handle call) {
  if (NrArgs(call) != 2) TzError("usage: TzRelator(<Tietze stack>,<word>)");
  Handle stack = EvalArg(call, 1), w = EvalArg(call, 2);
  TzStack s = CheckStack(stack);
  CheckGenerators(s);
  CheckInverses(s);
  if (IsWordValue(w) && HR(w)->type == TSword) w = WordSword(w);
  if (!IsWordValue(w) || HR(w)->type != TWord) TzError("TzRelator: <word> must be a word");

  // The generators' letters, checked before any is read.
  std::vector<Handle> letter(size_t(s.n) + 1);
  Handle gens = StackList(s, TzGens);
  for (int k = 1; k <= s.n; k++) {
    letter[k] = GeneratorLetter(PtrBag(gens)[k]);
    if (letter[k] == 0) TzError("invalid Tietze generator [%d]", k);
  }

  uint32_t len = LenWord(w);
  Handle rel = NewRelatorBag(len);
  const Handle *inv = InvTable(s);
  const Handle *x = WordLetters(w);
  Handle *o = PtrBag(rel);
  int64_t m = 0;
  for (uint32_t i = 0; i < len; i++) {
    Handle a = x[i], ainv = IsAgen(a) ? AgenInverse(a) : 0;
    Handle y = 0;
    for (int k = 1; k <= s.n && y == 0; k++) {
      if (letter[k] == a)
        y = IntToHd(k);
      else if (ainv != 0 && letter[k] == ainv)
        y = inv[k];
    }
    if (y == 0) return HdFalse;
    PushReduced(o, m, y, inv);
  }
  m = CyclicReduce(o, m, inv);
  ShrinkList(rel, int(m));
  return rel;
}

static Handle TzWord(Handle call) {
  if (NrArgs(call) != 2) TzError("usage: TzWord(<Tietze stack>,<Tietze relator>)");
  Handle stack = EvalArg(call, 1), rel = EvalArg(call, 2);
  TzStack s = CheckStack(stack);
  CheckGenerators(s);
  if (!IsRelatorKind(rel)) TzError("invalid <Tietze relator>");
  int len = LenOf(rel);
  Handle w = NewBag(TWord, 4 * uint32_t(len));
  Handle gens = StackList(s, TzGens);
  for (int i = 1; i <= len; i++) {
    Handle e = PtrBag(rel)[i];
    if (!IsGenNumber(e, s.n)) TzError("invalid <Tietze relator> entry [%d] = %d", i, IsSmallInt(e) ? HdToInt(e) : 0);
    int k = HdToInt(e) < 0 ? -HdToInt(e) : HdToInt(e);
    Handle x = GeneratorLetter(PtrBag(gens)[k]);
    if (x == 0) TzError("invalid Tietze generator [%d]", k);
    WordLetters(w)[i - 1] = HdToInt(e) > 0 ? x : AgenInverse(x);
  }
  return w;
}

// ---- sorting -----------------------------------------------------------------------

// Shell sort of the relators with their lengths and flags: nonempty relators
// ahead of empty ones, which never move forward; shorter ones first, and of
// two of equal length the one with the greater flag.  Then the empty
// relators at the end are cut off.
static Handle TzSortC(Handle call) {
  if (NrArgs(call) != 1) TzError("usage: TzSortC(<Tietze stack>)");
  TzStack s = CheckStack(EvalArg(call, 1));
  CheckRelators(s);
  CheckLengths(s);
  CheckFlags(s);
  CheckRelatorLengths(s, false);

  int r = s.r;
  Handle rels = StackList(s, TzRels), lens = StackList(s, TzLens), flags = StackList(s, TzFlags);
  if (r > 0) MakeWritable(rels);
  Handle *rel = PtrBag(rels), *len = PtrBag(lens), *flg = PtrBag(flags);
  int h = 1;
  while (9 * int64_t(h) + 4 < r) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int i = h + 1; i <= r; i++) {
      Handle xr = rel[i], xl = len[i], xf = flg[i];
      int l = HdToInt(xl), f = HdToInt(xf), k = i;
      if (l != 0) {
        while (k > h) {
          int ly = HdToInt(len[k - h]);
          if (ly != 0 && ly <= l && (ly < l || HdToInt(flg[k - h]) >= f)) break;
          rel[k] = rel[k - h];
          len[k] = len[k - h];
          flg[k] = flg[k - h];
          k -= h;
        }
      }
      rel[k] = xr;
      len[k] = xl;
      flg[k] = xf;
    }
  }
  int j = r;
  while (j > 0 && HdToInt(len[j]) == 0) j--;
  if (j < r) {
    PtrBag(s.stack)[2] = IntToHd(j);
    ShrinkList(rels, j);
    ShrinkList(lens, j);
    if (flags != lens) ShrinkList(flags, j);
  }
  return HdVoid;
}

// ---- renaming generators -------------------------------------------------------------

// Every entry x of every relator becomes inv[-x]; lengths and flags stay.
static Handle TzRenumberGens(Handle call) {
  if (NrArgs(call) != 1) TzError("usage: TzRenumberGens(<Tietze stack>)");
  TzStack s = CheckStack(EvalArg(call, 1));
  CheckRelators(s);
  CheckInverses(s);
  Handle rels = StackList(s, TzRels);
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    if (!IsRelatorKind(rel)) TzError("invalid entry [%d] in Tietze relators list", i);
    const Handle *x = PtrBag(rel);
    for (int j = 1, len = LenOf(rel); j <= len; j++)
      if (!IsGenNumber(x[j], s.n)) TzError("gen no. %d in rel no. %d out of range", j, i);
  }
  const Handle *inv = InvTable(s);
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    int len = LenOf(rel);
    if (len > 0) MakeWritable(rel);
    Handle *x = PtrBag(rel);
    for (int j = 1; j <= len; j++) x[j] = InvOf(inv, IntToHd(-HdToInt(x[j])));
  }
  return HdVoid;
}

// A relator that TzReplaceGens leaves alone: flag 3, length 2, and its first
// entry x with inv[-x] = x (an involution's relator x^2 that stays).  x is
// checked first, with the rebuild's text.
static bool KeptByReplace(const TzStack &s, Handle rel, int j) {
  if (PtrBag(StackList(s, TzFlags))[j] != IntToHd(3) || LenOf(rel) != 2) return false;
  Handle x = PtrBag(rel)[1];
  if (!IsGenNumber(x, s.n)) TzError("gen no. %d in rel no. %d out of range", 1, j);
  return InvOf(InvTable(s), IntToHd(-HdToInt(x))) == x;
}

// Every entry x of every relator becomes inv[-x] (dropped where that is 0),
// with free reduction; a changed relator is cyclically reduced, shrunk and
// flagged 1.
static Handle TzReplaceGens(Handle call) {
  if (NrArgs(call) != 1) TzError("usage: TzReplaceGens(<Tietze stack>)");
  TzStack s = CheckStack(EvalArg(call, 1));
  CheckRelators(s);
  CheckLengths(s);
  CheckTotal(s, CheckRelatorLengths(s, true));
  CheckFlags(s);
  CheckInverses(s);
  Handle rels = StackList(s, TzRels), lens = StackList(s, TzLens), flags = StackList(s, TzFlags);
  for (int j = 1; j <= s.r; j++) {
    Handle rel = PtrBag(rels)[j];
    if (KeptByReplace(s, rel, j)) continue;
    const Handle *x = PtrBag(rel);
    for (int i = 1, len = LenOf(rel); i <= len; i++)
      if (!IsGenNumber(x[i], s.n)) TzError("gen no. %d in rel no. %d out of range", i, j);
  }

  int64_t total = s.total;
  for (int j = 1; j <= s.r; j++) {
    Handle rel = PtrBag(rels)[j];
    if (KeptByReplace(s, rel, j)) continue;
    const Handle *inv = InvTable(s);
    Handle *x = PtrBag(rel);
    int len = LenOf(rel);
    int64_t m = 0;
    bool changed = false;
    for (int i = 1; i <= len; i++) {
      Handle e = x[i], y = InvOf(inv, IntToHd(-HdToInt(e)));
      if (y == IntToHd(0)) {
        changed = true;
        continue;
      }
      if (y != e) changed = true;
      int64_t before = m;
      PushReduced(x, m, y, inv);
      if (m < before) changed = true;
    }
    if (!changed) continue;
    MakeWritable(rel);
    m = CyclicReduce(x, m, inv);
    if (m < len) {
      total -= len - m;
      PtrBag(lens)[j] = IntToHd(int(m));
      ShrinkList(rel, int(m));
    }
    PtrBag(flags)[j] = IntToHd(1);
  }
  PtrBag(s.stack)[3] = CountHd(total);
  return HdVoid;
}

// ---- substituting a word for a generator ---------------------------------------------

// Replaces generator |g| by the Tietze word w in every relator: the entry c
// by w, the entry -c by its inverse (the two exchanged for a negative g),
// with free reduction; each changed relator is a new list, cyclically
// reduced and flagged 1.
static Handle TzSubstituteGen(Handle call) {
  const char *usage = "usage: TzSubstituteGen(<Tietze stack>,<gen no.>,<Tietze word>)";
  if (NrArgs(call) != 3) TzError(usage);
  Handle stack = EvalArg(call, 1), hg = EvalArg(call, 2), w = EvalArg(call, 3);
  TzStack s = CheckStack(stack);
  CheckRelators(s);
  CheckLengths(s);
  CheckFlags(s);
  CheckInverses(s);
  if (!IsSmallInt(hg)) TzError(usage);
  int g = HdToInt(hg), c = g < 0 ? -g : g;
  if (c < 1 || c > s.n) TzError("generator number %d out of range", c);
  if (!IsPlainKind(w, true, false, true)) TzError("invalid replacing word");
  int wl = LenOf(w);
  for (int i = 1; i <= wl; i++)
    if (!IsGenNumber(PtrBag(w)[i], s.n)) TzError("entry [%d] of <Tietze word> out of range", i);
  CheckTotal(s, CheckRelatorLengths(s, false));

  Handle rels = StackList(s, TzRels), lens = StackList(s, TzLens), flags = StackList(s, TzFlags);
  Handle hc = IntToHd(c), hnc = IntToHd(-c);
  for (int k = 1; k <= s.r; k++) {
    Handle rel = PtrBag(rels)[k];
    const Handle *x = PtrBag(rel);
    for (int i = 1, len = LenOf(rel); i <= len; i++) {
      Handle e = x[i];
      if (!IsSmallInt(e) || HdToInt(e) < -s.n || HdToInt(e) > s.n)
        TzError("gen no. %d in rel no. %d out of range", i, k);
    }
  }

  // The word and its inverse, read before anything changes.
  std::vector<Handle> fwd(static_cast<size_t>(wl)), bwd(static_cast<size_t>(wl));
  {
    const Handle *inv = InvTable(s);
    const Handle *y = PtrBag(w) + 1;
    for (int i = 0; i < wl; i++) {
      fwd[i] = y[i];
      bwd[wl - 1 - i] = InvOf(inv, y[i]);
    }
  }
  const std::vector<Handle> &forC = g > 0 ? fwd : bwd, &forNC = g > 0 ? bwd : fwd;

  int64_t total = s.total;
  for (int k = 1; k <= s.r; k++) {
    Handle rel = PtrBag(rels)[k];
    int len = LenOf(rel);
    if (len == 0) continue;
    // A relator with an entry c or inv[c] is rebuilt; the entries c and -c
    // are replaced (inv[c] may be neither).
    const Handle hinvc = InvTable(s)[c];
    int64_t count = 0, replaced = 0;
    for (int i = 1; i <= len; i++) {
      Handle e = PtrBag(rel)[i];
      if (e == hc || e == hinvc) count++;
      if (e == hc || e == hnc) replaced++;
    }
    if (count == 0) continue;
    Handle nr = NewRelatorBag(int64_t(len) - replaced + replaced * int64_t(wl));
    const Handle *inv = InvTable(s);
    const Handle *x = PtrBag(rel);
    Handle *o = PtrBag(nr);
    int64_t m = 0;
    for (int i = 1; i <= len; i++) {
      Handle e = x[i];
      if (e == hc)
        for (Handle y : forC) PushReduced(o, m, y, inv);
      else if (e == hnc)
        for (Handle y : forNC) PushReduced(o, m, y, inv);
      else
        PushReduced(o, m, e, inv);
    }
    m = CyclicReduce(o, m, inv);
    ShrinkList(nr, int(m));
    MakeWritable(rels);
    PtrBag(rels)[k] = nr;
    PtrBag(lens)[k] = IntToHd(int(m));
    PtrBag(flags)[k] = IntToHd(1);
    total += m - len;
  }
  PtrBag(s.stack)[3] = CountHd(total);
  return HdVoid;
}

// ---- occurrences ---------------------------------------------------------------------

// [counts, relator numbers, minimal counts]: how often each generator occurs
// (x and -x both count for |x|), and for each the relator in which it occurs
// least often but at least once, ties going to the smaller bag.  With g only
// generator g is counted.
static Handle TzOccurrences(Handle call) {
  int na = NrArgs(call);
  if (na < 1 || na > 2) TzError("usage: TzOccurrences( <Tietze stack> [, <gen no.> ] )");
  Handle stack = EvalArg(call, 1), hg = na == 2 ? EvalArg(call, 2) : 0;
  TzStack s = CheckStack(stack);
  CheckRelators(s);
  Handle rels = StackList(s, TzRels);

  if (na == 2) {
    if (!IsSmallInt(hg) || HdToInt(hg) < 1 || HdToInt(hg) > s.n)
      TzError("given generator number out of range");
    Handle plus = hg, minus = IntToHd(-HdToInt(hg));
    int64_t total = 0, best = 0;
    int bestPos = 0;
    uint32_t bestSize = 0;
    for (int i = 1; i <= s.r; i++) {
      Handle rel = PtrBag(rels)[i];
      if (!IsRelatorKind(rel)) TzError("invalid entry [%d] in Tietze relators list", i);
      const Handle *x = PtrBag(rel);
      int64_t count = 0;
      for (int j = 1, len = LenOf(rel); j <= len; j++)
        if (x[j] == plus || x[j] == minus) count++;
      total += count;
      uint32_t size = BagSize(rel);
      if (best == 0 || (count != 0 && count < best) || (count == best && size < bestSize)) {
        best = count;
        bestPos = i;
        bestSize = size;
      }
    }
    Handle res = NewPlist(3);
    Handle counts = NewPlist(1);
    PtrBag(res)[1] = counts;
    PtrBag(counts)[1] = CountHd(total);
    if (total != 0) {
      Handle nums = NewPlist(1);
      PtrBag(res)[2] = nums;
      PtrBag(nums)[1] = IntToHd(bestPos);
      Handle mins = NewPlist(1);
      PtrBag(res)[3] = mins;
      PtrBag(mins)[1] = CountHd(best);
    } else {
      Handle nums = NewPlist(0);
      PtrBag(res)[2] = nums;
      Handle mins = NewPlist(0);
      PtrBag(res)[3] = mins;
    }
    return res;
  }

  // All generators: the counts of one relator in here[], reset through the
  // list of the generators it touched.
  int n = s.n;
  Handle counts = NewPlist(n);
  for (int k = 1; k <= n; k++) PtrBag(counts)[k] = IntToHd(0);
  std::vector<int64_t> total(size_t(n) + 1, 0);
  std::vector<int32_t> here(size_t(n) + 1, 0), minPos(size_t(n) + 1, 0), minCount(size_t(n) + 1, 0);
  std::vector<uint32_t> minSize(size_t(n) + 1, 0);
  std::vector<int> touched;
  int highest = 0;
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    if (!IsRelatorKind(rel)) TzError("invalid entry [%d] in Tietze relators list", i);
    const Handle *x = PtrBag(rel);
    touched.clear();
    for (int j = 1, len = LenOf(rel); j <= len; j++) {
      if (!IsGenNumber(x[j], n)) TzError("invalid entry [%d][%d] in Tietze relators list", i, j);
      int k = HdToInt(x[j]);
      if (k < 0) k = -k;
      if (here[k]++ == 0) touched.push_back(k);
    }
    uint32_t size = BagSize(rel);
    for (int k : touched) {
      int c = here[k];
      here[k] = 0;
      total[k] += c;
      if (minPos[k] == 0 || c < minCount[k] || (c == minCount[k] && size < minSize[k])) {
        minPos[k] = i;
        minCount[k] = c;
        minSize[k] = size;
      }
      if (k > highest) highest = k;
    }
  }
  Handle nums = NewPlist(highest);
  Handle mins = NewPlist(highest);
  for (int k = 1; k <= highest; k++) {
    if (minPos[k] == 0) continue;
    PtrBag(nums)[k] = IntToHd(minPos[k]);
    PtrBag(mins)[k] = IntToHd(minCount[k]);
  }
  for (int k = 1; k <= n; k++) {
    if (total[k] == 0) continue;
    Handle v = CountHd(total[k]);
    PtrBag(counts)[k] = v;
  }
  Handle res = NewPlist(3);
  PtrBag(res)[1] = counts;
  PtrBag(res)[2] = nums;
  PtrBag(res)[3] = mins;
  return res;
}

// The occurrences of the pairs g*x (positions 1 to n for x, n+1 to 2n for
// x^-1) and g^-1*x (positions 2n+1 to 4n), each with its inverse pair, for
// every generator x numbered above g, over the cyclic pairs of the relators.
static Handle TzOccurrencesPairs(Handle call) {
  int na = NrArgs(call);
  if (na < 2 || na > 3) TzError("usage: TzOccurrencesPairs( <Tietze stack>, <gen> [, <list> ] )");
  Handle stack = EvalArg(call, 1), hg = EvalArg(call, 2), list = na == 3 ? EvalArg(call, 3) : 0;
  TzStack s = CheckStack(stack);
  CheckRelators(s);
  CheckInverses(s);
  if (!IsIntType(BagType(hg))) TzError("<gen> must be a Tietze generator number");
  if (!IsSmallInt(hg) || HdToInt(hg) < 1 || HdToInt(hg) > s.n)
    TzError("given generator number is out of range");
  int n = s.n, g = HdToInt(hg);
  int64_t len4 = 4 * int64_t(n);
  if (list != 0) {
    if (!IsPlainKind(list, true, false, true) || LenOf(list) != len4)
      TzError("<list> must be a list of length 4 * number of generators");
  } else {
    list = NewRelatorBag(len4);
    PtrBag(list)[0] = IntToHd(int(len4));
  }
  if (g == n) return list;

  const Handle *inv = InvTable(s);
  Handle G = hg, H = inv[g];
  std::vector<int64_t> cnt(size_t(len4) + 1, 0);
  // p(x) for a generator number x: x for x > 0, n + |x| for x < 0.
  auto pos = [n](int x) { return x > 0 ? x : n - x; };
  Handle rels = StackList(s, TzRels);
  for (int i = 1; i <= s.r; i++) {
    Handle rel = PtrBag(rels)[i];
    if (!IsRelatorKind(rel)) TzError("invalid Tietze relator [%d]", i);
    const Handle *x = PtrBag(rel) + 1;  // entries from index 0
    int len = LenOf(rel);
    if (len < 2) continue;
    // The value of an entry that is read as a generator number.
    auto value = [&](Handle e) {
      if (!IsSmallInt(e) || HdToInt(e) < -n || HdToInt(e) > n)
        TzError("invalid entry %d in <Tietze relator> [%d]", IsSmallInt(e) ? HdToInt(e) : 0, i);
      return HdToInt(e);
    };
    Handle a = x[len - 1];
    for (int j = 0; j < len; j++) {
      Handle b = x[j];
      if (a == G || a == H) {
        if (IsSmallInt(b) ? (HdToInt(b) > g || HdToInt(b) < -g) : true) {
          int vb = value(b);
          cnt[pos(vb) + (a == H ? 2 * n : 0)]++;
        }
      } else if (b == G || b == H) {
        if (IsSmallInt(a) ? (HdToInt(a) > g || HdToInt(a) < -g) : true) {
          int va = value(a);
          Handle ai = inv[va];
          Handle after = x[j + 1 < len ? j + 1 : 0];
          if (!(G == H && after == ai) && ai != IntToHd(0)) {
            bool count = true;
            if (ai == a) {
              int before = j >= 2 ? j - 2 : j - 2 + len;
              count = inv[value(x[before])] != b;
            }
            if (count) cnt[pos(HdToInt(ai)) + (b == G ? 2 * n : 0)]++;
          }
        }
      }
      a = b;
    }
  }
  MakeWritable(list);
  for (int64_t k = 1; k <= len4; k++) {
    Handle v = CountHd(cnt[k]);
    PtrBag(list)[k] = v;
  }
  return list;
}

// ---- registration --------------------------------------------------------------------

void InitTietze() {
  InstIntFunc("TzRelator", Guarded<TzRelator>);
  InstIntFunc("TzWord", Guarded<TzWord>);
  InstIntFunc("TzSortC", Guarded<TzSortC>);
  InstIntFunc("TzRenumberGens", Guarded<TzRenumberGens>);
  InstIntFunc("TzReplaceGens", Guarded<TzReplaceGens>);
  InstIntFunc("TzSubstituteGen", Guarded<TzSubstituteGen>);
  InstIntFunc("TzOccurrences", Guarded<TzOccurrences>);
  InstIntFunc("TzOccurrencesPairs", Guarded<TzOccurrencesPairs>);
  InstIntFunc("TzSearchC", FunTzSearchC);
}
