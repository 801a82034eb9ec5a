// Cyclotomic numbers: operators, printing and built-ins.
//
// Every operation that makes a cyclotomic writes its coefficients by
// exponent into the working vector, normalises it with ConvertToBase and
// Cyclotomic, and returns what Cyclotomic returns.  Below, the order of a
// rational is 1, and placing an operand of order n at a working order m
// writes each coefficient c_i at index (m/n) e_i (a rational at index 0).
// No operation changes a bag once it has been returned: Copy shares numbers.
#include <algorithm>
#include <numeric>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/cyclotom.h"
#include "numbers/cyclotom_coef.h"
#include "numbers/integer.h"
#include "numbers/rational.h"

using namespace cyc;

namespace {

const Handle INT_1 = IntToHd(1);
const Handle INT_M1 = IntToHd(-1);
const char *const OrderTooLarge = "Cyclotomic operations: the order must be at most 65536";

inline bool IsCycBag(Handle h) { return !IsSmallInt(h) && HR(h)->type == TCyc; }
inline int OrderOf(Handle h) { return IsCycBag(h) ? CycOrder(h) : 1; }

// n is squarefree when no b >= 2 with b^2 <= n has b^2 dividing n.
bool IsSquarefree(int n) {
  for (int b = 2; b * b <= n; b++)
    if (n % (b * b) == 0) return false;
  return true;
}

// The lcm of two orders in 64 bits, checked against the limit before the
// working vector can grow.
bool CommonOrder(int u, int v, int &m, int &g) {
  g = std::gcd(u, v);
  int64_t l = int64_t(u / g) * v;
  if (l > MaxCycOrder) return false;
  m = int(l);
  return true;
}

// c[idx] += x (or -= x), the vector's pointer taken again after a table call.
inline void AddEntry(Handle *&c, int idx, Handle x, bool subtract) {
  Handle y = c[idx];
  if (x & y & 1) {
    int64_t s = subtract ? int64_t(HdToInt(y)) - HdToInt(x) : int64_t(HdToInt(y)) + HdToInt(x);
    if (FitsSmallInt(s)) {
      c[idx] = IntToHd(int32_t(s));
      return;
    }
  }
  Handle r = subtract ? DIFF(y, x) : SUM(y, x);
  c = PtrBag(HdResult);
  c[idx] = r;
}

// Keeps only r of the storage level opened for an operation's intermediates.
inline Handle Keep(Handle r) {
  ExitKernel(IsSmallInt(r) ? 0 : r);
  return r;
}

Handle SumOrDiff(Handle a, Handle b, bool diff) {
  // A sum places the operand with more terms first, a cyclotomic before a
  // rational, and of two of equal size the left one.
  if (!diff && (!IsCycBag(a) || (IsCycBag(b) && CycTerms(b) > CycTerms(a)))) std::swap(a, b);
  int u = OrderOf(a), v = OrderOf(b), m, g;
  if (!CommonOrder(u, v, m, g)) return Error(OrderTooLarge);
  GrowResult(m);
  Handle *c = PtrBag(HdResult);
  if (IsCycBag(a)) {
    int k = CycTerms(a), s = m / u;
    const Handle *ac = CycCoefs(a);
    const uint16_t *ae = CycExps(a);
    for (int i = 1; i <= k; i++) c[s * ae[i]] = ac[i];
  } else {
    c[0] = a;
  }
  if (IsCycBag(b)) {
    int k = CycTerms(b), s = m / v;
    for (int i = 1; i <= k; i++) AddEntry(c, s * CycExps(b)[i], CycCoefs(b)[i], diff);
  } else {
    AddEntry(c, 0, b, diff);
  }
  // Equal orders, for example, keep every scaled exponent in the basis.
  if (g % (u / g) != 0 || g % (v / g) != 0) ConvertToBase(HdResult, m);
  return Cyclotomic(HdResult, m, m / g);
}

// c[idx] += f * x through the tables, for the coefficients f of one term and
// x of another: a coefficient 1 or -1 adds or subtracts x unmultiplied.
[[gnu::noinline]] void AddProductSlow(int idx, Handle f, Handle x) {
  Handle p;
  if (f == INT_1 || f == INT_M1) {
    Handle y = PtrBag(HdResult)[idx];
    p = f == INT_1 ? SUM(y, x) : DIFF(y, x);
  } else {
    p = CoefSum(PtrBag(HdResult)[idx], CoefProd(f, x));
  }
  PtrBag(HdResult)[idx] = p;
}

// Builds the conjugate of the cyclotomic b of order n under E(n) -> E(n)^i
// for a unit i, normalised as a quotient needs it.
Handle Conjugate(Handle b, int n, int64_t i, bool sqfree) {
  Handle *c = PtrBag(HdResult);
  int k = CycTerms(b);
  const Handle *bc = CycCoefs(b);
  const uint16_t *be = CycExps(b);
  for (int j = 1; j <= k; j++) c[(i * be[j]) % n] = bc[j];
  if (sqfree) return Cyclotomic(HdResult, n, n);
  ConvertToBase(HdResult, n);
  return Cyclotomic(HdResult, n, 1);
}

}  // namespace

