// Polynomial arithmetic on coefficient lists: the eleven dispatch tables with
// their defaults, the generic routines, which work on any coefficient ring
// through the operation tables, and the built-ins.  The layout of a
// coefficient list is described in ffvectors/polynom.h.
//
// The generic routines read lengths and coefficients through the list
// protocol and store through TabAssList, so a vector stays a vector while its
// coefficients stay numbers.  The zero of a list is c[1] * 0, except in
// NormalizeCoeffs and ShrinkCoeffs, where it is 0 * c[1]; a coefficient is zero
// when TabEq(zero, c) says so.
//
// Every operation on coefficients may run a function of the language (a
// record's operations), which may collect garbage or change the lists: after
// each one, lengths and data are read afresh, and a coefficient beyond the
// current length reads as a hole.  A list with a hole gets the table's
// default text, before anything is changed when the hole is there at the
// start.  Each coefficient, or each step of a division, is computed in a
// storage level of its own, so that the intermediate values of a long
// computation do not pile up.
#include "ffvectors/polynom.h"

#include <initializer_list>
#include <utility>

#include "ffvectors/vecffe.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/integer.h"

Handle (*TabShiftedCoeffs[NrOpTypes])(Handle c, int n);
Handle (*TabNormalizeCoeffs[NrOpTypes])(Handle c);
void (*TabShrinkCoeffs[NrOpTypes])(Handle c);
void (*TabAddCoeffs[NrOpTypes][NrOpTypes])(Handle l, Handle r, Handle mul);
int (*TabMultiplyCoeffs[NrOpTypes][NrOpTypes])(Handle res, Handle l, int ll, Handle r, int lr);
Handle (*TabProductCoeffs[NrOpTypes][NrOpTypes])(Handle l, Handle r);
Handle (*TabProductCoeffsMod[NrOpTypes][NrOpTypes])(Handle l, Handle r, Handle p);
int (*TabReduceCoeffs[NrOpTypes][NrOpTypes])(Handle l, int ll, Handle r, int lr);
int (*TabReduceCoeffsMod[NrOpTypes][NrOpTypes])(Handle l, int ll, Handle r, int lr, Handle p);
Handle (*TabPowerModCoeffsInt[NrOpTypes][NrOpTypes])(Handle g, Handle e, Handle r);
Handle (*TabPowerModCoeffsLInt[NrOpTypes][NrOpTypes])(Handle g, Handle e, Handle r);

int CoeffsCol(Handle h) {
  int t = XType(h);
  return t < NrOpTypes ? t : 0;
}

// ---- the defaults ---------------------------------------------------------------

constexpr const char *NoVector = "<list> must be a vector";
constexpr const char *NoVectors = "<l> and <r> must be vectors over a common field";
constexpr const char *NoPowerVectors = "<g> and <r> must be vectors over a common field";
constexpr const char *ZeroDivisor = "<r> must be non zero";

Handle CantShiftedCoeffs(Handle, int) { return Error(NoVector); }
Handle CantNormalizeCoeffs(Handle) { return Error(NoVector); }
void CantShrinkCoeffs(Handle) { Error(NoVector); }
void CantAddCoeffs(Handle, Handle, Handle) { Error(NoVectors); }
int CantMultiplyCoeffs(Handle, Handle, int, Handle, int) {
  Error(NoVectors);
  return 0;
}
Handle CantProductCoeffs(Handle, Handle) { return Error(NoVectors); }
Handle CantProductCoeffsMod(Handle, Handle, Handle) { return Error(NoVectors); }
int CantReduceCoeffs(Handle, int, Handle, int) {
  Error(NoVectors);
  return 0;
}
int CantReduceCoeffsMod(Handle, int, Handle, int, Handle) {
  Error(NoVectors);
  return 0;
}
Handle CantPowerModCoeffs(Handle, Handle, Handle) {
  Error(NoPowerVectors);
  return 0;
}

// ---- helpers of the generic routines -----------------------------------------------

