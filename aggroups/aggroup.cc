// Agword arithmetic: equality, the order, products, powers and the two
// solvers on which inverses, quotients, conjugates and commutators rest; the
// printers of agwords and of the raw ag types; the module's start-up.
//
// A product whose operands meet in ascending order is a concatenation; every
// other product is one collection.  The solvers find their result generator
// by generator against the exponent vector, so that each collection takes a
// single generator power.  Every result without pairs is the group's identity
// object.  The raw routines leave collectExponents zero.
#include "aggroups/aggroup.h"

#include <limits>

#include "aggroups/aggroup_fun.h"
#include "groups/word.h"
#include "kernel/idents.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "system/system.h"

namespace {

inline Handle Identity(Handle g) { return AgVal(g, AgIdentity); }
// Slot 0 of a list bag holds its length, so index h here is the entry of the generator numbered h
// from 0.
inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }

// A one-pair agword that the solvers hand to Collect, filled for each
// generator power in turn.  Its group word is set only while it is in use,
// so that it never keeps a handle that may be freed.
Handle HdAgOne;

struct OnePair {
  explicit OnePair(Handle g) { PtrBag(HdAgOne)[0] = g; }
  ~OnePair() { PtrBag(HdAgOne)[0] = 0; }
  // Each call overwrites the same bag, so the word handed out before is gone; the solvers finish
  // one Collect before they ask for the next word.
  Handle set(int gen, int exp) {
    int16_t *p = AgPairsOf(HdAgOne);
    p[0] = int16_t(gen);
    p[1] = int16_t(exp);
    return HdAgOne;
  }
  OnePair(const OnePair &) = delete;
  OnePair &operator=(const OnePair &) = delete;
};

// The exponent of generator j in w, walking w's pairs from position *k on
// (pairs ascend, so a caller that asks for j = 0, 1, ... passes each once).
inline int ExponentAt(Handle w, uint32_t &k, int j) {
  // The pointer is taken from the handle on each call, since the bag may have moved since the last
  // one.
  const int16_t *p = AgPairsOf(w);
  while (p[2 * k] != -1 && p[2 * k] < j) k++;
  // The closing -1 matches no j, so a word whose pairs are used up gives 0 for the remaining
  // generators.
  return p[2 * k] == j ? p[2 * k + 1] : 0;
}

// Closes a result made with room for n pairs after k were written.
Handle CloseResult(Handle r, Handle g, uint32_t k) {
  if (k == 0) return Identity(g);
  AgPairsOf(r)[2 * k] = -1;
  // 4 bytes for the group, 4 for each pair and 2 for the closing -1: a result of two pairs shrinks
  // to 14 bytes.
  Resize(r, 4 * k + 6);
  return r;
}

// A zero exponent needs no relative order: while AgFpGroup evaluates the
// relations of the later generators, the earlier ones may have none yet.
inline int64_t Reduce(int64_t l, int64_t p) {
  if (l == 0) return 0;
  l %= p;
  // The remainder in C++ takes the sign of l: for l = -3 and p = 5 it is -3, which becomes 2.
  return l < 0 ? l + p : l;
}

}  // namespace

// ---- raw routines ----------------------------------------------------------------

Handle AgProd(Handle u, Handle v) {
  // The other operand is handed back as it is, not copied, so a result may be the same object as
  // an argument.
  if (IsIdAg(u)) return v;
  if (IsIdAg(v)) return u;
  Handle g = AgGroupOf(u);
  // The last generator of u is compared with the first of v. Equal generators do not qualify,
  // because their exponents add up and may pass the relative order, which brings in a power
  // relation.
  if (AgPairsOf(u)[2 * AgLen(u) - 2] < AgPairsOf(v)[0]) {
    // Both lengths are read before the allocation and the pair pointers fetched after it, since
    // NewAgWord may move the operands' bags.
    uint32_t ku = AgLen(u), kv = AgLen(v);
    Handle w = NewAgWord(g, ku + kv);
    std::memcpy(AgPairsOf(w), AgPairsOf(u), 4 * size_t(ku));
    std::memcpy(AgPairsOf(w) + 2 * ku, AgPairsOf(v), 4 * size_t(kv));
    return w;
  }
  // With 0 in place of a vector the product is gathered in the group's own collectExponents, from
  // which the next line reads the word.
  Collect(0, u, v);
  return AgWordAgExp(AgVal(g, AgCollectExponents), g);
}

