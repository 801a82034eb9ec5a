// Unknowns: a TUnknown bag holds one signed 32-bit number, the unknown's
// number (>= 1), and no handles.  Any result of arithmetic with an unknown
// that is not obviously determined is a fresh unknown; the rules recognise
// the immediates 0 and 1 by identity of the handle, nothing else.
#include "numbers/unknown.h"

#include <cstring>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"

int32_t LargestUnknown = 0;

namespace {

const Handle INT_1 = IntToHd(1);

inline bool IsUnknownBag(Handle h) { return !IsSmallInt(h) && HR(h)->type == TUnknown; }

inline int32_t NumberOf(Handle u) {
  int32_t n;
  std::memcpy(&n, BagData(u), 4);
  return n;
}

Handle MakeUnknown(int32_t n) {
  Handle u = NewBag(TUnknown, 4);
  std::memcpy(BagData(u), &n, 4);
  return u;
}

Handle FunUnknown(Handle call) {
  int nargs = NrArgs(call);
  if (nargs == 0) return NewUnknown();
  if (nargs != 1) return Error("usage: Unknown() or Unknown(<n>)");
  Handle n = EvalArg(call, 1);
  if (n == 0 || !IsSmallInt(n) || HdToInt(n) < 1) return Error("Unknown: <n> must be a positive integer");
  int32_t k = HdToInt(n);
  if (LargestUnknown < k) LargestUnknown = k;
  return MakeUnknown(k);
}

Handle FunIsUnknown(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsUnknown( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error("IsUnknown: function must return a value");
  return BoolHd(IsUnknownBag(v));
}

}  // namespace

Handle NewUnknown() { return MakeUnknown(++LargestUnknown); }

Handle EvUnknown(Handle h) { return h; }

Handle SumUnknown(Handle a, Handle b) {
  if (a == INT_0) return b;
  if (b == INT_0) return a;
  return NewUnknown();
}

Handle DiffUnknown(Handle a, Handle b) {
  if (b == INT_0) return a;
  if (IsUnknownBag(a) && IsUnknownBag(b) && NumberOf(a) == NumberOf(b)) return INT_0;
  return NewUnknown();
}

Handle ProdUnknown(Handle a, Handle b) {
  if (a == INT_0 || b == INT_0) return INT_0;
  if (a == INT_1) return b;
  if (b == INT_1) return a;
  return NewUnknown();
}

Handle QuoUnknown(Handle a, Handle b) {
  if (b == INT_0) return Error("divisor must be nonzero");
  if (IsUnknownBag(b)) return Error("divisor must no be unknown (could be zero)");
  if (b == INT_1) return a;
  return NewUnknown();
}

// u^e for an immediate e: u^0 is 1, and any positive power, u^1 included,
// is a fresh unknown.
Handle PowUnknown(Handle a, Handle e) {
  if (e == INT_0) return INT_1;
  if (HdToInt(e) < 0) return Error("divisor must not be unknown (could be zero)");
  return NewUnknown();
}

Handle EqUnknown(Handle a, Handle b) { return BoolHd(NumberOf(a) == NumberOf(b)); }

Handle LtUnknown(Handle a, Handle b) { return BoolHd(NumberOf(a) < NumberOf(b)); }

void PrUnknown(Handle h) { Pr("%>Unknown(%d)%<", NumberOf(h)); }

void InitUnknown() {
  InstEvFunc(TUnknown, EvUnknown);
  InstPrFunc(TUnknown, PrUnknown);
  for (int t = TInt; t <= TUnknown; t++) {
    TabSum[t][TUnknown] = TabSum[TUnknown][t] = SumUnknown;
    TabDiff[t][TUnknown] = TabDiff[TUnknown][t] = DiffUnknown;
    TabProd[t][TUnknown] = TabProd[TUnknown][t] = ProdUnknown;
    TabQuo[t][TUnknown] = TabQuo[TUnknown][t] = QuoUnknown;
  }
  TabPow[TUnknown][TInt] = PowUnknown;
  TabEq[TUnknown][TUnknown] = EqUnknown;
  TabLt[TUnknown][TUnknown] = LtUnknown;
  InstIntFunc("Unknown", FunUnknown);
  InstIntFunc("IsUnknown", FunIsUnknown);
}