namespace {

// A value held across an allocation must stay reachable: a coefficient
// fetched from a list that a record's operation may change, a quotient that
// is an existing coefficient, a zero that a record's operation returned.
// Keep enters it in the current storage level.
inline Handle Keep(Handle h) {
  if (h != 0 && !IsSmallInt(h)) AddToLevel(h);
  return h;
}

// True when one of the first n coefficients of the list is a hole (only a
// plain list or a set can have one).
bool HasHole(Handle l, int n) {
  int t = BagType(l);
  if (t != TList && t != TSet) return false;
  if (n > LenPlist(l)) return true;
  const Handle *p = PtrBag(l);
  for (int i = 1; i <= n; ++i)
    if (p[i] == 0) return true;
  return false;
}
bool HasHole(Handle l) { return HasHole(l, LenList(l)); }

// A modulus: the integer p > 0 and, for a negative modulus given, the bound
// b = (|p| + 1) div 2 - 1 of the symmetric residues; b is 0 without a bound.
struct Modulus {
  Handle p, b;
};

Modulus MakeModulus(Handle p) {
  if (LT(p, INT_0) != HdTrue) return {p, 0};
  p = DIFF(INT_0, p);
  Handle b = DIFF(QuoInt(SUM(p, IntToHd(1)), IntToHd(2)), IntToHd(1));
  return {p, b};
}

// v mod p, less p when that passes the bound.
Handle Reduced(Handle v, const Modulus &m) {
  v = MOD(v, m.p);
  if (m.b != 0 && LT(m.b, v) == HdTrue) v = DIFF(v, m.p);
  return v;
}

// The coefficient of x^(e-1) of the product of l and r: the sum over i of
// l[i] * r[f - i], f = e + 1, from the immediate 0 up; 0 for a hole met.
Handle ProductCoefficient(Handle l, int ll, Handle r, int lr, int f) {
  int lo = f - lr > 1 ? f - lr : 1, hi = ll < f - 1 ? ll : f - 1;
  Handle acc = INT_0;
  for (int i = lo; i <= hi; ++i) {
    Handle a = Keep(FetchL(l, i));
    if (a == 0) return 0;
    Handle b = Keep(FetchR(r, f - i));
    if (b == 0) return 0;
    acc = SUM(acc, PROD(a, b));
  }
  return acc;
}

// The length of l after the high coefficients equal to zero are stripped, the
// scan starting at len; -1 for a hole met.
template <Handle (*Fetch)(Handle, int)>
int StripZeros(Handle l, int len, Handle zero) {
  while (len > 0) {
    Handle c = Fetch(l, len);
    if (c == 0) return -1;
    if (EQ(zero, c) != HdTrue) break;
    --len;
  }
  return len;
}

// The plain layout of a list whose storage is read directly, restored after
// anything that may have changed its representation.  Answers the length.
int PlainLength(Handle c) {
  int t = BagType(c);
  if (t != TList && t != TSet && t != TVector) PLAIN_LIST(c);
  return LenPlist(c);
}

}  // namespace

void EmptyCoeffs(Handle c) {
  Resize(c, 4);
  Retype(c, TList);
  SetLenPlist(c, 0);
}

// ---- the generic routines -----------------------------------------------------------

static Handle ShiftedCoeffsListx(Handle c, int n) {
  if (HasHole(c)) return CantShiftedCoeffs(c, n);
  int len = LEN_LIST(c);
  if (len == 0 || n == 0) return Copy(c);
  if (n < 0) {
    if (-n >= len) return NewPlist(0);
    Handle res = NewPlist(len + n);
    for (int j = 1; j <= len + n; ++j) {
      Handle e = FetchF(c, j - n);
      if (e == 0) return CantShiftedCoeffs(c, n);
      PtrBag(res)[j] = e;
    }
    return res;
  }
  Handle first = FetchF(c, 1);
  Handle zero = Keep(PROD(first, INT_0));
  Handle res = NewPlist(len + n);
  for (int j = 1; j <= n; ++j) PtrBag(res)[j] = zero;
  for (int j = 1; j <= len; ++j) {
    Handle e = FetchF(c, j);
    if (e == 0) return CantShiftedCoeffs(c, n);
    PtrBag(res)[n + j] = e;
  }
  return res;
}