// Powers of a single generator come from arithmetic on the exponent and the power relation,
// negative powers from AgSolution, and the rest from repeated squaring through AgProd.
Handle AgPow(Handle u, int64_t n) {
  if (IsIdAg(u)) return u;
  Handle g = AgGroupOf(u);
  EnsureAgGroup(g);
  CheckAgOperand(u, g);
  if (n == 0) return Identity(g);
  if (n == 1) return u;
  if (n > 0 && AgLen(u) == 1) {
    int h = AgPairsOf(u)[0], e = AgPairsOf(u)[1];
    int64_t p = AgInts(AgVal(g, AgIndices))[h];
    // e < p for every agword of a sound record (e = p = 1 for a generator
    // of relative order 1), so m div p <= n.
    if (e < 0 || e > p || n > std::numeric_limits<int64_t>::max() / 32768) AgCorrupt(g);
    // The exponent e is a 16-bit number, so with n at most the 64-bit maximum divided by 32768
    // this product can't overflow.
    int64_t m = int64_t(e) * n;
    if (m < p) {
      Handle w = NewAgWord(g, 1);
      AgPairsOf(w)[0] = int16_t(h);
      AgPairsOf(w)[1] = int16_t(m);
      return w;
    }
    // g_h^m = g_h^r (g_h^p)^q. With p = 3, e = 2 and n = 4, m is 8, so the result is g_h^2 times
    // the square of the power relation's right side.
    int64_t r = m % p, q = m / p;
    // When p divides m this stays the identity, and the product at the end is just the power of
    // the right side.
    Handle a = Identity(g);
    if (r != 0) {
      a = NewAgWord(g, 1);
      AgPairsOf(a)[0] = int16_t(h);
      AgPairsOf(a)[1] = int16_t(r);
    }
    Handle pw = ListEntries(AgVal(g, AgPowers))[h];
    CheckAgOperand(pw, g);
    if (IsIdAg(pw)) return a;
    // The right side must start above h. This makes the recursion climb through the generators
    // until it ends, and lets the final product be a plain concatenation.
    if (AgPairsOf(pw)[0] <= h) AgCorrupt(g);
    Handle t = AgPow(pw, q);
    return AgProd(a, t);
  }
  if (n == 2) return AgProd(u, u);
  if (n == 3) {
    Handle s = AgProd(u, u);
    return AgProd(u, s);
  }
  if (n < 0) {
    // The smallest 64-bit number has no positive counterpart, so -n below would overflow.
    if (n == std::numeric_limits<int64_t>::min()) AgCorrupt(g);
    // The inverse of x = u^(-n) is the solution r of x * r = identity.
    Handle x = n == -1 ? u : AgPow(u, -n);
    return AgSolution(x, Identity(g));
  }
  // Here n is at least 4, so the halving ends at 2 or 3. For n = 13 it forms u^3, u^6 and u^12,
  // then multiplies by u once more.
  Handle y = AgPow(u, n / 2);
  Handle s = AgProd(y, y);
  return n % 2 ? AgProd(u, s) : s;
}

