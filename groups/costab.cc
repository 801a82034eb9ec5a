// Coset enumeration kernels without coset factors: tracing a relator
// (ApplyRel), processing the consequences of a new table entry
// (MakeConsequences), renumbering a finished table (StandardizeTable), and the
// relator routines CopyRel and MakeCanonical; also the deduction stack and the
// coincidence procedure that the factor kernels share.
//
// ApplyRel, MakeConsequences and StandardizeTable allocate nothing: they work
// in the caller's lists and in the fixed deduction stack, so the data
// addresses they read stay valid for the whole call.
#include "groups/costab.h"

#include <algorithm>

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/integer.h"

CosVars Cos;
int DedGen[DedSize], DedCos[DedSize];
int WordList[WordSize + 1];
Handle CosLocals[NrCosLocals];

// ---- failures ----------------------------------------------------------------------

void WriteBackState() {
  Handle s = Cos.state;
  if (!PlainLayout(s) || LenOf(s) < 9) return;
  Handle *w = WritableWords(s);
  w[6] = IntToHd(Cos.firstFree);
  w[7] = IntToHd(Cos.lastFree);
  w[8] = IntToHd(Cos.firstDef);
  w[9] = IntToHd(Cos.lastDef);
  if (Cos.factorState && Cos.kind == 1 && LenOf(s) >= 16) w[16] = Cos.exponent;
}

void CosError(const char *text, PrArg a, PrArg b) {
  // The lists show what the call has done so far, also in the break loop.
  if (Cos.state != 0) WriteBackState();
  throw CosFail{ErrorFmt(text, a, b)};
}

void CosBad() { CosError(Cos.usage); }

// Starts a kernel call: its usage text, no state list yet.
void CosBegin(const char *usage) {
  // Every handle of an earlier call is dropped: it may name a bag that is
  // gone, and a break loop in this call keeps Cos's handles alive.
  Cos = CosVars{};
  Cos.usage = usage;
  Cos.exponent = INT_0;
  Cos.wordValue = INT_0;
  for (Handle &h : CosLocals) h = 0;
}

// ---- the deduction stack -------------------------------------------------------------
//
// A full stack is compacted: the deductions whose entries are still defined
// are kept in order.  If it is still full, the newest one kept is dropped for
// each new one.  Dropping deductions is by design: the library checks the
// table when the enumeration ends.
//
// While the stack stays full, every push would scan the whole stack again.  To
// avoid that without changing what is kept, a stack found full is watched: its
// entries (column list, coset) are entered in a hash set, and the clearing of
// a watched entry marks it dirty.  A compaction of a clean watched stack would
// keep everything again, so it is skipped.

namespace {

constexpr int WatchBits = 17;
constexpr uint32_t WatchSlots = 1u << WatchBits;
uint64_t WatchKey[WatchSlots];
uint32_t WatchGen[WatchSlots];
uint32_t watchGen;
uint32_t watchCount;
bool watchDirty;

inline uint64_t WatchKeyOf(Handle col, int coset) { return (uint64_t(col) << 32) | uint32_t(coset); }
inline uint32_t WatchHash(uint64_t k) { return uint32_t((k * 0x9E3779B97F4A7C15ull) >> (64 - WatchBits)); }

void WatchInsert(Handle col, int coset) {
  uint64_t k = WatchKeyOf(col, coset);
  for (uint32_t s = WatchHash(k);; s = (s + 1) & (WatchSlots - 1)) {
    if (WatchGen[s] != watchGen) {
      WatchGen[s] = watchGen;
      WatchKey[s] = k;
      watchCount++;
      return;
    }
    if (WatchKey[s] == k) return;
  }
}

bool WatchHas(Handle col, int coset) {
  uint64_t k = WatchKeyOf(col, coset);
  for (uint32_t s = WatchHash(k);; s = (s + 1) & (WatchSlots - 1)) {
    if (WatchGen[s] != watchGen) return false;
    if (WatchKey[s] == k) return true;
  }
}

void StartWatch() {
  if (++watchGen == 0) {  // after 2^32 generations the tags wrap: clear them
    std::fill(WatchGen, WatchGen + WatchSlots, 0u);
    watchGen = 1;
  }
  watchCount = 0;
  watchDirty = false;
  DedWatch = true;
  for (int k = 0; k < Cos.dedlst; k++) WatchInsert(Column(DedGen[k]), DedCos[k]);
}

}  // namespace