Handle EvCyc(Handle h) { return h; }

Handle SumCyc(Handle a, Handle b) { return SumOrDiff(a, b, false); }

Handle DiffCyc(Handle a, Handle b) { return SumOrDiff(a, b, true); }

Handle ProdCyc(Handle a, Handle b) {
  if (!IsCycBag(a) || !IsCycBag(b)) return ProdCycI(a, b);
  if (CycTerms(b) > CycTerms(a)) std::swap(a, b);
  int na = CycOrder(a), nb = CycOrder(b), m, g;
  if (!CommonOrder(na, nb, m, g)) return Error(OrderTooLarge);
  GrowResult(m);
  EnterKernel();
  int sa = m / na, sb = m / nb, ka = CycTerms(a), kb = CycTerms(b);
  for (int j = 1; j <= kb; j++) {
    Handle f = CycCoefs(b)[j];
    int o = sb * CycExps(b)[j];
    Handle *c = PtrBag(HdResult);
    const Handle *ac = CycCoefs(a);
    const uint16_t *ae = CycExps(a);
    // Immediates first, on machine words (|f * x| < 2^56); anything else
    // through the tables, after which the data pointers are taken again.
    int64_t fv = (f & 1) ? HdToInt(f) : 0;
    for (int i = 1; i <= ka; i++) {
      int idx = o + sa * ae[i];
      if (idx >= m) idx -= m;
      Handle x = ac[i], y = c[idx];
      if (f & x & y & 1) {
        int64_t s = HdToInt(y) + fv * HdToInt(x);
        if (FitsSmallInt(s)) {
          c[idx] = IntToHd(int32_t(s));
          continue;
        }
      }
      AddProductSlow(idx, f, x);
      c = PtrBag(HdResult);
      ac = CycCoefs(a);
      ae = CycExps(a);
    }
  }
  ConvertToBase(HdResult, m);
  return Keep(Cyclotomic(HdResult, m, m / g));
}

Handle ProdCycI(Handle a, Handle b) {
  if (!IsCycBag(a) && !IsCycBag(b)) return PROD(a, b);
  Handle r = b, z = a;
  if (!IsCycBag(a)) std::swap(r, z);
  if (r == INT_0) return INT_0;
  if (r == INT_1) return z;
  // The exponents stay, and no coefficient becomes 0: no normalising.
  int k = CycTerms(z);
  Handle res = NewBag(TCyc, BagSize(z));
  CycCoefs(res)[0] = CycCoefs(z)[0];
  std::copy(CycExps(z), CycExps(z) + k + 1, CycExps(res));
  for (int i = 1; i <= k; i++) {
    Handle x = CycCoefs(z)[i];
    Handle y = r == INT_M1 ? CoefNeg(x) : CoefProd(x, r);
    CycCoefs(res)[i] = y;
  }
  return res;
}

