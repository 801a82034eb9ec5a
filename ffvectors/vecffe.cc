// Finite-field vectors: the list column of TVecFFE, the recognisers with the
// common-field rule, unpacking, printing, characteristic and degree, and the
// built-ins CharFFE, DegreeFFE, LogVecFFE, IntVecFFE, MakeVecFFE and
// NumberVecFFE.  The arithmetic is in vecffe_arith.cc.
//
// The layouts are described in ffvectors/vecffe.h.  A finite-field vector is
// an ordinary list whose representation changes in place: a plain list or
// set of elements is packed when the recogniser looks at it, and it falls
// back to a plain list of element bags when an assignment does not fit, on
// any multiple assignment and on TabPlainList.  Packing writes the 16-bit
// values over the handles they come from, going upwards, so every handle is
// read before its space is overwritten; nothing allocates meanwhile.
#include "ffvectors/vecffe.h"

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/integer_digits.h"

Handle HdVecFFEL, HdVecFFER;
Handle (*TabIntVecFFE[NrOpTypes])(Handle vec, int pos);

Handle NewVecFFE(Handle fld, int n) {
  Handle v = NewBag(TVecFFE, 4 + 2 * uint32_t(n));
  SetFldVecFFE(v, fld);
  return v;
}

// ---- characteristic, degree, the common field -----------------------------------

int MaxDegreeFF(uint32_t p) {
  if (p == 2) return 16;
  if (p < 5) return 10;
  if (p < 7) return 6;
  if (p < 11) return 5;
  if (p < 17) return 4;
  if (p < 41) return 3;
  if (p < 257) return 2;
  return 1;
}

uint32_t PowerFF(uint32_t p, int d) {
  uint32_t r = 1;
  while (d-- > 0) r *= p;
  return r;
}

int CharVecFFE(Handle v) { return int(CharFF(SizeFF(FldVecFFE(v)))); }

int CharMatFFE(Handle m) { return CharVecFFE(PtrBag(m)[1]); }

int DegreeVecFFE(Handle v) {
  uint32_t q = SizeFF(FldVecFFE(v)), p = CharFF(q);
  int full = FullDegreeFF(q, p);
  int n = LenVecFFE(v), d = 1;
  const uint16_t *x = ValsVecFFE(v);
  for (int i = 0; i < n && d != full; ++i)
    if (x[i] != 0) d = LcmFF(d, DegreeFFV(q, p, x[i]));
  return d;
}

int DegreeMatFFE(Handle m) {
  int n = HdToInt(PtrBag(m)[0]), d = 1;
  for (int i = 1; i <= n; ++i) d = LcmFF(d, DegreeVecFFE(PtrBag(m)[i]));
  return d;
}

// ---- recognisers --------------------------------------------------------------------

static inline bool IsElement(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TFFE; }
static inline bool IsVecFFEBag(Handle h) {
  return h != 0 && !IsSmallInt(h) && HR(h)->type == TVecFFE;
}

// Packs the plain list or set h of n elements in place into a vector over
// fld, re-encoding every value from its own element's field.
static void Pack(Handle h, int n, Handle fld) {
  uint32_t Q = SizeFF(fld);
  char *data = BagData(h);
  for (int i = 1; i <= n; ++i) {
    Handle e;
    std::memcpy(&e, data + 4 * i, 4);
    uint32_t v = ValFFE(e);
    Handle f = FldFFE(e);
    if (f != fld) v = LiftFFV(v, SizeFF(f), Q);
    uint16_t w = uint16_t(v);
    std::memcpy(data + 4 + 2 * (i - 1), &w, 2);
  }
  PtrBag(h)[0] = fld;
  Retype(h, TVecFFE);
  Resize(h, 4 + 2 * uint32_t(n));
}