// Solves u * r = v for r. The vector holds u times the part of r found so far; at step j a power
// of g_j brings entry j to the exponent in v. Later steps multiply by higher generators, which
// leave the entries up to j alone, so one ascending pass is enough.
Handle AgSolution(Handle u, Handle v) {
  Handle g = AgGroupOf(u);
  EnsureAgGroup(g);
  CheckAgOperand(u, g);
  CheckAgOperand(v, g);
  int n = AgNrGens(g);
  SetCollectExponents(u);
  // Each generator adds at most one pair, so n pairs are enough room; CloseResult cuts off the
  // rest.
  Handle r = NewAgWord(g, n);
  OnePair one(g);
  uint32_t k = 0, kv = 0;
  for (int j = 0; j < n; j++) {
    int b = ExponentAt(v, kv, j);
    int a = AgInts(AgVal(g, AgCollectExponents))[j];
    // With relative order 3, b = 1 and a = 2 the difference -1 becomes 2. Collecting g_j^2 takes
    // the entry from 2 to 4, so to 1, and the power relation changes higher entries, which later
    // steps see.
    int c = int(Reduce(int64_t(b) - a, AgInts(AgVal(g, AgIndices))[j]));
    if (c != 0) {
      int16_t *p = AgPairsOf(r);
      p[2 * k] = int16_t(j);
      p[2 * k + 1] = int16_t(c);
      k++;
      Collect(AgVal(g, AgCollectExponents), 0, one.set(j, c));
    }
  }
  // The vector now holds v, and the next collection must start from zero.
  ClearCollectExponents(g);
  return CloseResult(r, g, k);
}

// Solves v * w * r = u * v for r, so r = (v w)^-1 u v. Two vectors are kept: collectExponents
// starts as w and takes up r, while the scratch vector starts as v and receives the finished
// entries of w * r one by one. Each power of r is chosen so that the scratch vector ends up equal
// to h, the collected right side.
Handle AgSolution2(Handle v, Handle w, Handle u) {
  Handle g = AgGroupOf(v);
  EnsureAgGroup(g);
  CheckAgOperand(u, g);
  CheckAgOperand(v, g);
  CheckAgOperand(w, g);
  int n = AgNrGens(g);
  SetCollectExponents(u);
  {
    Handle y = AgVal(g, AgScratch);
    std::memset(BagData(y), 0, 4 * size_t(n));
    int32_t *ye = AgInts(y);
    for (const int16_t *p = AgPairsOf(v); *p != -1; p += 2) ye[p[0]] = p[1];
    int32_t *x = AgInts(AgVal(g, AgCollectExponents));
    // A leading part shared by u and v stands at the far left of both sides of the equation, so it
    // cancels. Only the scratch copy of v loses it: the v collected next is the right-hand factor
    // and stays whole.
    for (int j = 0; j < n && x[j] == ye[j]; j++) x[j] = ye[j] = 0;
  }
  Collect(AgVal(g, AgCollectExponents), 0, v);
  Handle h = AgWordAgExp(AgVal(g, AgCollectExponents), g);
  // The vector is used a second time, now for w; the right side must already be saved in h.
  SetCollectExponents(w);
  Handle r = NewAgWord(g, n);
  OnePair one(g);
  uint32_t k = 0, kh = 0;
  for (int j = 0; j < n; j++) {
    int hj = ExponentAt(h, kh, j);
    int64_t p = AgInts(AgVal(g, AgIndices))[j];
    int32_t xj = AgInts(AgVal(g, AgCollectExponents))[j];
    int32_t yj = AgInts(AgVal(g, AgScratch))[j];
    // With p = 5, hj = 1, yj = 2 and xj = 1 the difference -2 gives l = 3. Entry j of w * r
    // becomes 4, and moving it over makes the scratch entry 2 + 4 = 6, so 1, which is hj.
    int l = int(Reduce(int64_t(hj) - yj - xj, p));
    if (l != 0) {
      int16_t *q = AgPairsOf(r);
      q[2 * k] = int16_t(j);
      q[2 * k + 1] = int16_t(l);
      k++;
      Collect(AgVal(g, AgCollectExponents), 0, one.set(j, l));
    }
    // Read again because the Collect above may have changed it. The move to the scratch vector is
    // needed even when l is 0, as w can have an exponent here of its own.
    xj = AgInts(AgVal(g, AgCollectExponents))[j];
    if (xj != 0) Collect(AgVal(g, AgScratch), 0, one.set(j, xj));
  }
  ClearCollectExponents(g);
  Handle y = AgVal(g, AgScratch);
  std::memset(BagData(y), 0, BagSize(y));
  return CloseResult(r, g, k);
}

// AgSolution finds quotients on the left, so here v^-1 is formed as a word first and then
// multiplied to u.
Handle AgQuo(Handle u, Handle v) {
  Handle i = AgPow(v, -1);
  return AgProd(u, i);
}