// Strips zeros at both ends in place; answers the number stripped at the low end.
static Handle NormalizeCoeffsListx(Handle c) {
  if (HasHole(c)) return CantNormalizeCoeffs(c);
  int len = PlainLength(c);
  if (len == 0) return INT_0;
  Handle zero = Keep(PROD(INT_0, PtrBag(c)[1]));
  int j = 1;
  for (;; ++j) {
    len = PlainLength(c);
    if (j > len) {
      EmptyCoeffs(c);
      return INT_0;
    }
    Handle e = PtrBag(c)[j];
    if (e == 0) return CantNormalizeCoeffs(c);
    if (EQ(zero, e) != HdTrue) break;
  }
  int i = PlainLength(c);
  for (; i > j; --i) {
    if (i > PlainLength(c)) continue;
    Handle e = PtrBag(c)[i];
    if (e == 0) return CantNormalizeCoeffs(c);
    if (EQ(zero, e) != HdTrue) break;
  }
  len = PlainLength(c);
  if (i > len) i = len;
  if (j > i) {
    EmptyCoeffs(c);
    return INT_0;
  }
  int m = i - j + 1;
  if (j > 1) std::memmove(PtrBag(c) + 1, PtrBag(c) + j, 4 * size_t(m));
  Resize(c, 4 * (uint32_t(m) + 1));
  SetLenPlist(c, m);
  return IntToHd(j - 1);
}

// Strips zeros at the high end in place.
static void ShrinkCoeffsListx(Handle c) {
  if (HasHole(c)) {
    CantShrinkCoeffs(c);
    return;
  }
  int len = PlainLength(c);
  if (len == 0) return;
  Handle zero = Keep(PROD(INT_0, PtrBag(c)[1]));
  int b = PlainLength(c);
  for (; b > 0; --b) {
    if (b > PlainLength(c)) continue;
    Handle e = PtrBag(c)[b];
    if (e == 0) {
      CantShrinkCoeffs(c);
      return;
    }
    if (EQ(zero, e) != HdTrue) break;
  }
  if (b > PlainLength(c)) b = PlainLength(c);
  if (b == 0) {
    EmptyCoeffs(c);
    return;
  }
  Resize(c, 4 * (uint32_t(b) + 1));
  SetLenPlist(c, b);
}

// l := l + r * mul in place.
void AddCoeffsListxListx(Handle l, Handle r, Handle mul) {
  if (HasHole(l) || HasHole(r)) {
    CantAddCoeffs(l, r, mul);
    return;
  }
  int ll = LEN_LIST(l), lr = LEN_LIST(r);
  if (ll < lr) {
    Handle zero = Keep(PROD(FetchR(r, 1), INT_0));
    for (int i = ll + 1; i <= lr; ++i) ASS_LIST(l, i, zero);
  }
  for (int i = 1; i <= lr; ++i) {
    int32_t level = OpenLevel();
    Handle a = Keep(FetchL(l, i)), b = a == 0 ? 0 : Keep(FetchR(r, i));
    if (b == 0) {
      CloseLevel(level, 0);
      CantAddCoeffs(l, r, mul);
      return;
    }
    Handle s;
    if (mul == IntToHd(1)) {
      s = SUM(a, b);
    } else {
      // r[i] * mul may run code of the language that reads finite-field
      // vectors, which would overwrite a fetched entry of one: l[i] is held
      // in an element of its own.
      a = Keep(FreshFFE(a));
      s = SUM(a, PROD(b, mul));
    }
    ASS_LIST(l, i, s);
    CloseLevel(level, 0);
  }
}

// Cell [27][20]: an empty l becomes a finite-field vector of one zero value
// over r's field, which the finite-field routine then adds to.
static void AddCoeffsListxVecFFE(Handle l, Handle r, Handle mul) {
  if (LEN_LIST(l) != 0) {
    AddCoeffsListxListx(l, r, mul);
    return;
  }
  Handle fld = PtrBag(r)[0];
  Resize(l, 6);
  Retype(l, TVecFFE);
  PtrBag(l)[0] = fld;
  std::memset(BagData(l) + 4, 0, 2);
  AddCoeffsVecFFEVecFFE(l, r, mul);
}

static int MultiplyCoeffsListxListx(Handle res, Handle l, int ll, Handle r, int lr) {
  if (ll == 0 || lr == 0) return 0;
  for (int f = ll + lr; f >= 2; --f) {
    int32_t level = OpenLevel();
    Handle c = ProductCoefficient(l, ll, r, lr, f);
    if (c == 0) {
      CloseLevel(level, 0);
      return CantMultiplyCoeffs(res, l, ll, r, lr);
    }
    ASS_LIST(res, f - 1, c);
    CloseLevel(level, 0);
  }
  return ll + lr - 1;
}