int IsXTypeVecFFE(Handle h) {
  if (IsSmallInt(h)) return 0;
  int t = HR(h)->type;
  if (t == TVecFFE) return 1;
  if (t != TList && t != TSet) return 0;
  int n = HdToInt(PtrBag(h)[0]);
  if (n == 0 || !IsElement(PtrBag(h)[1])) return 0;
  Handle first = PtrBag(h)[1];
  Handle fld = FldFFE(first);
  int i = 2;
  while (i <= n && IsElement(PtrBag(h)[i]) && FldFFE(PtrBag(h)[i]) == fld) ++i;
  if (i <= n) {
    // Elements of several fields: the smallest field holding all of them.
    uint32_t c = uint32_t(CharFFE(first));
    int maxd = MaxDegreeFF(c), d = 1;
    for (int k = 1; k <= n; ++k) {
      Handle e = PtrBag(h)[k];
      if (!IsElement(e) || SizeFF(FldFFE(e)) % c != 0) return 0;
      d = LcmFF(d, DegreeFFE(e));
      if (d > maxd) return 0;
    }
    uint32_t Q = PowerFF(c, d);
    if (!ContainsFF(SizeFF(fld), Q)) fld = FldFFE(RootFiniteField(Q));
  }
  Pack(h, n, fld);
  return 1;
}

// Re-encodes the vector v in place into the field fld, which holds its entries.
static void Reencode(Handle v, Handle fld) {
  uint32_t q = SizeFF(FldVecFFE(v)), Q = SizeFF(fld);
  int n = LenVecFFE(v);
  uint16_t *x = ValsVecFFE(v);
  for (int i = 0; i < n; ++i) x[i] = uint16_t(LiftFFV(x[i], q, Q));
  SetFldVecFFE(v, fld);
}

int IsXTypeMatFFE(Handle h) {
  if (IsSmallInt(h)) return 0;
  int t = HR(h)->type;
  if (t != TList && t != TSet) return 0;
  int n = HdToInt(PtrBag(h)[0]);
  if (n == 0 || PtrBag(h)[1] == 0 || !IsXTypeVecFFE(PtrBag(h)[1])) return 0;
  Handle row1 = PtrBag(h)[1];
  int len = LenVecFFE(row1);
  Handle fld = FldVecFFE(row1);
  int i = 2;
  for (; i <= n; ++i) {
    Handle row = PtrBag(h)[i];
    if (!IsVecFFEBag(row) || LenVecFFE(row) != len || FldVecFFE(row) != fld) break;
  }
  if (i > n) return 1;
  uint32_t c = uint32_t(CharVecFFE(row1));
  int maxd = MaxDegreeFF(c), d = 1;
  for (int k = 1; k <= n; ++k) {
    // Packing a row may build a field: the rows are read afresh.
    Handle row = PtrBag(h)[k];
    if (row == 0 || !IsXTypeVecFFE(row) || LenVecFFE(row) != len ||
        SizeFF(FldVecFFE(row)) % c != 0)
      return 0;
    d = LcmFF(d, DegreeVecFFE(row));
    if (d > maxd) return 0;
  }
  uint32_t Q = PowerFF(c, d);
  fld = FldVecFFE(PtrBag(h)[1]);
  if (!ContainsFF(SizeFF(fld), Q)) fld = FldFFE(RootFiniteField(Q));
  for (int k = 1; k <= n; ++k) {
    Handle row = PtrBag(h)[k];
    if (FldVecFFE(row) != fld) Reencode(row, fld);
  }
  return 1;
}

// ---- the list column -------------------------------------------------------------------

// A vector of n new element bags in place of the packed values.
static void PlainVecFFE(Handle v) {
  int n = LenVecFFE(v);
  Handle elms = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle e = NewFFE(FldVecFFE(v), ValVecFFE(v, i));
    PtrBag(elms)[i] = e;
  }
  Resize(v, 4 + 4 * uint32_t(n));
  Retype(v, TList);
  PtrBag(v)[0] = IntToHd(n);
  std::memcpy(PtrBag(v) + 1, PtrBag(elms) + 1, 4 * size_t(n));
}

static int LenVecFFEEntry(Handle v) { return LenVecFFE(v); }

static Handle ElmVecFFE(Handle v, int pos) {
  if (pos > LenVecFFE(v)) return Error("List Element: <list>[%d] must have a value", pos);
  return NewFFE(FldVecFFE(v), ValVecFFE(v, pos));
}

static Handle ElmfVecFFE(Handle v, int pos) { return NewFFE(FldVecFFE(v), ValVecFFE(v, pos)); }

static inline Handle IntoScratch(Handle e, Handle v, int pos) {
  PtrBag(e)[0] = FldVecFFE(v);
  uint16_t w = uint16_t(ValVecFFE(v, pos));
  std::memcpy(BagData(e) + 4, &w, 2);
  return e;
}

