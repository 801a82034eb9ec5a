// Ranges: lists of small integers in arithmetic progression, held as three
// immediate words (length, first element, increment).  Any change a range
// cannot hold turns it into a plain list in place; IsRange goes the other way.
#include "lists/range.h"

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"

// Computes list entries from the header words on demand instead of storing them, and serves the
// generic list operations through the TRange column that InitRange fills. Reading and searching
// are mostly arithmetic, while assignments first run PlainRange and continue with the plain list
// code on the same bag. New ranges come from EvMakeRange, ElmsRange and IsRange, which all keep at
// least two entries and a nonzero increment that fits a small integer. PosRange relies on this
// when it divides by the increment, and LtRange when it lets the increment decide.
static inline int RangeLen(Handle r) { return HdToInt(PtrBag(r)[0]); }
static inline int RangeFirst(Handle r) { return HdToInt(PtrBag(r)[1]); }
static inline int RangeInc(Handle r) { return HdToInt(PtrBag(r)[2]); }
static inline int RangeEntry(Handle r, int k) { return RangeFirst(r) + (k - 1) * RangeInc(r); }

static Handle NewRange(int len, int first, int inc) {
  Handle r = NewBag(TRange, 12);
  Handle *w = PtrBag(r);
  w[0] = IntToHd(len);
  w[1] = IntToHd(first);
  w[2] = IntToHd(inc);
  return r;
}

static int LenRange(Handle r) { return RangeLen(r); }

static Handle ElmRange(Handle r, int k) {
  if (k > RangeLen(r)) return Error("List Element: <list>[%d] must have a value", k);
  return IntToHd(RangeEntry(r, k));
}

// No bounds check: the caller must keep k within 1..length, otherwise the formula yields a number
// that is not in the range.
static Handle ElmfRange(Handle r, int k) { return IntToHd(RangeEntry(r, k)); }

static Handle ElmsRange(Handle r, Handle poss) {
  int n = RangeLen(r);
  if (BagType(poss) == TRange) {
    int f = RangeFirst(poss), s = RangeInc(poss), m = RangeLen(poss);
    // Positions in a range run steadily up or down, so checking the first and the last against n
    // covers those between.
    int last = f + s * (m - 1);
    if (f > n) return Error("List Elements: <list>[%d] must have a value", f);
    if (last > n) return Error("List Elements: <list>[%d] must have a value", last);
    int64_t inc = int64_t(s) * RangeInc(r);
    // For the range 10, 13, 16, 19 and positions 1, 3, inc is 2 * 3 = 6 and the first entry is 10,
    // giving 10, 16 without a plain list.
    if (FitsSmallInt(inc)) return NewRange(m, RangeEntry(r, f), int(inc));
    // The increment of the sublist is too large for a range: a plain list.
    Handle res = NewPlist(m);
    for (int k = 1; k <= m; k++) PtrBag(res)[k] = IntToHd(RangeEntry(r, f + (k - 1) * s));
    return res;
  }
  int m = LEN_LIST(poss);
  Handle res = NewPlist(m);
  for (int k = 1; k <= m; k++) {
    int p = HdToInt(ELMF_LIST(poss, k));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    PtrBag(res)[k] = IntToHd(RangeEntry(r, p));
  }
  return res;
}

// Rewrites the same bag, so every handle to the range sees the plain list. The three words are
// read beforehand because the entries overwrite them: (3, 2, 3) becomes (3, 2, 5, 8).
static void PlainRange(Handle r) {
  int n = RangeLen(r), first = RangeFirst(r), inc = RangeInc(r);
  Retype(r, TList);
  Resize(r, uint32_t(n + 1) * 4);
  // Fetched only after Resize, which may move the bag's words.
  Handle *w = PtrBag(r);
  w[0] = IntToHd(n);
  for (int k = 1; k <= n; k++) w[k] = IntToHd(first + (k - 1) * inc);
}

static Handle AssRange(Handle r, int i, Handle v) {
  PlainRange(r);
  return AssPlist(r, i, v);
}

static Handle AsssRange(Handle r, Handle poss, Handle vals) {
  // If poss or vals is r itself, it has become plain here too, and AsssPlist then recognises the
  // same handle and reads from a copy.
  PlainRange(r);
  return TabAsssList[TList](r, poss, vals);
}