bool DedWatch;

void NoteCleared(Handle col, int coset) {
  if (!watchDirty && WatchHas(col, coset)) watchDirty = true;
}

void StartDeductions(int col, int coset) {
  Cos.nrdel = 0;
  Cos.nrqueued = 0;
  Cos.dedprint = false;
  DedWatch = false;
  Cos.dedfst = 0;
  Cos.dedlst = 1;
  DedGen[0] = col;
  DedCos[0] = coset;
}

void CompressDeductionList() {
  if (Cos.dedlst != DedSize) Error("invalid call of CompressDeductionList");
  // A clean watched stack holds only defined entries, from index 0 on.
  bool unchanged = DedWatch && !watchDirty && Cos.dedfst == 0 && watchCount < WatchSlots / 2;
  if (!unchanged) {
    int kept = 0;
    for (int k = Cos.dedfst; k < Cos.dedlst; k++) {
      if (IntAt(Column(DedGen[k]), DedCos[k]) != 0) {
        DedGen[kept] = DedGen[k];
        DedCos[kept] = DedCos[k];
        kept++;
      }
    }
    Cos.dedfst = 0;
    Cos.dedlst = kept;
    if (kept == DedSize)
      StartWatch();
    else
      DedWatch = false;
  }
  if (Cos.dedlst == DedSize) {
    if (!Cos.dedprint) {
      Pr("#I  WARNING: deductions being discarded\n");
      Cos.dedprint = true;
    }
    Cos.dedlst--;
  }
}

void PushDeduction(int col, int coset) {
  if (Cos.dedlst == DedSize) CompressDeductionList();
  DedGen[Cos.dedlst] = col;
  DedCos[Cos.dedlst] = coset;
  Cos.dedlst++;
  if (DedWatch) WatchInsert(Column(col), coset);
}

// ---- cosets ----------------------------------------------------------------------------

bool IsActive(int c) { return c == 1 || IntAt(Cos.next, IntAt(Cos.prev, c)) == c; }

int Representative(int c) {
  // A deleted coset's prev is its representative; a chain that does not end
  // within as many steps as there are cosets is malformed.
  for (int steps = CheckedLen(Cos.prev); !IsActive(c); steps--) {
    if (steps < 0) CosBad();
    c = IntAt(Cos.prev, c);
  }
  return c;
}

int DeleteCoset(int small, int big, int &tail) {
  if (++Cos.nrqueued > CheckedLen(Cos.next)) CosBad();
  int p = IntAt(Cos.prev, big), n = IntAt(Cos.next, big);
  if (Cos.lastDef == big) Cos.lastDef = p;
  if (Cos.firstDef == big) Cos.firstDef = p;
  SetIntAt(Cos.next, p, n);
  if (n != 0) SetIntAt(Cos.prev, n, p);
  if (tail != 0) SetIntAt(Cos.next, tail, big);
  SetIntAt(Cos.next, big, 0);
  SetIntAt(Cos.prev, big, small);
  tail = big;
  return big;
}

void FreeCoset(int d) {
  if (Cos.firstFree == 0)
    Cos.firstFree = d;
  else
    SetIntAt(Cos.next, Cos.lastFree, d);
  Cos.lastFree = d;
}