// a / b: a times the inverse of b, which is the product P of the Galois
// conjugates of b other than b itself divided by the norm N = b * P, a
// rational.
Handle QuoCyc(Handle a, Handle b) {
  if (!IsCycBag(b)) {
    // The rationals' quotient reports a zero b; a value returned from the
    // break loop then stands for 1/b, and the product goes by its type.
    return PROD(a, QUO(INT_1, b));
  }
  int n = CycOrder(b), m, g;
  // The final product's order is known now: refuse it before the work.
  if (!CommonOrder(OrderOf(a), n, m, g)) return Error(OrderTooLarge);
  bool sqfree = IsSquarefree(n);
  EnterKernel();
  Handle p = INT_1;
  for (int i = 2; i < n; i++)
    if (std::gcd(i, n) == 1) p = ProdCyc(p, Conjugate(b, n, i, sqfree));
  Handle norm = ProdCyc(b, p);
  // a * (P * (1/N)) as (a * P) * (1/N): the same value, but the product of
  // the terms runs on integers and only its result meets the rational.
  return Keep(ProdCyc(ProdCyc(a, p), QUO(INT_1, norm)));
}

Handle PowCyc(Handle a, Handle e) {
  if (e == INT_0) return INT_1;
  if (e == INT_1) return a;
  int64_t x = HdToInt(e);
  if (a == PtrBag(CycLastE)[0]) {
    // A power of the last E(n): one entry, then the normal form.
    int n = CycLastN;
    PtrBag(HdResult)[((x % n) + n) % n] = INT_1;
    ConvertToBase(HdResult, n);
    return Cyclotomic(HdResult, n, 1);
  }
  if (CycTerms(a) == 1) {
    // (c E(n)^j)^e = c^e E(n)^(e j): c^e may be a rational.
    int n = CycOrder(a), j = CycExps(a)[1];
    Handle ce = POW(CycCoefs(a)[1], e);
    PtrBag(HdResult)[((x * j) % n + n) % n] = ce;
    ConvertToBase(HdResult, n);
    return Cyclotomic(HdResult, n, 1);
  }
  EnterKernel();
  if (x < 0) {
    a = QuoCyc(INT_1, a);
    x = -x;
  }
  Handle res = INT_1, sq = a;
  for (;;) {
    if (x & 1) res = ProdCyc(res, sq);
    x >>= 1;
    if (x == 0) break;
    sq = ProdCyc(sq, sq);
  }
  return Keep(res);
}

Handle EqCyc(Handle a, Handle b) {
  if (BagSize(a) != BagSize(b) || CycOrder(a) != CycOrder(b)) return HdFalse;
  int k = CycTerms(a);
  if (!std::equal(CycExps(a) + 1, CycExps(a) + k + 1, CycExps(b) + 1)) return HdFalse;
  for (int i = 1; i <= k; i++) {
    Handle x = CycCoefs(a)[i], y = CycCoefs(b)[i];
    if (x != y && ((x & y & 1) || EQ(x, y) != HdTrue)) return HdFalse;
  }
  return HdTrue;
}

// A smaller order is less.  For equal orders the terms are compared
// position by position: where the exponents differ, the operand with the
// smaller one has a coefficient there and the other has 0; where they agree
// and the coefficients differ, the coefficients decide; an operand that
// runs out of terms has the coefficient 0.
Handle LtCyc(Handle a, Handle b) {
  int na = CycOrder(a), nb = CycOrder(b);
  if (na != nb) return BoolHd(na < nb);
  int ka = CycTerms(a), kb = CycTerms(b);
  for (int i = 1; i <= ka && i <= kb; i++) {
    int ea = CycExps(a)[i], eb = CycExps(b)[i];
    Handle x = CycCoefs(a)[i], y = CycCoefs(b)[i];
    if (ea < eb) return LT(x, INT_0);
    if (ea > eb) return LT(INT_0, y);
    if (x != y && ((x & y & 1) || EQ(x, y) != HdTrue)) return LT(x, y);
  }
  if (ka < kb) return LT(INT_0, CycCoefs(b)[ka + 1]);
  if (ka > kb) return LT(CycCoefs(a)[kb + 1], INT_0);
  return HdFalse;
}