// Searches from position start + 1 on and answers 0 when nothing matches.
static int PosRange(Handle r, Handle v, int start) {
  int n = RangeLen(r);
  if (start >= n) return 0;
  int first = RangeFirst(r), inc = RangeInc(r);
  if (IsSmallInt(v)) {
    int64_t x = HdToInt(v);
    int64_t from = int64_t(first) + int64_t(start) * inc;
    int64_t last = int64_t(first) + int64_t(n - 1) * inc;
    // The bounds swap for a falling range. The lower position limit is built into from: in 2, 5,
    // 8, 11 with start 3, from is 11, so 8 is not found again.
    bool inside = inc > 0 ? (from <= x && x <= last) : (last <= x && x <= from);
    if (!inside || (x - first) % inc != 0) return 0;
    // For 8 in 2, 5, 8, 11 this is (8 - 2) / 3 + 1 = 3.
    return int((x - first) / inc + 1);
  }
  // A record may define its own equality with integers, so each entry has to be compared through
  // EQ.
  if (BagType(v) == TRec) {
    for (int k = start + 1;; k++) {
      // The record's comparison may change the range (turn it into a plain
      // list): go on through its table.
      if (BagType(r) != TRange) return POS_LIST(r, v, k - 1);
      if (k > RangeLen(r)) return 0;
      if (EQ(IntToHd(RangeEntry(r, k)), v) == HdTrue) return k;
    }
  }
  return 0;
}

static int IsDenseRange(Handle) { return 1; }
// The entries rise or fall steadily, so if both ends are positive, all are.
static int IsPossRange(Handle r) { return RangeFirst(r) >= 1 && RangeEntry(r, RangeLen(r)) >= 1; }

// Gives the entry-by-entry order without a loop: with equal first entries the increment decides at
// the second entry, and with equal increments the shorter range is a prefix of the longer.
static Handle LtRange(Handle l, Handle r) {
  if (RangeFirst(l) != RangeFirst(r)) return BoolHd(RangeFirst(l) < RangeFirst(r));
  if (RangeInc(l) != RangeInc(r)) return BoolHd(RangeInc(l) < RangeInc(r));
  return BoolHd(RangeLen(l) < RangeLen(r));
}

// Besides answering, this converts a matching list of three or more entries in place. Shorter
// lists answer 1 but keep their representation, so a result of 1 does not mean that the bag has
// type TRange.
int IsRange(Handle obj) {
  if (obj == 0) return 0;
  if (BagType(obj) == TRange) return 1;
  if (!IS_LIST(obj)) return 0;
  int n = LEN_LIST(obj);
  if (n == 0) return 1;
  Handle e1 = ELMF_LIST(obj, 1);
  if (n == 1) return e1 != 0 && IsSmallInt(e1);
  Handle e2 = ELMF_LIST(obj, 2);
  if (e1 == 0 || e2 == 0 || !IsSmallInt(e1) || !IsSmallInt(e2) || e1 == e2) return 0;
  // Two different small integers are a range whatever their distance; from
  // three entries on, the step fits a small integer whenever every entry does.
  int64_t first = HdToInt(e1), step = int64_t(HdToInt(e2)) - first;
  for (int k = 3; k <= n; k++) {
    int64_t want = first + (k - 1) * step;
    // Small integers are immediate, so comparing handles is enough; a hole or any other object
    // differs and ends the test.
    if (!FitsSmallInt(want) || ELMF_LIST(obj, k) != IntToHd(int32_t(want))) return 0;
  }
  // A two-entry list stays as it is, since its step may not fit a small integer: -200000000 and
  // 200000000 are 400000000 apart.
  if (n == 2) return 1;
  Retype(obj, TRange);
  Resize(obj, 12);
  Handle *w = PtrBag(obj);
  w[0] = IntToHd(n);
  w[1] = IntToHd(int32_t(first));
  w[2] = IntToHd(int32_t(step));
  return 1;
}