// The coincidence of cosets a and b: the larger is merged into the smaller,
// and so is every pair of cosets that coincides in consequence.
static void HandleCoinc(int a, int b) {
  if (a == b) return;
  int tail = 0;
  int d = DeleteCoset(std::min(a, b), std::max(a, b), tail);
  while (d != 0) {
    int r = IntAt(Cos.prev, d);
    int ncols = CheckedLen(Cos.table);
    for (int i = 1; i <= ncols; i++) {
      Handle col = Column(i);
      int e = IntAt(col, d);
      if (e == 0) continue;
      Handle inv = Column(InverseColumn(i));
      int f = IntAt(col, r);
      if (f == 0) {
        SetIntAt(col, r, e);
        SetIntAt(col, d, 0);
        if (DedWatch) NoteCleared(col, d);
        SetIntAt(inv, e, r);
        PushDeduction(i, r);
        continue;
      }
      SetIntAt(inv, e, 0);
      if (DedWatch) NoteCleared(inv, e);
      SetIntAt(col, d, 0);
      if (DedWatch) NoteCleared(col, d);
      // Only a column that is its own inverse, with e = r, loses entry r here.
      if (IntAt(col, r) == 0) {
        SetIntAt(col, r, r);
        PushDeduction(i, r);
      }
      int e1 = Representative(e), f1 = Representative(f);
      if (e1 != f1) DeleteCoset(std::min(e1, f1), std::max(e1, f1), tail);
    }
    int nd = IntAt(Cos.next, d);
    FreeCoset(d);
    SetIntAt(Cos.next, d, 0);
    Cos.nrdel++;
    d = nd;
  }
}

// ---- consequences ------------------------------------------------------------------

void LoadState(Handle state) {
  Cos.table = HdAt(state, 1);
  if (!PlainLayout(Cos.table)) CosBad();
  Cos.next = HdAt(state, 2);
  Cos.prev = HdAt(state, 3);
  if (!PlainLayout(Cos.next) || !PlainLayout(Cos.prev)) CosBad();
  Cos.firstFree = IntAt(state, 6);
  Cos.lastFree = IntAt(state, 7);
  Cos.firstDef = IntAt(state, 8);
  Cos.lastDef = IntAt(state, 9);
  Cos.state = state;
  StartDeductions(IntAt(state, 10), IntAt(state, 11));
}

void RunDeductions(SubgenTrace traceSubgen, RelatorTrace traceRelator) {
  while (Cos.dedfst < Cos.dedlst) {
    int i = DedGen[Cos.dedfst], c = DedCos[Cos.dedfst];
    // The coset may have been deleted since the deduction was pushed.
    if (IntAt(Column(i), c) == 0) {
      Cos.dedfst++;
      continue;
    }
    Handle subgens = HdAt(Cos.state, 5);
    CosLocals[LocSubgens] = subgens;
    for (int k = CheckedLen(subgens); k >= 1; k--)
      if (k <= CheckedLen(subgens) && PtrBag(subgens)[k] != 0) traceSubgen(subgens, k);
    Handle occs = HdAt(HdAt(Cos.state, 4), i);
    CosLocals[LocOccs] = occs;
    // The coset is read again for each occurrence: a compaction of the stack
    // moves the deduction being processed to index 0.
    for (int k = 1; k <= CheckedLen(occs); k++) traceRelator(HdAt(occs, k), DedCos[Cos.dedfst]);
    Cos.dedfst++;
  }
}

void UnbindSubgen(Handle subgens, int k) {
  Handle *w = WritableWords(subgens);
  int n = HdToInt(w[0]);
  // A break loop during the trace may have shortened the list (and its bag).
  if (unsigned(k - 1) >= unsigned(n)) return;
  w[k] = 0;
  if (k == n) {
    while (n > 0 && w[n] == 0) n--;
    w[0] = IntToHd(n);
  }
}