// Each term in ascending order of exponent; a coefficient 1 or -1 is left
// out, "+" joins a positive term to the ones before it.
void PrCyc(Handle h) {
  int n = CycOrder(h), k = CycTerms(h);
  Pr("%>");
  for (int i = 1; i <= k; i++) {
    Handle c = CycCoefs(h)[i];
    int e = CycExps(h)[i];
    bool first = i == 1;
    if (c == INT_1) {
      if (e == 0)
        Pr("1");
      else if (e == 1)
        Pr(first ? "%>E(%d%<)" : "%>+E(%d%<)", n);
      else
        Pr(first ? "%>E(%d)%>^%2<%d" : "%>+E(%d)%>^%2<%d", n, e);
    } else if (c == INT_M1) {
      if (e == 0)
        Pr("%>-%<1");
      else if (e == 1)
        Pr("%>-E(%d%<)", n);
      else
        Pr("%>-E(%d)%>^%2<%d", n, e);
    } else if (e == 0) {
      Print(c);
    } else {
      Pr(!first && LT(INT_0, c) == HdTrue ? "%>+" : "%>");
      Print(c);
      if (e == 1)
        Pr("%>*%<E(%d%<)", n);
      else
        Pr("%>*%<E(%d)%>^%2<%d", n, e);
    }
  }
  Pr("%<");
}

// ---- built-ins ----------------------------------------------------------------

namespace {

inline int TypeOf(Handle h) { return h == 0 ? int(TVoid) : BagType(h); }

Handle FunE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: E(<n>)");
  Handle hn = EvalArg(call, 1);
  if (hn == 0 || !IsSmallInt(hn) || HdToInt(hn) < 1) return Error("E: <n> must be a positive integer");
  int n = HdToInt(hn);
  if (n > MaxCycOrder) return Error("E: <n> must be at most 65536");
  if (n == 1) return INT_1;
  if (n == 2) return INT_M1;
  if (n == CycLastN) return PtrBag(CycLastE)[0];
  CycLastN = n;
  GrowResult(n);
  PtrBag(HdResult)[1] = INT_1;
  ConvertToBase(HdResult, n);
  Handle r = Cyclotomic(HdResult, n, 1);
  PtrBag(CycLastE)[0] = r;
  return r;
}

