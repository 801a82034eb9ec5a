// Finite-field elements in the evaluator's tables: sum, difference, product,
// quotient, power, comparison and printing, the built-ins IsFFE, LogFFE,
// IntFFE and Z, and InitFF, which installs them.
//
// Operands of two fields are brought into one: the larger when one field
// holds the other, else the smallest common field.  A result stays in the
// field it was computed in; it prints and compares in its smallest subfield.
// An immediate integer n on either side stands for n * one.  Every operation
// makes exactly one element bag.
#include <algorithm>

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/finfield.h"
#include "numbers/integer.h"

Handle EvFFE(Handle h) { return h; }

void PrFFE(Handle h) { PrFF(FldFFE(h), ValFFE(h)); }

namespace {

// The two operand values of an operator in one field.
struct Operands {
  Handle fld;
  uint32_t a, b;
};

// Brings the operands of the operator op into one field.  Answers false after
// an error, with err the value that Error returned.
bool OneField(Handle l, Handle r, const char *op, Operands &o, Handle &err) {
  if (IsSmallInt(l)) {
    o.fld = FldFFE(r);
    o.a = IntFFV(HdToInt(l), o.fld);
    o.b = ValFFE(r);
    return true;
  }
  if (IsSmallInt(r)) {
    o.fld = FldFFE(l);
    o.a = ValFFE(l);
    o.b = IntFFV(HdToInt(r), o.fld);
    return true;
  }
  Handle fl = FldFFE(l), fr = FldFFE(r);
  o.a = ValFFE(l);
  o.b = ValFFE(r);
  if (fl == fr) {
    o.fld = fl;
    return true;
  }
  uint32_t ql = SizeFF(fl), qr = SizeFF(fr);
  if (IsSubfieldFF(qr, ql)) {
    o.fld = fl;
    o.b = LiftFFV(o.b, qr, ql);
    return true;
  }
  if (IsSubfieldFF(ql, qr)) {
    o.fld = fr;
    o.a = LiftFFV(o.a, ql, qr);
    return true;
  }
  Handle c = CommonFF(l, r);
  if (c == 0) {
    err = Error("Finite field %s: operands must have the same characteristic", op);
    return false;
  }
  if (c == 1) {
    err = Error("Finite field %s: smallest common superfield to large", op);
    return false;
  }
  uint32_t q = SizeFF(c);
  o.fld = c;
  o.a = LiftFFV(o.a, ql, q);
  o.b = LiftFFV(o.b, qr, q);
  return true;
}

// The operands of the operator op in one field, as OneField brings them.  Two
// elements of one field need no work: the common case stays in line.
inline bool InOneField(Handle l, Handle r, const char *op, Operands &o, Handle &err) {
  if (((l | r) & 1) == 0 && FldFFE(l) == FldFFE(r)) [[likely]] {
    o = {FldFFE(l), ValFFE(l), ValFFE(r)};
    return true;
  }
  return OneField(l, r, op, o, err);
}

}  // namespace

Handle SumFFE(Handle l, Handle r) {
  Operands o;
  Handle err;
  if (!InOneField(l, r, "+", o, err)) return err;
  return NewFFE(o.fld, SumFFV(o.a, o.b, SuccFF(o.fld)));
}

Handle DiffFFE(Handle l, Handle r) {
  Operands o;
  Handle err;
  if (!InOneField(l, r, "-", o, err)) return err;
  const uint16_t *s = SuccFF(o.fld);
  return NewFFE(o.fld, SumFFV(o.a, NegFFV(o.b, s[0]), s));
}

Handle ProdFFE(Handle l, Handle r) {
  Operands o;
  Handle err;
  if (!InOneField(l, r, "*", o, err)) return err;
  return NewFFE(o.fld, ProdFFV(o.a, o.b, SuccFF(o.fld)[0]));
}

// A zero divisor is found once both values are in one field: lifting keeps
// zero, so this is the same test as before the lift where one field holds the
// other, and it follows the common-field errors otherwise.
Handle QuoFFE(Handle l, Handle r) {
  Operands o;
  Handle err;
  if (!InOneField(l, r, "/", o, err)) return err;
  if (o.b == 0) return Error("divisor must be nonzero");
  return NewFFE(o.fld, QuoFFV(o.a, o.b, SuccFF(o.fld)[0]));
}