namespace {

// The column at position p of a word of columns.
inline Handle ColAt(Handle word, int p) { return HdAt(word, p); }

// Scans backward, then forward, each while the forward position is below the
// backward one.  Nothing is written or allocated meanwhile, so the word's
// data address holds throughout.
inline void ScanBoth(Handle word, int &lp, int &lc, int &rp, int &rc) {
  if (!PlainLayout(word)) CosBad();
  const Handle *w = PtrBag(word);
  unsigned n = unsigned(HdToInt(w[0]));
  auto col = [&](int p) {
    if (unsigned(p - 1) >= n || w[p] == 0) CosBad();
    return w[p];
  };
  while (lp < rp) {
    int x = IntAt(col(rp), rc);
    if (x == 0) break;
    rc = x;
    rp -= 2;
  }
  while (lp < rp) {
    int x = IntAt(col(lp), lc);
    if (x == 0) break;
    lc = x;
    lp += 2;
  }
}

// The scans of a word stand at one letter (lp = rp + 1): a coincidence or a
// deduction unless the word closes there.  Answers whether it did not close.
bool CloseTrace(Handle nums, Handle word, int lp, int lc, int rp, int rc) {
  Handle left = ColAt(word, lp);
  int x = IntAt(left, lc);
  if (x == rc) return false;
  if (x != 0) {
    HandleCoinc(x, rc);
    return true;
  }
  Handle right = ColAt(word, rp);
  int y = IntAt(right, rc);
  if (y != 0) {
    HandleCoinc(y, lc);
    return true;
  }
  int col = IntAt(nums, lp);
  SetIntAt(left, lc, rc);
  SetIntAt(right, rc, lc);
  PushDeduction(col, lc);
  return true;
}

void TraceSubgen(Handle subgens, int k) {
  Handle pair = HdAt(subgens, k);
  Handle nums = HdAt(pair, 1), word = HdAt(pair, 2);
  int lp = 2, lc = 1, rp = CheckedLen(word) - 1, rc = 1;
  ScanBoth(word, lp, lc, rp, rc);
  if (lp == rp + 1 && CloseTrace(nums, word, lp, lc, rp, rc)) UnbindSubgen(subgens, k);
}

void TraceRelator(Handle occ, int coset) {
  Handle nums = HdAt(occ, 1), rel = HdAt(occ, 2);
  int lp = IntAt(occ, 3), lc = coset, rp = lp + IntAt(rel, 1), rc = coset;
  ScanBoth(rel, lp, lc, rp, rc);
  if (lp == rp + 1) CloseTrace(nums, rel, lp, lc, rp, rc);
}

// ---- the built-ins ------------------------------------------------------------------

inline bool IsListOrVector(Handle h) {
  return PlainLayout(h) && (HR(h)->type == TList || HR(h)->type == TVector);
}
inline bool IsListOrSet(Handle h) {
  return PlainLayout(h) && (HR(h)->type == TList || HR(h)->type == TSet);
}

Handle ApplyRel(Handle call) {
  if (NrArgs(call) != 2) CosBad();
  Handle app = EvalArg(call, 1);
  if (!IsListOrVector(app) || LenOf(app) != 4) CosError("ApplyRel: <app> must be a list");
  for (int k = 1; k <= 4; k++)
    if (!IsSmallInt(PtrBag(app)[k])) CosError("ApplyRel: <app> must be a list");
  Handle rel = EvalArg(call, 2);
  if (!IsListOrSet(rel)) CosError("ApplyRel: <rel> must be a list");
  // The evaluation of rel may have changed app.
  if (!IsListOrVector(app) || LenOf(app) != 4) CosError("ApplyRel: <app> must be a list");
  int lp = IntAt(app, 1), lc = IntAt(app, 2), rp = IntAt(app, 3), rc = IntAt(app, 4);
  if (rp == -1) rp = BackwardStart(lp, rel);
  ScanBoth(rel, lp, lc, rp, rc);
  bool due = lp == rp + 1 && IntAt(ColAt(rel, lp), lc) != rc;
  Handle *w = PtrBag(app);
  w[1] = IntToHd(lp);
  w[2] = IntToHd(lc);
  w[3] = IntToHd(rp);
  w[4] = IntToHd(rc);
  return BoolHd(due);
}

Handle MakeConsequences(Handle call) {
  if (NrArgs(call) != 1) CosBad();
  Handle state = EvalArg(call, 1);
  if (BagType(state) != TList || LenOf(state) < 11) CosBad();
  LoadState(state);
  RunDeductions(TraceSubgen, TraceRelator);
  WriteBackState();
  return IntToHd(Cos.nrdel);
}

// Renumbers cosets s and t throughout the table (and the factor table): the
// entries that point at them first, then their rows.  The two entries of a
// row are read before either is changed, which keeps an involution held in
// one list right when it exchanges s and t.
void SwapCosets(int s, int t, int g, Handle factors) {
  for (int h = 1; h <= g; h++) {
    Handle f = Column(2 * h - 1), b = Column(2 * h);
    int fs = IntAt(f, s), ft = IntAt(f, t);
    if (fs != 0) SetIntAt(b, fs, t);
    if (ft != 0) SetIntAt(b, ft, s);
    fs = IntAt(f, s);
    SetIntAt(f, s, IntAt(f, t));
    SetIntAt(f, t, fs);
    if (b != f) {
      int bs = IntAt(b, s), bt = IntAt(b, t);
      if (bs != 0) SetIntAt(f, bs, t);
      if (bt != 0) SetIntAt(f, bt, s);
      SetIntAt(b, s, bt);
      SetIntAt(b, t, bs);
    }
    if (factors != 0) {
      // The factor values themselves stay: they are no coset numbers.
      int last = b != f ? 2 * h : 2 * h - 1;
      for (int j = 2 * h - 1; j <= last; j++) {
        Handle fc = HdAt(factors, j);
        Handle x = HdAt(fc, s), y = HdAt(fc, t);
        SetHdAt(fc, s, y);
        SetHdAt(fc, t, x);
      }
    }
  }
}

// Cuts a column to n entries, clearing the words it vacates.
void CutColumn(Handle col, int n) {
  int len = CheckedLen(col);
  if (len < n) CosBad();
  Handle *w = PtrBag(col);
  for (int k = n + 1; k <= len; k++) w[k] = 0;
  w[0] = IntToHd(n);
}

}  // namespace