static Handle ElmlVecFFE(Handle v, int pos) { return IntoScratch(HdVecFFEL, v, pos); }
static Handle ElmrVecFFE(Handle v, int pos) { return IntoScratch(HdVecFFER, v, pos); }

static Handle ElmsVecFFE(Handle v, Handle poss) {
  int n = LenVecFFE(v);
  if (BagType(poss) == TRange) {
    auto [m, f, s, beyond] = RangePositionsOf(poss, n);
    if (beyond != 0) return Error("List Elements: <list>[%d] must have a value", beyond);
    Handle res = NewVecFFE(FldVecFFE(v), m);
    const uint16_t *src = ValsVecFFE(v);
    uint16_t *dst = ValsVecFFE(res);
    for (int i = 0, p = f; i < m; ++i, p += s) dst[i] = src[p - 1];
    return res;
  }
  int m = LEN_LIST(poss);
  Handle res = NewVecFFE(FldVecFFE(v), m);
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(ELMF_LIST(poss, i));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    SetValVecFFE(res, i, ValVecFFE(v, p));
  }
  return res;
}

// An element of the vector's own field stays packed within the length and
// one position beyond it; anything else unpacks the vector first.
static Handle AssVecFFE(Handle v, int pos, Handle val) {
  int n = LenVecFFE(v);
  if (IsElement(val) && FldFFE(val) == FldVecFFE(v)) {
    if (pos <= n) {
      SetValVecFFE(v, pos, ValFFE(val));
      return val;
    }
    if (pos == n + 1) {
      ResizeVecFFE(v, pos);
      SetValVecFFE(v, pos, ValFFE(val));
      return val;
    }
  }
  PlainVecFFE(v);
  return AssPlist(v, pos, val);
}

static Handle AsssVecFFE(Handle v, Handle poss, Handle vals) {
  PlainVecFFE(v);
  return TabAsssList[TList](v, poss, vals);
}

static int PosVecFFE(Handle v, Handle val, int start) {
  for (int i = start + 1;; ++i) {
    // The comparison of a record may have changed the vector.
    if (HR(v)->type != TVecFFE) return POS_LIST(v, val, i - 1);
    if (i > LenVecFFE(v)) return 0;
    Handle e = ElmlVecFFE(v, i);
    if (e == val || EQ(e, val) == HdTrue) return i;
  }
}

static int IsDenseVecFFE(Handle) { return 1; }

static int IsPossVecFFE(Handle v) { return LenVecFFE(v) == 0; }

// The position of the first nonzero entry, the length + 1 when there is none.
static Handle DepthVecFFE(Handle v) {
  int n = LenVecFFE(v);
  const uint16_t *x = ValsVecFFE(v);
  int i = 0;
  while (i < n && x[i] == 0) ++i;
  return IntToHd(i + 1);
}

// [ Z(2)^0, 0*Z(2) ]: every entry as an element of its smallest field.
static void PrVecFFE(Handle v) {
  Pr("%2>[ %2>");
  for (int i = 1; i <= LenVecFFE(v); ++i) {
    if (i > 1) Pr("%2<, %2>");
    PrFF(FldVecFFE(v), ValVecFFE(v, i));
  }
  Pr(" %4<]");
}

// ---- the integers of the prime field ----------------------------------------------------

static Handle CantIntVecFFE(Handle, int) {
  return Error("IntVecFFE: <list> must be a finite field vector");
}

static Handle IntVecFFE(Handle v, int pos) {
  Handle tab = ConvTabIntFFE(int(SizeFF(FldVecFFE(v))));
  if (pos != 0) {
    Handle k = PtrBag(tab)[ValVecFFE(v, pos) + 1];
    if (k == 0) return Error("IntVecFFE: <z> must lie in the prime field");
    return k;
  }
  int n = LenVecFFE(v);
  Handle res = NewPlist(n);
  for (int i = n; i >= 1; --i) {
    Handle k = PtrBag(tab)[ValVecFFE(v, i) + 1];
    if (k == 0) return Error("IntVecFFE: <z> must lie in the prime field");
    PtrBag(res)[i] = k;
  }
  return res;
}