Handle AgLeftQuo(Handle u, Handle v) { return IsIdAg(u) ? v : AgSolution(u, v); }

Handle AgConj(Handle u, Handle v) {
  if (IsIdAg(u) || IsIdAg(v)) return u;
  // With w the identity the equation reads v * r = u * v, so r = v^-1 u v.
  return AgSolution2(v, Identity(AgGroupOf(v)), u);
}

Handle AgComm(Handle u, Handle v) {
  if (IsIdAg(u)) return u;
  if (IsIdAg(v)) return v;
  Handle g = AgGroupOf(u);
  // For two single generators the answer is in the commutator table, directly or as an inverse,
  // and no general solution is needed.
  if (AgLen(u) == 1 && AgLen(v) == 1 && AgPairsOf(u)[1] == 1 && AgPairsOf(v)[1] == 1) {
    EnsureAgGroup(g);
    CheckAgOperand(u, g);
    CheckAgOperand(v, g);
    int i = AgPairsOf(u)[0], j = AgPairsOf(v)[0];
    if (i == j) return Identity(g);
    Handle c = ListEntries(AgVal(g, AgCommutators))[i > j ? AgTri(j, i) : AgTri(i, j)];
    CheckAgOperand(c, g);
    // The table holds [g_j, g_i] for j > i. The opposite order is the inverse, because [a, b] =
    // [b, a]^-1.
    if (i > j) return c;
    return IsIdAg(c) ? Identity(g) : AgPow(c, -1);
  }
  // The equation v * u * r = u * v gives r = u^-1 v^-1 u v.
  return AgSolution2(v, u, u);
}

// ---- the table cells -------------------------------------------------------------

static Handle DifferentGroups() { return Error("AgWord op: agwords have different groups"); }

Handle EqAg(Handle u, Handle v) {
  // Agwords of different groups are unequal here, where the arithmetic cells report an error.
  if (BagSize(u) != BagSize(v) || AgGroupOf(u) != AgGroupOf(v)) return HdFalse;
  // The group handle takes the first 4 bytes and has been compared already, so the rest is the
  // pairs and the closing -1.
  return BoolHd(std::memcmp(AgPairsOf(u), AgPairsOf(v), BagSize(u) - 4) == 0);
}

Handle LtAg(Handle u, Handle v) {
  Handle gu = AgGroupOf(u), gv = AgGroupOf(v);
  if (gu != gv) {
    int nu = AgNrGensSafe(gu), nv = AgNrGensSafe(gv);
    // Across groups the one with fewer generators comes first; the handles decide a tie, so that
    // distinct groups still have an order.
    return BoolHd(nu < nv || (nu == nv && gu < gv));
  }
  if (IsIdAg(v)) return HdFalse;
  if (IsIdAg(u)) return HdTrue;
  const int16_t *a = AgPairsOf(u), *b = AgPairsOf(v);
  for (;; a += 2, b += 2) {
    // A word that is a proper beginning of the other is the smaller one; two words that end
    // together are equal, so the answer is false.
    if (a[0] == -1 || b[0] == -1) return BoolHd(a[0] == -1 && b[0] != -1);
    // The higher generator makes the smaller word: g_2 < g_0, since g_2 has exponent 0 at
    // generator 0. The order is thus that of the exponent vectors, compared from the first entry
    // on.
    if (a[0] != b[0]) return BoolHd(a[0] > b[0]);
    if (a[1] != b[1]) return BoolHd(a[1] < b[1]);
  }
}

Handle ProdAg(Handle u, Handle v) {
  if (AgGroupOf(u) != AgGroupOf(v)) return DifferentGroups();
  return AgRun([&] { return AgProd(u, v); });
}

Handle QuoAg(Handle u, Handle v) {
  if (AgGroupOf(u) != AgGroupOf(v)) return DifferentGroups();
  return AgRun([&] { return AgQuo(u, v); });
}