static Handle ProductCoeffsListxListx(Handle l, Handle r) {
  if (HasHole(l) || HasHole(r)) return CantProductCoeffs(l, r);
  int ll = LEN_LIST(l), lr = LEN_LIST(r);
  if (ll == 0 || lr == 0) return NewPlist(0);
  Handle res = NewPlist(ll + lr - 1);
  TabMultiplyCoeffs[TListX][TListX](res, l, ll, r, lr);
  return res;
}

static Handle ProductCoeffsModListxListx(Handle l, Handle r, Handle p) {
  if (HasHole(l) || HasHole(r)) return CantProductCoeffsMod(l, r, p);
  int ll = LEN_LIST(l), lr = LEN_LIST(r);
  if (ll == 0 || lr == 0 || p == INT_0) return NewPlist(0);
  Modulus m = MakeModulus(p);
  Handle res = NewPlist(ll + lr - 1);
  for (int f = ll + lr; f >= 2; --f) {
    int32_t level = OpenLevel();
    Handle c = ProductCoefficient(l, ll, r, lr, f);
    if (c == 0) {
      CloseLevel(level, 0);
      return CantProductCoeffsMod(l, r, p);
    }
    c = Reduced(c, m);
    PtrBag(res)[f - 1] = c;
    CloseLevel(level, 0);
  }
  return res;
}

// The divisor's length after its high zeros are stripped, its zero r[1] * 0
// in *zero; 0 after the error of a zero divisor, -1 for a hole.
static int DivisorLength(Handle r, int lr, Handle *zero) {
  if (lr == 0) {
    Error(ZeroDivisor);
    return 0;
  }
  Handle first = FetchR(r, 1);
  if (first == 0) return -1;
  *zero = Keep(PROD(first, INT_0));
  lr = StripZeros<FetchR>(r, lr, *zero);
  if (lr == 0) Error(ZeroDivisor);
  return lr;
}

// One step of the long division: l[i + j] := v(l[i + j] - q * r[j]) for j from
// lr down to 1, v the identity or the reduction modulo m.  False for a hole.
static bool DivisionStep(Handle l, int i, Handle r, int lr, Handle q, const Modulus *m) {
  for (int j = lr; j >= 1; --j) {
    // q * r[j] may run code of the language that reads finite-field vectors:
    // l's entry is held in an element of its own.
    Handle a = FetchL(l, i + j);
    if (a == 0) return false;
    a = Keep(FreshFFE(a));
    Handle b = Keep(FetchR(r, j));
    if (b == 0) return false;
    Handle v = DIFF(a, PROD(q, b));
    if (m != nullptr) v = Reduced(v, *m);
    ASS_LIST(l, i + j, v);
  }
  return true;
}

// l := l mod r in place, by long division from the top; l keeps its length.
static int ReduceCoeffsListxListx(Handle l, int ll, Handle r, int lr) {
  if (HasHole(l, ll) || HasHole(r, lr)) return CantReduceCoeffs(l, ll, r, lr);
  Handle zero;
  lr = DivisorLength(r, lr, &zero);
  if (lr < 0) return CantReduceCoeffs(l, ll, r, lr);
  if (lr == 0 || ll == 0) return 0;
  for (int i = ll - lr; i >= 0; --i) {
    int32_t level = OpenLevel();
    Handle c = FetchL(l, i + lr), lead = c == 0 ? 0 : FetchR(r, lr);
    bool ok = lead != 0;
    if (ok && c != INT_0) ok = DivisionStep(l, i, r, lr, Keep(QUO(c, lead)), nullptr);
    CloseLevel(level, 0);
    if (!ok) return CantReduceCoeffs(l, ll, r, lr);
  }
  return ll >= lr ? lr - 1 : ll;
}

// Sets every coefficient of l, from the last to the first, to the immediate 0.
static void ZeroCoeffs(Handle l, int ll) {
  for (int i = ll; i >= 1; --i) ASS_LIST(l, i, INT_0);
}

// Replaces every coefficient of l, from the last to the first, by its residue.
static bool ReduceEach(Handle l, int ll, const Modulus &m) {
  for (int i = ll; i >= 1; --i) {
    int32_t level = OpenLevel();
    Handle c = Keep(FetchF(l, i));
    if (c != 0) ASS_LIST(l, i, Reduced(c, m));
    CloseLevel(level, 0);
    if (c == 0) return false;
  }
  return true;
}