// ---- built-ins ------------------------------------------------------------------------------

static Handle FunCharFFE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: CharFFE( <z> )");
  Handle z = EvalArg(call, 1);
  if (IsElement(z)) return IntToHd(CharFFE(z));
  if (IsXTypeVecFFE(z)) return IntToHd(CharVecFFE(z));
  if (IsXTypeMatFFE(z)) return IntToHd(CharMatFFE(z));
  return Error("CharFFE: <z> must be a finite field element, vector, or matrix");
}

static Handle FunDegreeFFE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: DegreeFFE( <z> )");
  Handle z = EvalArg(call, 1);
  if (IsElement(z)) return IntToHd(DegreeFFE(z));
  if (IsXTypeVecFFE(z)) return IntToHd(DegreeVecFFE(z));
  if (IsXTypeMatFFE(z)) return IntToHd(DegreeMatFFE(z));
  return Error("DegreeFFE: <z> must be a finite field element, vector, or matrix");
}

static Handle FunLogVecFFE(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: LogVecFFE( <vector>, <position> )");
  Handle v = EvalArg(call, 1);
  Handle pos = EvalArg(call, 2);
  if (!IsVector(v) || BagType(v) != TVecFFE || !IsSmallInt(pos))
    return Error("usage: LogVecFFE( <vector>, <position> )");
  int p = HdToInt(pos);
  if (p < 1 || p > LenVecFFE(v)) return Error("LogVecFFE: <position> argument is out of range");
  uint32_t x = ValVecFFE(v, p);
  return x == 0 ? HdFalse : IntToHd(int32_t(x) - 1);
}

static Handle FunIntVecFFE(Handle call) {
  int nargs = NrArgs(call);
  if (nargs != 1 && nargs != 2) return Error("usage: IntVecFFE( <vec>, <pos> )");
  Handle vec = EvalArg(call, 1);
  Handle pos = nargs == 2 ? EvalArg(call, 2) : 0;
  int t = BagType(vec);
  if (t < TList || t > TRange) return Error("IntVecFFE: <list> must be a finite field vector");
  int p = 0;
  if (nargs == 2) {
    if (!IsSmallInt(pos)) return Error("<pos> must be an integer");
    p = HdToInt(pos);
    if (p < 1) return Error("List Element: <pos> must be a positive integer");
    if (p > LEN_LIST(vec)) return Error("List Element: <list>[%d] must have a value", p);
  }
  return TabIntVecFFE[XType(vec)](vec, p);
}

static Handle FunMakeVecFFE(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: MakeVecFFE( <list>, <ffe> )");
  Handle list = EvalArg(call, 1);
  if (TabIsList[ListCol(list)] != 0 && LEN_LIST(list) == 0) return HdVoid;
  if (XType(list) != TVector) return Error("MakeVecFFE: <list> must be a list of integers");
  Handle ffe = EvalArg(call, 2);
  if (!IsElement(ffe)) return Error("MakeVecFFE: <ffe> must be finite field element");
  // Evaluating the element may have run code that changed the list.
  if (BagType(list) != TVector) return Error("MakeVecFFE: <list> must be a list of integers");
  int n = HdToInt(PtrBag(list)[0]);
  for (int i = 1; i <= n; ++i)
    if (!IsSmallInt(PtrBag(list)[i])) return Error("MakeVecFFE: <list> must be a list of integers");
  Handle fld = FldFFE(ffe);
  uint32_t z = ValFFE(ffe), q1 = SizeFF(fld) - 1;
  char *data = BagData(list);
  for (int i = 1; i <= n; ++i) {
    Handle e;
    std::memcpy(&e, data + 4 * i, 4);
    uint16_t w = uint16_t(ProdFFV(IntFFV(HdToInt(e), fld), z, q1));
    std::memcpy(data + 4 + 2 * (i - 1), &w, 2);
  }
  PtrBag(list)[0] = fld;
  Retype(list, TVecFFE);
  Resize(list, 4 + 2 * uint32_t(n));
  return HdVoid;
}

// A small integer entry of a plain list or vector, or 0.
static inline Handle SmallEntry(Handle l, int i) {
  if (i > HdToInt(PtrBag(l)[0])) return 0;
  Handle x = PtrBag(l)[i];
  return IsSmallInt(x) ? x : 0;
}