// For agwords u mod v is the left quotient u^-1 v.
Handle ModAg(Handle u, Handle v) {
  if (AgGroupOf(u) != AgGroupOf(v)) return DifferentGroups();
  return AgRun([&] { return AgLeftQuo(u, v); });
}

Handle PowAgI(Handle u, Handle n) {
  return AgRun([&] { return AgPow(u, HdToInt(n)); });
}

Handle PowAgAg(Handle u, Handle v) {
  if (AgGroupOf(u) != AgGroupOf(v)) return DifferentGroups();
  return AgRun([&] { return AgConj(u, v); });
}

Handle CommAg(Handle u, Handle v) {
  if (AgGroupOf(u) != AgGroupOf(v)) return DifferentGroups();
  return AgRun([&] { return AgComm(u, v); });
}

// ---- agword profiling --------------------------------------------------------------

int RepTimes;
// Both are indexed by AgProfOp. A time covers all the repetitions of a call, while the count goes
// up by one per evaluated operation.
int TimeAg[NrPrfOps], CallsAg[NrPrfOps];

namespace {

template <AgProfOp op, BinFunc f>
Handle Timed(Handle u, Handle v) {
  int t = SyTime();
  Handle r = 0;
  // The result of the last repetition is returned. With RepTimes 0 it would be the null handle, so
  // these wrappers may be installed only while RepTimes is positive.
  for (int i = 0; i < RepTimes; i++) r = f(u, v);
  TimeAg[op] += SyTime() - t;
  CallsAg[op]++;
  return r;
}

// The eight cells, their plain routines and their timing wrappers.
struct AgCell {
  BinFunc (*table)[NrOpTypes];
  int right;
  BinFunc plain, timed;
};
const AgCell AgCells[8] = {
    {TabEq, TAgWord, EqAg, Timed<PrfEqAg, EqAg>},
    {TabLt, TAgWord, LtAg, Timed<PrfLtAg, LtAg>},
    {TabProd, TAgWord, ProdAg, Timed<PrfProdAg, ProdAg>},
    {TabQuo, TAgWord, QuoAg, Timed<PrfQuoAg, QuoAg>},
    {TabMod, TAgWord, ModAg, Timed<PrfModAg, ModAg>},
    {TabPow, TInt, PowAgI, Timed<PrfPowAgI, PowAgI>},
    {TabPow, TAgWord, PowAgAg, Timed<PrfPowAgAg, PowAgAg>},
    {TabComm, TAgWord, CommAg, Timed<PrfCommAg, CommAg>},
};

void InstallCells(bool timed) {
  for (const AgCell &c : AgCells) InstBinOp(c.table, TAgWord, c.right, timed ? c.timed : c.plain);
}

}  // namespace

Handle FunAgProfile(Handle call) {
  if (NrArgs(call) > 1) return Error("usage: AgProfile( <int> ) or AgProfile()");
  if (NrArgs(call) == 1) {
    Handle n = EvalArg(call, 1);
    if (!IsSmallInt(n)) return Error("usage: AgProfile( [<int>] )");
    // The plain cells come back, and RepTimes = 0 makes a later AgProfile() report that there is
    // nothing to show.
    if (HdToInt(n) <= 0) {
      RepTimes = 0;
      InstallCells(false);
    } else {
      RepTimes = HdToInt(n);
      for (int i = 0; i < NrPrfOps; i++) TimeAg[i] = CallsAg[i] = 0;
      InstallCells(true);
    }
    return HdVoid;
  }
  if (RepTimes <= 0) {
    Pr("No ag-profiling information, start profiling");
    Pr(" with 'AgProfile( <int> )'\n");
    return HdVoid;
  }
  static const struct {
    AgProfOp op;
    const char *line;
  } rows[] = {
      {PrfProdAg, "ProdAg    %10d  %10d"}, {PrfQuoAg, "QuoAg     %10d  %10d"},
      {PrfPowAgI, "PowAgI    %10d  %10d"}, {PrfPowAgAg, "PowAgAg   %10d  %10d"},
      {PrfModAg, "ModAg     %10d  %10d"}, {PrfCommAg, "CommAg    %10d  %10d"},
      {PrfLtAg, "LtAg      %10d  %10d"}, {PrfEqAg, "EqAg      %10d  %10d"},
      {PrfSumAg, "SumAg     %10d  %10d"}, {PrfDiffAg, "DiffAg    %10d  %10d"},
  };
  Pr("function       calls        time   time/call\n");
  Pr("--------------------------------------------\n");
  for (const auto &r : rows) {
    int calls = CallsAg[r.op];
    if (calls <= 0) continue;
    // Brings the total down to a single run: 500 over 10 repetitions is shown as 50, and with 5
    // calls as 10 per call.
    int t = TimeAg[r.op] / RepTimes;
    Pr(r.line, calls, t);
    Pr("  %10d\n", t / calls);
  }
  Pr("--------------------------------------------\n");
  Pr("Evaluator functions repeated %d times.\n", RepTimes);
  return HdVoid;
}