// a^e for an immediate e.  The exponent is reduced modulo q - 1 before the
// product, which therefore stays below (q-1)^2 < 2^32.
Handle PowFFE(Handle a, Handle e) {
  Handle fld = FldFFE(a);
  uint32_t q1 = SizeFF(fld) - 1;
  uint32_t v = ValFFE(a);
  int64_t n = HdToInt(e);
  if (n < 0) {
    if (v == 0) return Error("divisor must be nonzero");
    v = v == 1 ? 1 : q1 + 2 - v;
    n = -n;
  }
  if (v == 0) return NewFFE(fld, n == 0 ? 1 : 0);
  uint32_t k = uint32_t(n % q1);
  return NewFFE(fld, k == 0 ? 1 : k * (v - 1) % q1 + 1);
}

// ---- comparison ------------------------------------------------------------------

namespace {

// A nonzero element as a member of its smallest field GF(p^d): p, d and its
// exponent k there.
struct Smallest {
  uint32_t p;
  int d;
  uint32_t k;
};

Smallest SmallestOf(uint32_t q, uint32_t v) {
  Smallest s;
  s.p = CharFF(q);
  s.d = DegreeFFV(q, s.p, v);
  uint32_t pd = 1;
  for (int i = 0; i < s.d; i++) pd *= s.p;
  s.k = (v - 1) / ((q - 1) / (pd - 1));
  return s;
}

}  // namespace

Handle EqFFE(Handle a, Handle b) {
  uint32_t va = ValFFE(a), vb = ValFFE(b);
  if (va == 0 || vb == 0) return BoolHd(va == vb);
  uint32_t qa = SizeFF(FldFFE(a)), qb = SizeFF(FldFFE(b));
  if (qa == qb) return BoolHd(va == vb);
  if (CharFF(qa) != CharFF(qb)) return HdFalse;
  Smallest x = SmallestOf(qa, va), y = SmallestOf(qb, vb);
  return BoolHd(x.d == y.d && x.k == y.k);
}

Handle LtFFE(Handle a, Handle b) {
  uint32_t va = ValFFE(a), vb = ValFFE(b);
  if (va == 0) return BoolHd(vb != 0);
  if (vb == 0) return HdFalse;
  Smallest x = SmallestOf(SizeFF(FldFFE(a)), va), y = SmallestOf(SizeFF(FldFFE(b)), vb);
  if (x.p != y.p) return BoolHd(x.p < y.p);
  if (x.d != y.d) return BoolHd(x.d < y.d);
  return BoolHd(x.k < y.k);
}

// ---- built-ins -------------------------------------------------------------------

static Handle FunIsFFE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsFFE( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsFFE: function must return a value");
  return BoolHd(BagType(v) == TFFE);
}

// The extended Euclidean algorithm on (t, m): the last nonzero remainder g and
// the coefficient l beside it, so that l * t = g modulo m.  Each step takes
// the truncated quotient of the two remainders and replaces the pairs
// (first, second) by (second, first - quotient * second).
static void ExtendedGcd(int64_t t, int64_t m, int64_t &g, int64_t &l) {
  int64_t r1 = t, c1 = 1, r2 = m, c2 = 0;
  while (r2 != 0) {
    int64_t k = r1 / r2;
    int64_t r3 = r1 - k * r2, c3 = c1 - k * c2;
    r1 = r2;
    c1 = c2;
    r2 = r3;
    c2 = c3;
  }
  g = r1;
  l = c1;
}