// 1 + the sum of powers[i] * integers[v_i] over the nonzero values v_i, exact.
static Handle FunNumberVecFFE(Handle call) {
  const char *usage = "usage: NumberVecFFE(<vector>,<powers>,<integers>)";
  if (NrArgs(call) != 3) return Error(usage);
  Handle v = EvalArg(call, 1);
  Handle powers = EvalArg(call, 2);
  Handle ints = EvalArg(call, 3);
  auto plainOrVector = [](Handle h) { return BagType(h) == TList || BagType(h) == TVector; };
  if (!IsVector(v) || BagType(v) != TVecFFE || !plainOrVector(powers) || !plainOrVector(ints))
    return Error(usage);
  int np = HdToInt(PtrBag(powers)[0]);
  if (LenVecFFE(v) < np) return Error("NumberVecFFE: <vector> is shorter than <powers>");
  if (uint32_t(HdToInt(PtrBag(ints)[0])) != SizeFF(FldVecFFE(v)) - 1)
    return Error("NumberVecFFE: <integers> has bad length");
  __int128 sum = 1;
  for (int i = 1; i <= np; ++i) {
    uint32_t x = ValVecFFE(v, i);
    if (x == 0) continue;
    Handle a = SmallEntry(powers, i), b = SmallEntry(ints, int(x));
    if (a == 0 || b == 0) return Error(usage);
    sum += __int128(int64_t(HdToInt(a)) * HdToInt(b));
  }
  if (FitsSmallInt(int64_t(sum)) && sum == __int128(int64_t(sum))) return IntToHd(int32_t(sum));
  unsigned __int128 mag = sum < 0 ? (unsigned __int128)(-sum) : (unsigned __int128)sum;
  zint::Limb limbs[2] = {zint::Limb(mag), zint::Limb(mag >> 64)};
  return zint::IntFromLimbs(limbs, limbs[1] != 0 ? 2 : 1, sum < 0);
}

// ---- start-up ---------------------------------------------------------------------------------

void InitVecFFE() {
  TabIsList[TVecFFE] = 2;
  TabLenList[TVecFFE] = LenVecFFEEntry;
  TabElmList[TVecFFE] = ElmVecFFE;
  TabElmfList[TVecFFE] = ElmfVecFFE;
  TabElmlList[TVecFFE] = ElmlVecFFE;
  TabElmrList[TVecFFE] = ElmrVecFFE;
  TabElmsList[TVecFFE] = ElmsVecFFE;
  TabAssList[TVecFFE] = AssVecFFE;
  TabAsssList[TVecFFE] = AsssVecFFE;
  TabPosList[TVecFFE] = PosVecFFE;
  TabPlainList[TVecFFE] = PlainVecFFE;
  TabIsDenseList[TVecFFE] = IsDenseVecFFE;
  TabIsPossList[TVecFFE] = IsPossVecFFE;
  TabIsXTypeList[TVecFFE] = IsXTypeVecFFE;
  TabIsList[TMatFFE] = 3;
  TabIsXTypeList[TMatFFE] = IsXTypeMatFFE;
  TabDepthVector[TVecFFE] = DepthVecFFE;

  InstEvFunc(TVecFFE, EvList);
  InstPrFunc(TVecFFE, PrVecFFE);
  TabEq[TVecFFE][TVecFFE] = EqList;
  TabLt[TVecFFE][TVecFFE] = LtList;
  for (int t = 0; t < NrOpTypes; ++t) TabIntVecFFE[t] = CantIntVecFFE;
  TabIntVecFFE[TVecFFE] = IntVecFFE;

  Handle two = FldFFE(RootFiniteField(2));
  HdVecFFEL = NewFFE(two, 0);
  HdVecFFER = NewFFE(two, 0);

  InstVecFFEArith();

  InstIntFunc("CharFFE", FunCharFFE);
  InstIntFunc("DegreeFFE", FunDegreeFFE);
  InstIntFunc("LogVecFFE", FunLogVecFFE);
  InstIntFunc("IntVecFFE", FunIntVecFFE);
  InstIntFunc("MakeVecFFE", FunMakeVecFFE);
  InstIntFunc("NumberVecFFE", FunNumberVecFFE);
}
