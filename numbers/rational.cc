// Rationals: exact fractions built on the integer kernel.
//
// A TRat bag holds two handles: word 0 the numerator, a nonzero integer that
// carries the sign; word 1 the denominator, an integer greater than 1; the
// two coprime.  Every routine returns the integer itself when the
// denominator of its result is 1, and never changes a bag once it has been
// returned.  Inside the routines an integer operand n counts as n/1.
//
// The module owns every cell of the operation tables where a rational meets
// a rational or an integer, and the quotient of two integers.
#include "numbers/rational.h"

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "numbers/integer.h"

namespace {

const Handle INT_1 = IntToHd(1);
const Handle INT_M1 = IntToHd(-1);

inline Handle Num(Handle r) { return PtrBag(r)[0]; }
inline Handle Den(Handle r) { return PtrBag(r)[1]; }

// The numerator and denominator of an integer or a rational.
inline void Parts(Handle h, Handle &num, Handle &den) {
  if (!IsSmallInt(h) && HR(h)->type == TRat) {
    num = Num(h);
    den = Den(h);
  } else {
    num = h;
    den = INT_1;
  }
}

inline bool IsNeg(Handle n) { return IsSmallInt(n) ? int32_t(n) < 0 : HR(n)->type == TIntNeg; }
inline Handle Neg(Handle n) { return DiffInt(INT_0, n); }

// a / d for a divisor d of a; a division by 1 is skipped.
inline Handle QuoExact(Handle a, Handle d) { return d == INT_1 ? a : QuoInt(a, d); }

// The value num/den of a coprime pair with den > 0.
Handle MakeRat(Handle num, Handle den) {
  if (den == INT_1) return num;
  Handle r = NewBag(TRat, 8);
  PtrBag(r)[0] = num;
  PtrBag(r)[1] = den;
  return r;
}

// p/q ± r/s: the denominators' common part g is divided out before the
// products, and only the gcd of the new numerator with g can cancel.
Handle SumOrDiff(Handle a, Handle b, bool diff) {
  Handle p, q, r, s;
  Parts(a, p, q);
  Parts(b, r, s);
  Handle g = GcdInt(q, s);
  if (g == INT_1) {
    Handle ps = ProdInt(p, s), rq = ProdInt(r, q);
    return MakeRat(diff ? DiffInt(ps, rq) : SumInt(ps, rq), ProdInt(q, s));
  }
  Handle qg = QuoExact(q, g), sg = QuoExact(s, g);
  Handle ps = ProdInt(p, sg), rq = ProdInt(r, qg);
  Handle t = diff ? DiffInt(ps, rq) : SumInt(ps, rq);
  Handle e = GcdInt(t, g);
  return MakeRat(QuoExact(t, e), ProdInt(qg, QuoExact(s, e)));
}

Handle FunIsRat(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsRat( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error("IsRat: function must return a value");
  return BoolHd(IsRatType(BagType(v)));
}

// Numerator and Denominator share their checks; part 0 or 1 of the value.
Handle RatPart(Handle call, int part, const char *usage, const char *noValue) {
  if (NrArgs(call) != 1) return Error(usage);
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error(noValue);
  int t = BagType(v);
  if (IsIntType(t)) return part == 0 ? v : INT_1;
  if (t == TRat) return PtrBag(v)[part];
  return Error(usage);
}

Handle FunNumerator(Handle call) {
  return RatPart(call, 0, "usage: Numerator( <rat> )", "Numerator: function must return a value");
}

Handle FunDenominator(Handle call) {
  return RatPart(call, 1, "usage: Denominator( <rat> )", "Denominator: function must return a value");
}

}  // namespace

Handle EvRat(Handle h) { return h; }

Handle SumRat(Handle a, Handle b) { return SumOrDiff(a, b, false); }

Handle DiffRat(Handle a, Handle b) { return SumOrDiff(a, b, true); }

Handle ProdRat(Handle a, Handle b) {
  Handle p, q, r, s;
  Parts(a, p, q);
  Parts(b, r, s);
  Handle u = GcdInt(p, s), v = GcdInt(r, q);
  if (u == INT_1 && v == INT_1) return MakeRat(ProdInt(p, r), ProdInt(q, s));
  return MakeRat(ProdInt(QuoExact(p, u), QuoExact(r, v)), ProdInt(QuoExact(q, v), QuoExact(s, u)));
}

Handle QuoRat(Handle a, Handle b) {
  if (a & b & 1) {
    // Two immediates, neither -2^28: the reduced fraction fits machine words.
    int32_t x = HdToInt(a), y = HdToInt(b);
    if (y == 0) return Error("divisor must not be zero");
    if (x != SmallIntMin && y != SmallIntMin) {
      if (y < 0) {
        x = -x;
        y = -y;
      }
      int32_t g = int32_t(EuclidWords(uint32_t(x < 0 ? -x : x), uint32_t(y)));
      return MakeRat(IntToHd(x / g), IntToHd(y / g));
    }
  }
  Handle p, q, r, s;
  Parts(a, p, q);
  Parts(b, r, s);
  if (r == INT_0) return Error("divisor must not be zero");
  if (IsNeg(r)) {
    r = Neg(r);
    s = Neg(s);
  }
  Handle e = GcdInt(p, r), f = GcdInt(s, q);
  if (e == INT_1 && f == INT_1) return MakeRat(ProdInt(p, s), ProdInt(q, r));
  return MakeRat(ProdInt(QuoExact(p, e), QuoExact(s, f)), ProdInt(QuoExact(q, f), QuoExact(r, e)));
}

// n/d mod m: n times the inverse of d modulo |m|, the inverse's coefficient
// kept by the extended Euclidean algorithm on (|m|, d).
Handle ModRat(Handle a, Handle m) {
  if (IsNeg(m)) m = Neg(m);
  Handle n = Num(a), d = Den(a);
  Handle r1 = m, c1 = INT_0, r2 = d, c2 = INT_1;
  while (r2 != INT_0) {
    Handle q = QuoInt(r1, r2);
    Handle r = DiffInt(r1, ProdInt(q, r2));
    Handle c = DiffInt(c1, ProdInt(q, c2));
    r1 = r2;
    c1 = c2;
    r2 = r;
    c2 = c;
  }
  if (r1 != INT_1) return Error("RatOps: denominator must be invertable");
  return ModInt(ProdInt(n, c1), m);
}

// Powers of coprime integers are coprime, so no result needs reducing.  A
// negative exponent is negated by the integer kernel (-(-2^28) is a bag).
Handle PowRat(Handle a, Handle e) {
  if (e == INT_0) return INT_1;
  if (e == INT_1) return a;
  Handle n = Num(a), d = Den(a);
  Handle num, den, used = e;
  if (!IsNeg(e)) {
    num = PowInt(n, e);
    den = PowInt(d, e);
  } else {
    Handle ne = Neg(e);
    used = ne;
    if (n == INT_1) return PowInt(d, ne);
    if (n == INT_M1) {
      Handle sign = PowInt(n, ne);
      Handle dp = PowInt(d, ne);
      return IsIntType(BagType(dp)) ? ProdInt(sign, dp) : dp;
    }
    num = PowInt(d, ne);
    den = PowInt(n, ne);
    if (IsIntType(BagType(den)) && IsNeg(den)) {
      num = Neg(num);
      den = Neg(den);
    }
  }
  // A value returned from the break loop for an integer kernel's error is
  // the result as it stands.
  if (!IsIntType(BagType(num))) return num;
  if (!IsIntType(BagType(den))) return den;
  // Only a multi-digit exponent makes the integer kernel refuse a power of
  // a part other than 1 or -1; integers returned from the break loop for
  // such powers need not be coprime, nor the denominator above 1.
  if (!IsSmallInt(used)) return QuoRat(num, den);
  return MakeRat(num, den);
}

Handle EqRat(Handle a, Handle b) {
  return BoolHd(EqInt(Num(a), Num(b)) == HdTrue && EqInt(Den(a), Den(b)) == HdTrue);
}

// p/q < r/s exactly when p*s < r*q: both denominators are positive.
Handle LtRat(Handle a, Handle b) {
  Handle p, q, r, s;
  Parts(a, p, q);
  Parts(b, r, s);
  return LtInt(ProdInt(p, s), ProdInt(r, q));
}

void PrRat(Handle h) {
  Pr("%>");
  Print(Num(h));
  Pr("%</%>");
  Print(Den(h));
  Pr("%<");
}

void InitRat() {
  InstEvFunc(TRat, EvRat);
  InstPrFunc(TRat, PrRat);
  for (int l = TInt; l <= TRat; l++) {
    for (int r = TInt; r <= TRat; r++) {
      TabQuo[l][r] = QuoRat;
      if (l != TRat && r != TRat) continue;
      TabSum[l][r] = SumRat;
      TabDiff[l][r] = DiffRat;
      TabProd[l][r] = ProdRat;
      TabLt[l][r] = LtRat;
    }
  }
  for (int r = TInt; r <= TIntNeg; r++) {
    TabMod[TRat][r] = ModRat;
    TabPow[TRat][r] = PowRat;
  }
  TabEq[TRat][TRat] = EqRat;
  InstIntFunc("IsRat", FunIsRat);
  InstIntFunc("Numerator", FunNumerator);
  InstIntFunc("Denominator", FunDenominator);
}