static Handle EvMakeRange(Handle lit) {
  // Two words hold low and high, three hold low, second and high; high is therefore the last word
  // in both forms.
  int words = int(BagSize(lit) / 4);
  Handle low = EVAL(PtrBag(lit)[0]);
  if (!IsSmallInt(low)) return Error("Range: <low> must be an integer");
  int64_t inc = 1;
  if (words == 3) {
    Handle second = EVAL(PtrBag(lit)[1]);
    if (!IsSmallInt(second)) return Error("Range: <second> must be an integer");
    if (second == low) return Error("Range: <second> must not be equal to <low>");
    inc = int64_t(HdToInt(second)) - HdToInt(low);
  }
  Handle high = EVAL(PtrBag(lit)[words - 1]);
  if (!IsSmallInt(high)) return Error("Range: <high> must be an integer");
  int64_t lo = HdToInt(low), hi = HdToInt(high);
  // Checked before the empty case, so a literal running the wrong way must still divide evenly:
  // [5, 3 .. 9] is empty, but [5, 3 .. 8] is an error.
  if ((hi - lo) % inc != 0) return Error("Range: <high>-<low> must be divisible by <inc>");
  if ((inc > 0 && hi < lo) || (inc < 0 && hi > lo)) return NewPlist(0);
  // A range needs two entries, so a single one becomes a plain list.
  if (hi == lo) {
    Handle l = NewPlist(1);
    PtrBag(l)[1] = low;
    return l;
  }
  // [1, 4 .. 10] has increment 3 and length 9 / 3 + 1 = 4.
  int64_t len = (hi - lo) / inc + 1;
  // The length is stored as an immediate too, and can be too large although both ends fit, as in
  // [-200000000 .. 200000000].
  if (!FitsSmallInt(len)) return Error("Range: <length> must be less than 2^28");
  if (!FitsSmallInt(inc)) {
    // An increment this large leaves at most three entries: a plain list.
    Handle l = NewPlist(int(len));
    for (int k = 0; k < len; k++) PtrBag(l)[k + 1] = IntToHd(int32_t(lo + k * inc));
    return l;
  }
  return NewRange(int(len), int(lo), int(inc));
}

static void PrRange(Handle r) {
  Pr("%2>[ %2>%d", RangeFirst(r));
  // The second entry is printed only when the step is not 1, the step EvMakeRange assumes without
  // it.
  if (RangeInc(r) != 1) Pr("%<,%< %2>%d", RangeEntry(r, 2));
  Pr("%2< .. %2>%d%4< ]", RangeEntry(r, RangeLen(r)));
}

static void PrMakeRange(Handle lit) {
  int words = int(BagSize(lit) / 4);
  Pr("%2>[ %2>");
  Print(PtrBag(lit)[0]);
  if (words == 3) {
    Pr("%<,%< %2>");
    Print(PtrBag(lit)[1]);
  }
  Pr("%2< .. %2>");
  Print(PtrBag(lit)[words - 1]);
  Pr(" %4<]");
}

static Handle FunIsRange(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsRange( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsRange: function must return a value");
  // The argument itself may change representation here, though its entries stay the same.
  return BoolHd(IsRange(v));
}

// Operations dispatch on the bag's current type, so once PlainRange has retyped a bag, later calls
// use the TList column instead of these entries.
void InitRange() {
  TabIsList[TRange] = 1;
  TabLenList[TRange] = LenRange;
  TabElmList[TRange] = ElmRange;
  // One function serves all three unchecked accesses, because entries are immediates and a later
  // fetch cannot overwrite an earlier one.
  TabElmfList[TRange] = ElmfRange;
  TabElmlList[TRange] = ElmfRange;
  TabElmrList[TRange] = ElmfRange;
  TabElmsList[TRange] = ElmsRange;
  TabAssList[TRange] = AssRange;
  TabAsssList[TRange] = AsssRange;
  TabPosList[TRange] = PosRange;
  TabPlainList[TRange] = PlainRange;
  TabIsDenseList[TRange] = IsDenseRange;
  TabIsPossList[TRange] = IsPossRange;
  EvTab[TRange] = EvList;
  PrTab[TRange] = PrRange;
  TabLt[TRange][TRange] = LtRange;
  EvTab[TMakeRange] = EvMakeRange;
  PrTab[TMakeRange] = PrMakeRange;
  InstIntFunc("IsRange", FunIsRange);
}