// The remainder with the coefficient arithmetic modulo the integer p.
// Coefficients that no step of the division touches keep their values.
static int ReduceCoeffsModListxListx(Handle l, int ll, Handle r, int lr, Handle p) {
  if (HasHole(l, ll) || HasHole(r, lr)) return CantReduceCoeffsMod(l, ll, r, lr, p);
  Handle zero;
  lr = DivisorLength(r, lr, &zero);
  if (lr < 0) return CantReduceCoeffsMod(l, ll, r, lr, p);
  if (lr == 0 || ll == 0) return 0;
  if (p == INT_0) {
    ZeroCoeffs(l, ll);
    return 0;
  }
  Modulus m = MakeModulus(p);
  if (ll < lr) {
    if (!ReduceEach(l, ll, m)) return CantReduceCoeffsMod(l, ll, r, lr, p);
    return ll;
  }
  for (int i = ll - lr; i >= 0; --i) {
    int32_t level = OpenLevel();
    Handle c = FetchL(l, i + lr), lead = c == 0 ? 0 : FetchR(r, lr);
    bool ok = lead != 0;
    if (ok && c != INT_0) ok = DivisionStep(l, i, r, lr, Keep(MOD(QUO(c, lead), m.p)), &m);
    CloseLevel(level, 0);
    if (!ok) return CantReduceCoeffsMod(l, ll, r, lr, p);
  }
  return lr - 1;
}

// Cells [*][0]: no divisor, every coefficient reduced modulo p.
static int ReduceCoeffsModListx(Handle l, int ll, Handle, int, Handle p) {
  if (HasHole(l, ll)) return CantReduceCoeffsMod(l, ll, 0, 0, p);
  if (ll == 0) return 0;
  if (p == INT_0) {
    ZeroCoeffs(l, ll);
    return 0;
  }
  if (!ReduceEach(l, ll, MakeModulus(p))) return CantReduceCoeffsMod(l, ll, 0, 0, p);
  return ll;
}

// g^e mod r by left-to-right binary powering: a small e from the bit 2^30
// down, a multi-digit e by its 16-bit digits from the most significant down.
// Two work lists of room for 2 lr coefficients take the products in turn.
// The result keeps its high zeros.
static Handle PowerModListx(Handle g, Handle e, Handle r) {
  if (HasHole(g) || HasHole(r)) return CantPowerModCoeffs(g, e, r);
  Handle zero;
  int lr = DivisorLength(r, LEN_LIST(r), &zero);
  if (lr < 0) return CantPowerModCoeffs(g, e, r);
  if (lr == 0) return 0;
  Handle base = Copy(g);
  int lg = TabReduceCoeffs[CoeffsCol(base)][CoeffsCol(r)](base, LEN_LIST(base), r, lr);
  lg = StripZeros<FetchR>(base, lg, zero);
  if (lg < 0) return CantPowerModCoeffs(g, e, r);
  if (lg == 0) return NewPlist(0);
  PLAIN_LIST(base);
  Handle first = Copy(base);
  Resize(first, 4 * (2 * uint32_t(lr) + 1));
  Retype(first, TList);
  SetLenPlist(first, 2 * lr);
  Handle other = NewPlist(2 * lr);
  SetLenPlist(other, 0);

  auto *multiply = TabMultiplyCoeffs[TListX][TListX];
  auto *reduce = TabReduceCoeffs[TListX][TListX];
  Handle res = 0, free = 0;
  int lres = 0;
  auto step = [&](bool bit) {
    if (res != 0) {
      int len = multiply(free, res, lres, res, lres);
      lres = reduce(free, len, r, lr);
      std::swap(res, free);
    }
    if (!bit) return;
    if (res != 0) {
      int len = multiply(free, res, lres, base, lg);
      lres = reduce(free, len, r, lr);
      std::swap(res, free);
    } else {
      res = first;
      free = other;
      lres = lg;
    }
  };
  if (IsSmallInt(e)) {
    uint32_t x = uint32_t(HdToInt(e));
    for (int b = 30; b >= 0; --b) step((x >> b) & 1);
  } else {
    int nd = int(BagSize(e) / 2);
    for (int d = nd - 1; d >= 0; --d)
      for (int b = 15; b >= 0; --b) {
        uint16_t digit;
        std::memcpy(&digit, BagData(e) + 2 * d, 2);
        step((digit >> b) & 1);
      }
  }
  Resize(res, 4 * (uint32_t(lres) + 1));
  SetLenPlist(res, lres);
  return res;
}

// ---- the built-ins ---------------------------------------------------------------------

