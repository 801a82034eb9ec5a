// Generic list arithmetic, comparison and printing.  The operations work
// through the list tables and dispatch every step through the operation
// tables, so that the entries' own arithmetic decides it.
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "system/system.h"

// Each entry-wise operation and comparison is one nesting level (see
// NestLevel): a list that contains itself is stopped as soon as the nesting
// repeats itself, a merely deep one at the native stack's guard, and the
// interrupt key ends any of them.
#define ZEM_NEST_GUARD(OP, L, R)                     \
  NestLevel nestLevel;                               \
  if (int stop = NestStop(OP, L, R); stop != 0)      \
  return Error(stop == NestInterrupted ? "user interrupt" : "List: <list> nested too deeply")

// ---- re-dispatch by the extended types ---------------------------------------

// The cell of the same table at the extended types of both operands (left
// first).  A default cell reports its message naming the extended types.
#define ZEM_REDISPATCH(NAME, TABLE, CANT, MESSAGE)                   \
  Handle NAME(Handle l, Handle r) {                                   \
    int xl = XType(l);                                                \
    int xr = XType(r);                                                \
    if (xl >= NrOpTypes || xr >= NrOpTypes) return CANT(l, r);        \
    BinFunc f = TABLE[xl][xr];                                        \
    if (f == CANT) return Error(MESSAGE, NameType[xl], NameType[xr]); \
    return f(l, r);                                                   \
  }
ZEM_REDISPATCH(SumList, TabSum, CantSum, "operations: sum of %s and %s is not defined")
ZEM_REDISPATCH(DiffList, TabDiff, CantDiff, "operations difference of %s and %s is not defined")
ZEM_REDISPATCH(ProdList, TabProd, CantProd, "operations: product of %s and %s is not defined")
ZEM_REDISPATCH(QuoList, TabQuo, CantQuo, "operations: quotient of %s and %s is not defined")
ZEM_REDISPATCH(ModList, TabMod, CantMod, "operations: remainder of %s and %s is not defined")
ZEM_REDISPATCH(PowList, TabPow, CantPow, "operations: power of %s and %s is not defined")
ZEM_REDISPATCH(CommList, TabComm, CantComm, "operations: commutator of %s and %s is not defined")
#undef ZEM_REDISPATCH

// ---- entry arithmetic with the small-integer shortcut --------------------------

static inline Handle SumHd(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) + HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return SUM(a, b);
}

static inline Handle DiffHd(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) - HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return DIFF(a, b);
}

static inline Handle ProdHd(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) * HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return PROD(a, b);
}

// ---- a scalar and a list ---------------------------------------------------------

// A new plain list of the list's entries combined with the scalar, the scalar
// on its own side; holes stay holes.  One storage level holds the
// intermediate values of the whole loop.
template <Handle (*Op)(Handle, Handle), int Kind>
static inline Handle SclList(Handle s, Handle l) {
  ZEM_NEST_GUARD(Kind, s, l);
  EnterKernel();
  int n = LenList(l);
  Handle res = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchR(l, i);
    if (e == 0) continue;
    Handle v = Op(s, e);
    PtrBag(res)[i] = v;
  }
  ExitKernel(res);
  return res;
}

template <Handle (*Op)(Handle, Handle), int Kind>
static inline Handle ListScl(Handle l, Handle s) {
  ZEM_NEST_GUARD(Kind, l, s);
  EnterKernel();
  int n = LenList(l);
  Handle res = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchL(l, i);
    if (e == 0) continue;
    Handle v = Op(e, s);
    PtrBag(res)[i] = v;
  }
  ExitKernel(res);
  return res;
}

Handle SumSclList(Handle s, Handle l) { return SclList<SumHd, NestSumSclList>(s, l); }
Handle SumListScl(Handle l, Handle s) { return ListScl<SumHd, NestSumListScl>(l, s); }
Handle DiffSclList(Handle s, Handle l) { return SclList<DiffHd, NestDiffSclList>(s, l); }
Handle DiffListScl(Handle l, Handle s) { return ListScl<DiffHd, NestDiffListScl>(l, s); }
Handle ProdSclList(Handle s, Handle l) { return SclList<ProdHd, NestProdSclList>(s, l); }
Handle ProdListScl(Handle l, Handle s) { return ListScl<ProdHd, NestProdListScl>(l, s); }

// ---- two lists -------------------------------------------------------------------