Handle FunIsCyc(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsCyc( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error("IsCyc: function must return a value");
  int t = BagType(v);
  return BoolHd(t >= TInt && t <= TCyc);
}

Handle FunIsCycInt(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsCycInt( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error("IsCycInt: function must return a value");
  int t = BagType(v);
  if (IsIntType(t)) return HdTrue;
  if (t != TCyc) return HdFalse;
  int k = CycTerms(v);
  for (int i = 1; i <= k; i++)
    if (TypeOf(CycCoefs(v)[i]) == TRat) return HdFalse;
  return HdTrue;
}

// The order of a cyclotomic, or the lcm of the orders of a list's entries,
// formed by the integer kernel: it can pass any machine word.
Handle FunNofCyc(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: NofCyc( <cyc> )");
  Handle x = EvalArg(call, 1);
  int t = TypeOf(x);
  if (IsRatType(t)) return INT_1;
  if (t == TCyc) return IntToHd(CycOrder(x));
  if (t != TList && t != TSet && t != TVector)
    return Error("NofCyc: <cyc> must be a cyclotomic or a list");
  Handle l = INT_1;
  int len = LEN_LIST(x);
  for (int i = 1; i <= len; i++) {
    Handle y = ELMF_LIST(x, i);
    int ty = TypeOf(y);
    if (IsRatType(ty)) continue;
    if (ty != TCyc) return Error("NofCyc: <list>[%d] must be a cyclotomic", i);
    Handle o = IntToHd(CycOrder(y));
    l = ProdInt(QuoInt(l, GcdInt(l, o)), o);
  }
  return l;
}

Handle FunCoeffsCyc(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: COEFFSCYC( <cyc> )");
  Handle x = EvalArg(call, 1);
  int t = TypeOf(x);
  if (IsRatType(t)) {
    Handle l = NewPlist(1);
    PtrBag(l)[1] = x;
    return l;
  }
  if (t != TCyc) return Error("COEFFSCYC: <cyc> must be a cyclotomic");
  int n = CycOrder(x), k = CycTerms(x);
  Handle l = NewPlist(n);
  Handle *w = PtrBag(l);
  for (int i = 1; i <= n; i++) w[i] = INT_0;
  for (int j = 1; j <= k; j++) w[CycExps(x)[j] + 1] = CycCoefs(x)[j];
  return l;
}

// The image of cyc under E(n) -> E(n)^ord.  ord is evaluated first.
Handle FunGaloisCyc(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: GaloisCyc( <cyc>, <ord> )");
  Handle ord = EvalArg(call, 2);
  if (ord == 0 || !IsSmallInt(ord)) return Error("GaloisCyc: <ord> must be an integer");
  Handle x = EvalArg(call, 1);
  int t = TypeOf(x);
  if (IsRatType(t)) return x;
  if (t != TCyc) return Error("GaloisCyc: <cyc> must be a cyclotomic");
  int n = CycOrder(x), k = CycTerms(x);
  int64_t h = (int64_t(HdToInt(ord)) % n + n) % n;
  int l = std::gcd(n, int(h));
  bool sqfree = IsSquarefree(n);
  if (h == 1) return x;
  if (h == 0 || (n % 2 == 0 && h == n / 2)) {
    // Every E(n)^e becomes 1, or (-1)^e.
    Handle s = INT_0;
    for (int j = 1; j <= k; j++) {
      Handle c = CycCoefs(x)[j];
      s = h != 0 && CycExps(x)[j] % 2 == 1 ? CoefDiff(s, c) : CoefSum(s, c);
    }
    return s;
  }
  Handle *c = PtrBag(HdResult);
  if (l == 1) {
    for (int j = 1; j <= k; j++) c[(h * CycExps(x)[j]) % n] = CycCoefs(x)[j];
    if (sqfree || (h == n - 1 && n % 2 == 1)) return Cyclotomic(HdResult, n, n);
    ConvertToBase(HdResult, n);
    return Cyclotomic(HdResult, n, 1);
  }
  // Several terms may meet at one exponent.
  for (int j = 1; j <= k; j++) AddEntry(c, int((h * CycExps(x)[j]) % n), CycCoefs(x)[j], false);
  if (!sqfree) ConvertToBase(HdResult, n);
  return Cyclotomic(HdResult, n, 1);
}

}  // namespace

void InitCyc() {
  HdResult = NewBag(TList, 4 * 1000);
  for (int i = 0; i < 1000; i++) PtrBag(HdResult)[i] = INT_0;
  CycLastE = NewBag(TList, 4);
  CycLastN = 0;

  InstEvFunc(TCyc, EvCyc);
  InstPrFunc(TCyc, PrCyc);
  for (int t = TInt; t <= TRat; t++) {
    TabSum[t][TCyc] = TabSum[TCyc][t] = SumCyc;
    TabDiff[t][TCyc] = TabDiff[TCyc][t] = DiffCyc;
    TabProd[t][TCyc] = TabProd[TCyc][t] = ProdCycI;
    TabQuo[t][TCyc] = TabQuo[TCyc][t] = QuoCyc;
    TabLt[t][TCyc] = IsTrue;
    TabLt[TCyc][t] = IsFalse;
  }
  TabSum[TCyc][TCyc] = SumCyc;
  TabDiff[TCyc][TCyc] = DiffCyc;
  TabProd[TCyc][TCyc] = ProdCyc;
  TabQuo[TCyc][TCyc] = QuoCyc;
  TabPow[TCyc][TInt] = PowCyc;
  TabEq[TCyc][TCyc] = EqCyc;
  TabLt[TCyc][TCyc] = LtCyc;

  InstIntFunc("E", FunE);
  InstIntFunc("IsCyc", FunIsCyc);
  InstIntFunc("IsCycInt", FunIsCycInt);
  InstIntFunc("NofCyc", FunNofCyc);
  InstIntFunc("COEFFSCYC", FunCoeffsCyc);
  InstIntFunc("GaloisCyc", FunGaloisCyc);
}