static Handle FunShiftedCoeffs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ShiftedCoeffs( <c>, <nr> )");
  Handle c = EvalArg(call, 1);
  Handle nr = EvalArg(call, 2);
  if (!IsSmallInt(nr)) return Error("<nr> must be an integer");
  return TabShiftedCoeffs[CoeffsCol(c)](c, HdToInt(nr));
}

static Handle FunNormalizeCoeffs(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: NormalizeCoeffs( <c> )");
  Handle c = EvalArg(call, 1);
  return TabNormalizeCoeffs[CoeffsCol(c)](c);
}

static Handle FunShrinkCoeffs(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: ShrinkCoeffs( <c> )");
  Handle c = EvalArg(call, 1);
  TabShrinkCoeffs[CoeffsCol(c)](c);
  return HdVoid;
}

static Handle FunAddCoeffs(Handle call) {
  int n = NrArgs(call);
  if (n != 2 && n != 3) return Error("usage: AddCoeffs( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  Handle mul = n == 3 ? EvalArg(call, 3) : IntToHd(1);
  int tl = CoeffsCol(l), tr = CoeffsCol(r);
  TabAddCoeffs[tl][tr](l, r, mul);
  return HdVoid;
}

static Handle FunSumCoeffs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: SumCoeffs( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle copy = Copy(l);
  Handle r = EvalArg(call, 2);
  int tl = CoeffsCol(copy), tr = CoeffsCol(r);
  TabAddCoeffs[tl][tr](copy, r, IntToHd(1));
  return copy;
}

static Handle FunProductCoeffs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ProductCoeffs( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  int tl = CoeffsCol(l), tr = CoeffsCol(r);
  return TabProductCoeffs[tl][tr](l, r);
}

static Handle FunProductCoeffsMod(Handle call) {
  const char *usage = "usage: ProductCoeffsMod( <l>, <r>, <p> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  Handle p = EvalArg(call, 3);
  if (!IsIntType(BagType(p))) return Error(usage);
  int tl = CoeffsCol(l), tr = CoeffsCol(r);
  return TabProductCoeffsMod[tl][tr](l, r, p);
}

static Handle FunReduceCoeffs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ReduceCoeffs( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  int ll = LEN_LIST(l), lr = LEN_LIST(r);
  int tl = CoeffsCol(l), tr = CoeffsCol(r);
  TabReduceCoeffs[tl][tr](l, ll, r, lr);
  return HdVoid;
}

static Handle FunRemainderCoeffs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ReduceCoeffs( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  int ll = LEN_LIST(l), lr = LEN_LIST(r);
  Handle copy = Copy(l);
  int tl = CoeffsCol(copy), tr = CoeffsCol(r);
  TabReduceCoeffs[tl][tr](copy, ll, r, lr);
  return copy;
}

// With two arguments the divisor is the no-value object (column 0).
static Handle FunReduceCoeffsMod(Handle call) {
  const char *usage = "usage: ReduceCoeffsMod( <l>, <r>, <p> )";
  int n = NrArgs(call);
  if (n != 2 && n != 3) return Error(usage);
  Handle l = EvalArg(call, 1);
  Handle r = n == 3 ? EvalArg(call, 2) : 0;
  Handle p = EvalArg(call, n);
  if (!IsIntType(BagType(p))) return Error(usage);
  int ll = LEN_LIST(l), lr = r != 0 ? LEN_LIST(r) : 0;
  int tl = CoeffsCol(l), tr = r != 0 ? CoeffsCol(r) : 0;
  TabReduceCoeffsMod[tl][tr](l, ll, r, lr, p);
  return HdVoid;
}

static Handle FunPowerModCoeffs(Handle call) {
  if (NrArgs(call) != 3) return Error("usage: PowerModCoeffs( <g>, <exp>, <r> )");
  Handle g = EvalArg(call, 1);
  Handle e = EvalArg(call, 2);
  Handle r = EvalArg(call, 3);
  bool small = IsSmallInt(e) && HdToInt(e) >= 1;
  if (!small && BagType(e) != TIntPos) return Error("<exp> must be a positive integer");
  int tg = CoeffsCol(g), tr = CoeffsCol(r);
  Handle res = (small ? TabPowerModCoeffsInt : TabPowerModCoeffsLInt)[tg][tr](g, e, r);
  return res != 0 ? res : HdVoid;
}

// ---- the cells --------------------------------------------------------------------------

namespace {

constexpr int Kinds[3] = {TVector, TVecFFE, TListX};

// Fills the cells {19, 20, 27}^2 of a table with generic, cell [20][20] with ffe.
template <class F>
void FillCells(F table[NrOpTypes][NrOpTypes], F generic, F ffe) {
  for (int a : Kinds)
    for (int b : Kinds) table[a][b] = generic;
  if (ffe != nullptr) table[TVecFFE][TVecFFE] = ffe;
}

template <class F>
void FillDefault(F table[NrOpTypes][NrOpTypes], F dflt) {
  for (int a = 0; a < NrOpTypes; ++a)
    for (int b = 0; b < NrOpTypes; ++b) table[a][b] = dflt;
}

}  // namespace

void InitPolynom() {
  for (int t = 0; t < NrOpTypes; ++t) {
    TabShiftedCoeffs[t] = CantShiftedCoeffs;
    TabNormalizeCoeffs[t] = CantNormalizeCoeffs;
    TabShrinkCoeffs[t] = CantShrinkCoeffs;
  }
  FillDefault(TabAddCoeffs, CantAddCoeffs);
  FillDefault(TabMultiplyCoeffs, CantMultiplyCoeffs);
  FillDefault(TabProductCoeffs, CantProductCoeffs);
  FillDefault(TabProductCoeffsMod, CantProductCoeffsMod);
  FillDefault(TabReduceCoeffs, CantReduceCoeffs);
  FillDefault(TabReduceCoeffsMod, CantReduceCoeffsMod);
  FillDefault(TabPowerModCoeffsInt, CantPowerModCoeffs);
  FillDefault(TabPowerModCoeffsLInt, CantPowerModCoeffs);

  for (int t : {TVector, TListX}) {
    TabShiftedCoeffs[t] = ShiftedCoeffsListx;
    TabNormalizeCoeffs[t] = NormalizeCoeffsListx;
    TabShrinkCoeffs[t] = ShrinkCoeffsListx;
  }
  TabShiftedCoeffs[TVecFFE] = ShiftedCoeffsVecFFE;
  TabNormalizeCoeffs[TVecFFE] = NormalizeCoeffsVecFFE;
  TabShrinkCoeffs[TVecFFE] = ShrinkCoeffsVecFFE;

  FillCells(TabAddCoeffs, AddCoeffsListxListx, AddCoeffsVecFFEVecFFE);
  TabAddCoeffs[TListX][TVecFFE] = AddCoeffsListxVecFFE;
  FillCells(TabMultiplyCoeffs, MultiplyCoeffsListxListx, MultiplyCoeffsVecFFEVecFFE);
  FillCells(TabProductCoeffs, ProductCoeffsListxListx, ProductCoeffsVecFFEVecFFE);
  FillCells<Handle (*)(Handle, Handle, Handle)>(TabProductCoeffsMod, ProductCoeffsModListxListx,
                                                nullptr);
  FillCells(TabReduceCoeffs, ReduceCoeffsListxListx, ReduceCoeffsVecFFEVecFFE);
  FillCells<int (*)(Handle, int, Handle, int, Handle)>(TabReduceCoeffsMod,
                                                       ReduceCoeffsModListxListx, nullptr);
  for (int t : Kinds) TabReduceCoeffsMod[t][0] = ReduceCoeffsModListx;
  FillCells(TabPowerModCoeffsInt, PowerModListx, PowerModVecFFEIntVecFFE);
  FillCells(TabPowerModCoeffsLInt, PowerModListx, PowerModVecFFELIntVecFFE);

  InstIntFunc("ShiftedCoeffs", FunShiftedCoeffs);
  InstIntFunc("NormalizeCoeffs", FunNormalizeCoeffs);
  InstIntFunc("ShrinkCoeffs", FunShrinkCoeffs);
  InstIntFunc("AddCoeffs", FunAddCoeffs);
  InstIntFunc("SumCoeffs", FunSumCoeffs);
  InstIntFunc("ProductCoeffs", FunProductCoeffs);
  InstIntFunc("ProductCoeffsMod", FunProductCoeffsMod);
  InstIntFunc("ReduceCoeffs", FunReduceCoeffs);
  InstIntFunc("RemainderCoeffs", FunRemainderCoeffs);
  InstIntFunc("ReduceCoeffsMod", FunReduceCoeffsMod);
  InstIntFunc("PowerModCoeffs", FunPowerModCoeffs);
}