// Entry by entry; a position that is a hole in either operand is a hole of the
// result.
template <Handle (*Op)(Handle, Handle), int Kind>
static inline Handle ListList(Handle l, Handle r, const char *lengthMessage) {
  ZEM_NEST_GUARD(Kind, l, r);
  EnterKernel();
  int n = LenList(l);
  if (n != LenList(r)) {
    Handle v = Error(lengthMessage);
    ExitKernel(v);
    return v;
  }
  Handle res = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle a = FetchL(l, i);
    if (a == 0) continue;
    Handle b = FetchR(r, i);
    if (b == 0) continue;
    Handle v = Op(a, b);
    PtrBag(res)[i] = v;
  }
  ExitKernel(res);
  return res;
}

Handle SumListList(Handle l, Handle r) {
  return ListList<SumHd, NestSumListList>(l, r, "Vector +: lists must have the same length");
}

Handle DiffListList(Handle l, Handle r) {
  return ListList<DiffHd, NestDiffListList>(l, r, "Vector -: lists must have the same length");
}

// The scalar product.  A position that is a hole in either operand adds
// nothing; with no term at all the product is 0.
Handle ProdListList(Handle l, Handle r) {
  ZEM_NEST_GUARD(NestProdListList, l, r);
  EnterKernel();
  int n = LenList(l);
  if (n != LenList(r)) {
    Handle v = Error("Vector *: lists must have the same length");
    ExitKernel(v);
    return v;
  }
  Handle acc = 0;
  for (int i = 1; i <= n; ++i) {
    Handle a = FetchL(l, i);
    if (a == 0) continue;
    Handle b = FetchR(r, i);
    if (b == 0) continue;
    Handle p = ProdHd(a, b);
    acc = acc == 0 ? p : SumHd(acc, p);
  }
  if (acc == 0) acc = INT_0;
  ExitKernel(acc);
  return acc;
}

// Quotients and conjugates from products and inverses, each computed once.
static const Handle MinusOne = IntToHd(-1);

Handle QuoLists(Handle l, Handle r) {
  Handle inv = POW(r, MinusOne);
  return PROD(l, inv);
}

Handle ModLists(Handle l, Handle r) {
  Handle inv = POW(l, MinusOne);
  return PROD(inv, r);
}

Handle PowLists(Handle l, Handle r) {
  Handle q = MOD(r, l);
  return PROD(q, r);
}

Handle CommLists(Handle l, Handle r) {
  Handle a = PROD(r, l);
  Handle b = POW(a, MinusOne);
  Handle c = PROD(l, r);
  return PROD(b, c);
}

// ---- comparison ------------------------------------------------------------------

Handle EqList(Handle l, Handle r) {
  ZEM_NEST_GUARD(NestEqList, l, r);
  int n = LenList(l);
  if (n != LenList(r)) return HdFalse;
  for (int i = 1; i <= n; ++i) {
    Handle a = FetchL(l, i);
    Handle b = FetchR(r, i);
    if (a == b) continue;  // identical, or both holes
    if (a == 0 || b == 0) return HdFalse;
    if (EQ(a, b) == HdFalse) return HdFalse;
  }
  return HdTrue;
}

// Lexicographic; a hole is less than any entry, and a proper prefix is less.
Handle LtList(Handle l, Handle r) {
  ZEM_NEST_GUARD(NestLtList, l, r);
  int nl = LenList(l), nr = LenList(r);
  int n = nl < nr ? nl : nr;
  for (int i = 1; i <= n; ++i) {
    Handle a = FetchL(l, i);
    Handle b = FetchR(r, i);
    if (a == b) continue;
    if (a == 0) return HdTrue;
    if (b == 0) return HdFalse;
    if (EQ(a, b) == HdFalse) return LT(a, b);
  }
  return nl < nr ? HdTrue : HdFalse;
}

// ---- printing --------------------------------------------------------------------

// [ 1, 2 ]; the empty list as [  ]; a hole as an empty place: [ 1,, 3 ], [ , 2 ].
void PrList(Handle list) {
  int n = LenList(list);
  Pr("%2>[ %2>");
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchF(list, i);
    if (e != 0) {
      if (i > 1) Pr("%<,%< %2>");
      Print(e);
    } else if (i > 1) {
      Pr("%2<,%2>");
    }
  }
  Pr(" %4<]");
}