static Handle FunLogFFE(Handle call) {
  int nargs = NrArgs(call);
  if (nargs != 1 && nargs != 2) return Error("usage: LogFFE( <z> ) or LogFFE( <z>, <r> )");
  Handle z = EvalArg(call, 1);
  if (nargs == 1) {
    if (BagType(z) != TFFE) return Error("LogFFE: <z> must be a finite field element");
    if (ValFFE(z) == 0) return Error("LogFFE: <z> must be nonzero");
    return IntToHd(int32_t(ValFFE(z)) - 1);
  }
  Handle r = EvalArg(call, 2);
  if (BagType(z) != TFFE) return Error("LogFFE: <z> must be a finite field element");
  if (BagType(r) != TFFE) return Error("LogFFE: <r> must be a finite field element");
  uint32_t qz = SizeFF(FldFFE(z)), qr = SizeFF(FldFFE(r));
  uint32_t Q;
  if (FldFFE(z) == FldFFE(r) || IsSubfieldFF(qz, qr)) {
    Q = qr;
  } else if (IsSubfieldFF(qr, qz)) {
    Q = qz;
  } else {
    Handle c = CommonFF(z, r);
    if (c == 0) return Error("LogFFE: operands must have the same characteristic");
    if (c == 1) return Error("LogFFE: smallest common superfield to large");
    Q = SizeFF(c);
  }
  // Zero is tested after the common field is known (the order of the errors).
  if (ValFFE(z) == 0) return Error("LogFFE: <z> must be nonzero");
  if (ValFFE(r) == 0) return Error("LogFFE: <r> must be nonzero");
  // The exponents in GF(Q): exact, as both elements lie in GF(Q).
  int64_t c = int64_t(uint64_t(ValFFE(z) - 1) * (Q - 1) / (qz - 1));
  int64_t t = int64_t(uint64_t(ValFFE(r) - 1) * (Q - 1) / (qr - 1));
  int64_t g, l;
  ExtendedGcd(t, int64_t(Q) - 1, g, l);
  if (c % g != 0) return Error("LogFFE: <z> must be a power of <r>");
  // l and c / g are below 2^16 in size; their product may leave the immediate range.
  int64_t res = l * (c / g);
  if (FitsSmallInt(res)) return IntToHd(int32_t(res));
  return ProdInt(IntToHd(int32_t(l)), IntToHd(int32_t(c / g)));
}

static Handle FunIntFFE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IntFFE( <z> )");
  Handle z = EvalArg(call, 1);
  if (BagType(z) != TFFE) return Error("IntFFE: <z> must be a finite field element");
  Handle tab = ConvTabIntFFE(int(SizeFF(FldFFE(z))));
  Handle k = PtrBag(tab)[ValFFE(z) + 1];
  if (k == 0) return Error("IntFFE: <z> must lie in the prime field");
  return k;
}

static Handle FunZ(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: Z( <q> )");
  Handle q = EvalArg(call, 1);
  if (IsSmallInt(q) && HdToInt(q) >= 2) {
    Handle root = RootFiniteField(HdToInt(q));
    if (root != 0) return root;
  }
  return Error("Z: <q> must be a prime power in [2..65536]");
}

// ---- start-up ----------------------------------------------------------------------

void InitFF() {
  HdFields = NewBag(TList, 0);
  HdIntFFEs = NewPlist(0);

  InstEvFunc(TFFE, EvFFE);
  InstPrFunc(TFFE, PrFFE);
  // The integer cells hold immediates only: a multi-digit integer with an
  // element keeps the default of its cell.
  static constexpr int Cells[3][2] = {{TFFE, TFFE}, {TInt, TFFE}, {TFFE, TInt}};
  for (const auto &c : Cells) {
    InstBinOp(TabSum, c[0], c[1], SumFFE);
    InstBinOp(TabDiff, c[0], c[1], DiffFFE);
    InstBinOp(TabProd, c[0], c[1], ProdFFE);
    InstBinOp(TabQuo, c[0], c[1], QuoFFE);
  }
  InstBinOp(TabPow, TFFE, TInt, PowFFE);
  InstBinOp(TabEq, TFFE, TFFE, EqFFE);
  InstBinOp(TabLt, TFFE, TFFE, LtFFE);

  InstIntFunc("IsFFE", FunIsFFE);
  InstIntFunc("LogFFE", FunLogFFE);
  InstIntFunc("IntFFE", FunIntFFE);
  InstIntFunc("Z", FunZ);
}