void StandardizeCosets(Handle table, Handle factors) {
  Cos.table = table;
  // Only the generators' columns are read for the order; an odd last column
  // is no generator's and stays as it is.
  int g = CheckedLen(table) / 2;
  int last = 1;
  for (int j = 1; j <= last; j++) {
    for (int k = 1; k <= g; k++) {
      int c = IntAt(Column(2 * k - 1), j);
      if (c > last + 1) {
        last++;
        SwapCosets(last, c, g, factors);
      } else if (c == last + 1) {
        last++;
      }
    }
  }
  for (int i = 1; i <= 2 * g; i++) {
    CutColumn(Column(i), last);
    if (factors != 0) CutColumn(HdAt(factors, i), last);
  }
}

namespace {

Handle StandardizeTable(Handle call) {
  if (NrArgs(call) != 1) CosBad();
  Handle table = EvalArg(call, 1);
  if (!IsListOrSet(table)) CosBad();
  StandardizeCosets(table, 0);
  return HdVoid;
}

inline bool IsRelatorList(Handle h) { return PlainLayout(h); }

Handle CopyRel(Handle call) {
  if (NrArgs(call) != 1) CosBad();
  Handle rel = EvalArg(call, 1);
  if (!IsRelatorList(rel)) CosError("invalid <relator>");
  int n = LenOf(rel);
  Handle copy = NewBag(TList, uint32_t(n + 1) * 4);
  std::copy(PtrBag(rel), PtrBag(rel) + n + 1, PtrBag(copy));
  return copy;
}

// The relator read forward from position p (0-based) compared with the one
// read forward from q; likewise backward, and forward against the inverse
// read backward (negated).
int CompareForward(const Handle *w, int n, int p, int q) {
  for (int k = 0; k < n; k++) {
    int a = HdToInt(w[1 + (p + k) % n]), b = HdToInt(w[1 + (q + k) % n]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
int CompareBackward(const Handle *w, int n, int p, int q) {
  for (int k = 0; k < n; k++) {
    int a = HdToInt(w[1 + (p - k + n) % n]), b = HdToInt(w[1 + (q - k + n) % n]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
int CompareWithInverse(const Handle *w, int n, int p, int q) {
  for (int k = 0; k < n; k++) {
    int a = HdToInt(w[1 + (p + k) % n]), b = -HdToInt(w[1 + (q - k + n) % n]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

Handle MakeCanonical(Handle call) {
  if (NrArgs(call) != 1) CosBad();
  Handle rel = EvalArg(call, 1);
  if (!IsRelatorList(rel)) CosError("invalid <relator>");
  int n = LenOf(rel);
  // Every entry is a signed generator number, whose inverse is one too.
  for (int k = 1; k <= n; k++) {
    Handle e = PtrBag(rel)[k];
    if (!IsSmallInt(e) || HdToInt(e) == SmallIntMin) CosError("invalid <relator>");
  }
  if (n == 0) return HdVoid;
  Handle *w = WritableWords(rel);

  // Cyclic reduction.
  int i = 1, j = n;
  while (i < j && HdToInt(w[i]) == -HdToInt(w[j])) {
    i++;
    j--;
  }
  if (i > 1) {
    int m = std::max(j - i + 1, 0);
    for (int k = 0; k < m; k++) w[1 + k] = w[i + k];
    for (int k = m + 1; k <= n; k++) w[k] = 0;
    w[0] = IntToHd(m);
    n = m;
  }
  if (n == 0) return HdVoid;

  // The largest entry (its first position c) and the smallest (its last
  // position b), 0-based.
  int big = HdToInt(w[1]), small = big, c = 0, b = 0;
  for (int k = 0; k < n; k++) {
    int x = HdToInt(w[1 + k]);
    if (x > big) big = x, c = k;
    if (x <= small) small = x, b = k;
  }
  if (big >= -small) {
    for (int l = c + 1; l < n; l++) {
      int cmp = CompareForward(w, n, l, c);
      if (cmp > 0) c = l;
      if (cmp == 0) break;  // the relator is periodic
    }
  }
  if (-big >= small) {
    for (int l = b - 1; l >= 0; l--) {
      int cmp = CompareBackward(w, n, l, b);
      if (cmp < 0) b = l;
      if (cmp == 0) break;
    }
  }
  bool inverse = big < -small || (big == -small && CompareWithInverse(w, n, c, b) < 0);
  if (inverse) {
    for (int k = 0; k < n / 2; k++) {
      Handle x = w[1 + k];
      w[1 + k] = IntToHd(-HdToInt(w[n - k]));
      w[n - k] = IntToHd(-HdToInt(x));
    }
    if (n % 2 == 1) w[1 + n / 2] = IntToHd(-HdToInt(w[1 + n / 2]));
    c = n - 1 - b;
  }

  // Rotate left by c in gcd(c, n) cycles.
  if (c > 0) {
    int cycles = HdToInt(GcdInt(IntToHd(c), IntToHd(n)));
    w = PtrBag(rel);
    for (int s = 0; s < cycles; s++) {
      Handle first = w[1 + s];
      int k = s;
      for (;;) {
        int from = (k + c) % n;
        if (from == s) break;
        w[1 + k] = w[1 + from];
        k = from;
      }
      w[1 + k] = first;
    }
  }
  return HdVoid;
}

Handle FunApplyRel(Handle call) { return CosGuarded<ApplyRel>(call, "usage: ApplyRel( <app>, <rel> )"); }
Handle FunMakeConsequences(Handle call) {
  return CosGuarded<MakeConsequences>(call, "usage: MakeConsequences( [ ... ] )");
}
Handle FunStandardizeTable(Handle call) {
  return CosGuarded<StandardizeTable>(call, "usage: StandardizeTable( <table> )");
}
Handle FunCopyRel(Handle call) { return CosGuarded<CopyRel>(call, "usage: CopyRel( <relator> )"); }
Handle FunMakeCanonical(Handle call) {
  return CosGuarded<MakeCanonical>(call, "usage: MakeCanonical( <relator> )");
}

}  // namespace

void InitCosTab() {
  InstIntFunc("ApplyRel", FunApplyRel);
  InstIntFunc("MakeConsequences", FunMakeConsequences);
  InstIntFunc("StandardizeTable", FunStandardizeTable);
  InstIntFunc("ApplyRel2", FunApplyRel2);
  InstIntFunc("CopyRel", FunCopyRel);
  InstIntFunc("MakeCanonical", FunMakeCanonical);
  InstIntFunc("TreeEntry", FunTreeEntry);
  InstIntFunc("MakeConsequences2", FunMakeConsequences2);
  InstIntFunc("StandardizeTable2", FunStandardizeTable2);
  InstIntFunc("AddAbelianRelator", FunAddAbelianRelator);
}