// ---- collector profiling -----------------------------------------------------------

// Lengthens a permanent profile list in place to n entries, new ones 0.
static void ExtendProfileList(Handle l, int n) {
  int old = LenPlist(l);
  if (old >= n) return;
  GrowPlist(l, n);
  // New entries must be the integer 0, not the null handle, because they are read with HdToInt.
  for (int i = old + 1; i <= n; i++) PtrBag(l)[i] = INT_0;
}

static void ResetProfileList(Handle l, int n) {
  // The old entries are wiped before the length drops, so that no stale value stays in the bag
  // behind the end of the list.
  std::memset(PtrBag(l) + 1, 0, 4 * size_t(LenPlist(l)));
  SetLenPlist(l, 0);
  ExtendProfileList(l, n);
}

// Without an argument the table is printed; true starts afresh at point 1, and false stops but
// keeps the figures. A positive n saves the current point on the stack HdCPS and switches to n,
// and 0 goes back. After true, 5 and 0 the point is 1, then 5, then 1 again.
Handle FunCollectorProfile(Handle call) {
  const char *usage = "usage: CollectorProfile( ... )";
  if (NrArgs(call) > 1) return Error(usage);
  if (NrArgs(call) == 0) {
    Pr("pnt    calls        time  time/call\n");
    Pr("-----------------------------------\n");
    int len = LenPlist(HdCPL);
    for (int i = 1; i <= len && i <= LenPlist(HdCPC); i++) {
      int calls = HdToInt(PtrBag(HdCPC)[i]), t = HdToInt(PtrBag(HdCPL)[i]);
      if (calls <= 0) continue;
      Pr("%3d:  %6d  ", i, calls);
      Pr("%10d   %8d\n", t, t / calls);
    }
    Pr("\nProfile point %d, profiling %sactive\n", CPN, CPP ? "" : "in");
    return HdVoid;
  }
  Handle a = EvalArg(call, 1);
  if (a == HdTrue) {
    CPP = 1;
    CPN = 1;
    ResetProfileList(HdCPL, 1);
    ResetProfileList(HdCPC, 1);
    ResetProfileList(HdCPS, 0);
    return HdVoid;
  }
  if (a == HdFalse) {
    CPP = 0;
    return HdVoid;
  }
  if (!IsSmallInt(a)) return Error(usage);
  int n = HdToInt(a);
  if (n < 0) return Error("<n> must be nonnegative");
  if (n > 0) {
    // Both lists must reach n before CPN is set to it, so that the current point has an entry in
    // each.
    ExtendProfileList(HdCPL, n);
    ExtendProfileList(HdCPC, n);
    int s = LenPlist(HdCPS);
    GrowPlist(HdCPS, s + 1);
    PtrBag(HdCPS)[s + 1] = IntToHd(CPN);
    CPN = n;
    return HdVoid;
  }
  int s = LenPlist(HdCPS);
  if (s == 0) return Error("no collector point set");
  CPN = HdToInt(PtrBag(HdCPS)[s]);
  // The popped slot is cleared while it still belongs to the list.
  PtrBag(HdCPS)[s] = 0;
  SetLenPlist(HdCPS, s - 1);
  return HdVoid;
}

// ---- printers -------------------------------------------------------------------------

