// The generic list built-ins, which take a list of any representation: its
// length, appending one entry or a whole list in place, searching for an
// entry, and the standard actions of an element on points, pairs, tuples and
// sets.  Each handler evaluates its own arguments, in the order noted.
#include "groups/permutat.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/set.h"

static Handle FunLength(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: Length( <list> )");
  Handle list = EvalArg(call, 1);
  if (BagType(list) == TList) return PtrBag(list)[0];
  return IntToHd(LEN_LIST(list));
}

static Handle FunAdd(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: Add( <list>, <val> )");
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error("Add: <list> must be a list");
  Handle val = EvalArg(call, 2);
  if (val == HdVoid) return Error("Add: function must return a value");
  if (BagType(list) == TList) {
    int n = LenPlist(list);
    GrowPlist(list, n + 1);
    PtrBag(list)[n + 1] = val;
  } else {
    ASS_LIST(list, LEN_LIST(list) + 1, val);
  }
  return HdVoid;
}

// list1 becomes a plain list first, even when list2 is then refused.
static Handle FunAppend(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: Append( <list1>, <list2> )");
  Handle l1 = EvalArg(call, 1);
  Handle l2 = EvalArg(call, 2);
  if (!IS_LIST(l1)) return Error("Append: <list1> must be a list");
  PLAIN_LIST(l1);
  Retype(l1, TList);
  if (!IS_LIST(l2)) return Error("Append: <list2> must be a list");
  int a = LenPlist(l1), b = LenList(l2);
  if (b == 0) return HdVoid;
  GrowPlist(l1, a + b);
  if (BagType(l2) == TList) {
    // A list appended to itself reads words 1..a and writes a+1..2a.
    std::memcpy(PtrBag(l1) + a + 1, PtrBag(l2) + 1, 4 * size_t(b));
  } else {
    for (int i = 1; i <= b; ++i) {
      Handle e = ELMF_LIST(l2, i);
      PtrBag(l1)[a + i] = e;
    }
  }
  return HdVoid;
}

// start, then obj, then list.
static Handle FunPosition(Handle call) {
  int na = NrArgs(call);
  if (na != 2 && na != 3) return Error("usage: Position( <list>, <obj> )");
  int start = 0;
  if (na == 3) {
    Handle s = EvalArg(call, 3);
    if (!IsSmallInt(s) || HdToInt(s) < 0) return Error("Position: <start> must be a nonnegative int");
    start = HdToInt(s);
  }
  Handle obj = EvalArg(call, 2);
  if (obj == HdVoid) return Error("Position: function must return a value");
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error("Position: <list> must be a list");
  int p = POS_LIST(list, obj, start);
  return p > 0 ? IntToHd(p) : HdFalse;
}

// ---- actions ---------------------------------------------------------------------

static Handle FunOnPoints(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnPoints( <point>, <g> )");
  Handle point = EvalArg(call, 1);
  Handle g = EvalArg(call, 2);
  return POW(point, g);
}

static Handle FunOnRight(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnRight( <point>, <g> )");
  Handle point = EvalArg(call, 1);
  Handle g = EvalArg(call, 2);
  return PROD(point, g);
}

static Handle FunOnLeft(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnLeft( <point>, <g> )");
  Handle point = EvalArg(call, 1);
  Handle g = EvalArg(call, 2);
  return PROD(g, point);
}

// Stores entry i of list raised to g at position i of the new plain list res;
// a hole stays a hole.  The power may run code of the language, so the list
// is read afresh.
static void ImageAt(Handle res, Handle list, int i, Handle g) {
  Handle x = FetchF(list, i);
  if (x == 0) return;
  Handle y = POW(x, g);
  PtrBag(res)[i] = y;
}

static Handle FunOnPairs(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnPairs( <pair>, <g> )");
  Handle pair = EvalArg(call, 1);
  if (!IS_LIST(pair)) return Error("OnPairs: <pair> must be a list");
  Handle g = EvalArg(call, 2);
  if (LEN_LIST(pair) != 2) return Error("<pair> must be a list of length 2");
  Handle res = NewPlist(2);
  ImageAt(res, pair, 1, g);
  ImageAt(res, pair, 2, g);
  return res;
}

static Handle FunOnTuples(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnTuples( <tuple>, <g> )");
  Handle tuple = EvalArg(call, 1);
  if (!IS_LIST(tuple)) return Error("OnTuples: <tuple> must be a list");
  Handle g = EvalArg(call, 2);
  if (IsPerm(g)) {
    PLAIN_LIST(tuple);
    return OnTuplesPerm(tuple, g);
  }
  int n = LEN_LIST(tuple);
  Handle res = NewPlist(n);
  for (int i = n; i >= 1; --i) ImageAt(res, tuple, i, g);
  return res;
}

static Handle FunOnSets(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: OnSets( <tuple>, <g> )");
  Handle set = EvalArg(call, 1);
  if (!IsSet(set)) return Error("OnSets: <tuple> must be a set");
  Handle g = EvalArg(call, 2);
  if (IsPerm(g)) return OnSetsPerm(set, g);
  int n = LenList(set);
  Handle res = NewPlist(n);
  int k = 0;
  bool mut = false;
  for (int i = 1; i <= n; ++i) {
    Handle x = FetchF(set, i);
    if (x == 0) continue;
    Handle y = POW(x, g);
    mut |= IsMutableEntry(y);
    PtrBag(res)[++k] = y;
  }
  SortSetBag(res, k, mut);
  return res;
}

void InstGenericListFuncs() {
  InstIntFunc("Length", FunLength);
  InstIntFunc("Add", FunAdd);
  InstIntFunc("Append", FunAppend);
  InstIntFunc("Position", FunPosition);
  InstIntFunc("OnPoints", FunOnPoints);
  InstIntFunc("OnPairs", FunOnPairs);
  InstIntFunc("OnTuples", FunOnTuples);
  InstIntFunc("OnSets", FunOnSets);
  InstIntFunc("OnRight", FunOnRight);
  InstIntFunc("OnLeft", FunOnLeft);
}