static void PrAgWord(Handle w) {
  if (IsIdAg(w)) {
    Pr("IdAgWord");
    return;
  }
  Handle g = AgGroupOf(w);
  uint32_t k = AgLen(w);
  for (uint32_t i = 0; i < k; i++) {
    int gen = AgPairsOf(w)[2 * i], e = AgPairsOf(w)[2 * i + 1];
    const char *name = AgGenNameOrNull(g, gen);
    if (name == nullptr) {
      Error("Corrupted group bag, collector = %d", AgCollectorShown(g));
      return;
    }
    Pr("%>%s", name);
    if (e != 1) Pr("^%d", e);
    // This closes the %> of each pair but the last, whose %< follows the loop.
    if (i + 1 < k) Pr("*%<");
  }
  Pr("%<");
}

static void PrAgExp(Handle v) {
  uint32_t n = BagSize(v) / 4;
  if (n == 0) {
    Pr("%>agexp( )%<");
    return;
  }
  Pr("%>agexp( %<");
  // The last entry is left to the line below, which prints no comma after it; n is at least 1
  // here.
  for (uint32_t i = 0; i + 1 < n; i++) Pr("%>%d, %<", AgInts(v)[i]);
  Pr("%>%d )%<", AgInts(v)[n - 1]);
}

static void PrAgList(Handle l) {
  uint32_t n = BagSize(l) / 2;
  if (n == 0) {
    Pr("%>aglist( )%<");
    return;
  }
  Pr("%>aglist( %<");
  // A comma stands inside a pair and a semicolon between pairs, as in aglist( 0, 2; 3, 1 ).
  for (uint32_t i = 0; i + 1 < n; i++) Pr(i % 2 == 0 ? "%>%d, %<" : "%>%d; %<", AgShorts(l)[i]);
  Pr("%>%d )%<", AgShorts(l)[n - 1]);
}

// The sign and the name together, as "+a".
static void PrAgen(Handle x) { Pr("%s", BagData(x) + 4); }

// An agword is a constant and evaluates to itself.
static Handle EvAg(Handle w) { return w; }

// ---- start-up -------------------------------------------------------------------------

void InitAg() {
  InitAgFallback();
  InstEvFunc(TAgWord, EvAg);
  InstallCells(false);
  InstPrFunc(TAgWord, PrAgWord);
  InstPrFunc(TAgExp, PrAgExp);
  InstPrFunc(TAgList, PrAgList);
  InstPrFunc(TAgen, PrAgen);
  InitAgDump();

  HdRnAvec = FindRecname("avec");
  HdRnGenerators = FindRecname("generators");
  HdRnIdentity = FindRecname("identity");
  HdRnWords = FindRecname("words");
  HdRnPowers = FindRecname("powers");
  HdRnIndices = FindRecname("indices");
  HdRnCommutators = FindRecname("commutators");
  HdRnCollector = FindRecname("collector");
  HdRnNumberGenerators = FindRecname("numberGenerators");
  HdRnSaveExponents = FindRecname("saveExponents");
  HdRnCollectExponents = FindRecname("collectExponents");
  HdRnUnused = FindRecname("unused");
  HdRnStacks = FindRecname("stacks");
  HdRnCentralWeights = FindRecname("centralWeights");
  HdRnConjugates = FindRecname("conjugates");
  HdRnTriples = FindRecname("triples");
  HdRnQuadruples = FindRecname("quadruples");
  HdRnCentralSeries = FindRecname("centralSeries");
  HdRnTupleBound = FindRecname("tupleBound");

  InstAgWordFuncs();
  InstIntFunc("AgFpGroup", FunAgFpGroup);
  InstAgGroupFuncs();
  InstIntFunc("AgProfile", FunAgProfile);
  InstIntFunc("CollectorProfile", FunCollectorProfile);

  HdCPL = NewPlist(0);
  HdCPC = NewPlist(0);
  HdCPS = NewPlist(0);
  // Made once with no group; OnePair puts the group in for the time of a solver run.
  HdAgOne = NewAgWord(0, 1);

  InstIntFunc("SetCollectorAgWord", FunSetCollectorAgWord);
}
