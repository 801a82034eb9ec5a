// The list interface: the per-type tables of list operations with their
// defaults, the extended type XType, the kind queries and their built-ins, and
// InitList, which installs the generic list entries in the evaluator's tables.
#include "lists/list.h"

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"

// Nonzero marks a list type; IsVector looks for 2 and IsMat for 3. InitList fills these tables
// with defaults, so a type's own entries, such as those of InitBlist, must be installed after it
// has run.
int TabIsList[NrOpTypes];
int (*TabLenList[NrOpTypes])(Handle list);
Handle (*TabElmList[NrOpTypes])(Handle list, int pos);
Handle (*TabElmfList[NrOpTypes])(Handle list, int pos);
Handle (*TabElmlList[NrOpTypes])(Handle list, int pos);
Handle (*TabElmrList[NrOpTypes])(Handle list, int pos);
Handle (*TabElmsList[NrOpTypes])(Handle list, Handle poss);
Handle (*TabAssList[NrOpTypes])(Handle list, int pos, Handle val);
Handle (*TabAsssList[NrOpTypes])(Handle list, Handle poss, Handle vals);
int (*TabPosList[NrOpTypes])(Handle list, Handle val, int start);
void (*TabPlainList[NrOpTypes])(Handle list);
int (*TabIsDenseList[NrOpTypes])(Handle list);
int (*TabIsPossList[NrOpTypes])(Handle list);
// Here the default is a null pointer instead of a function, so a caller has to test the entry
// before calling it, as XType does.
int (*TabIsXTypeList[NrOpTypes])(Handle value);
Handle (*TabDepthVector[NrOpTypes])(Handle vec);

// ---- defaults: the value is not a list -------------------------------------

// A length or position handed back from the break loop must be a small
// integer; anything else is asked for again.
static int AskInt(const char *msg) {
  Handle v = Error(msg);
  while (!IsSmallInt(v)) v = Error(msg);
  return HdToInt(v);
}

int CantLenList(Handle list) { return AskInt("Length: <list> must be a list"); }

Handle CantElmList(Handle list, int pos) { return Error("List Element: <list> must be a list"); }

Handle CantElmsList(Handle list, Handle poss) { return Error("List Elements: <list> must be a list"); }

Handle CantAssList(Handle list, int pos, Handle val) {
  return Error("List Assignment: <list> must be a list");
}

Handle CantAsssList(Handle list, Handle poss, Handle vals) {
  return Error("List Assignment: <list> must be a list");
}

int CantPosList(Handle list, Handle val, int start) {
  return AskInt("Position: <list> must be a list");
}

// There is no result to hand back, so whatever Error returns is dropped and the value keeps its
// layout.
void CantPlainList(Handle list) { Error("Panic: cannot convert <list> to a plain list"); }

// The two property queries answer 0 for a value that is not a list, without raising an error.
int NotIsDenseList(Handle list) { return 0; }

int NotIsPossList(Handle list) { return 0; }

Handle CantDepthVector(Handle vec) { return Error("DepthVector: <list> must be a vector"); }

// ---- nesting levels ---------------------------------------------------------

int NrNest = 0;
int NestBarrier = 0;

NestKey NestCheckpoints[32];

// ---- extended types and kinds ----------------------------------------------

int XType(Handle value) {
  // An immediate integer has no bag header, so it must be recognized before HR is applied.
  if (IsSmallInt(value)) return TInt;
  int t = HR(value)->type;
  // Scalars, records and types outside the operation tables are their own extended type.
  if (t <= TFuncInt || t == TRec || t >= NrOpTypes) return t;
  // The recognizers are asked from TListX down to TList and the first to accept decides, so the
  // order of the type codes matters when several would accept the same value.
  for (int k = TListX; k >= TList; --k)
    if (TabIsXTypeList[k] != nullptr && TabIsXTypeList[k](value) != 0) return k;
  // A value that no recognizer claims is treated as a generic list.
  return TListX;
}

int IsList(Handle value) {
  // A value that is not a list is left untouched; a list is converted in place. Callers such as
  // BlistList use this function for that conversion alone, ignoring the result.
  if (TabIsList[ListCol(value)] == 0) return 0;
  PLAIN_LIST(value);
  return 1;
}

int IsVector(Handle value) {
  // The cheap test comes first, so XType and its recognizers run only for lists. A matrix has the
  // value 3 and is therefore not a vector here.
  return TabIsList[ListCol(value)] != 0 && TabIsList[XType(value)] == 2;
}

int IsMat(Handle value) {
  return TabIsList[ListCol(value)] != 0 && TabIsList[XType(value)] == 3;
}

// A list value evaluates to itself: the same handle is returned, not a copy.
Handle EvList(Handle list) { return list; }

// The depth of a vector or generic list: the first position whose entry
// differs from the zero of the entries (0 times the first entry).
Handle DepthListx(Handle list) {
  int n = LEN_LIST(list);
  // An empty list has depth 1, in line with the rule that a list of zeros has depth length + 1.
  if (n == 0) return IntToHd(1);
  Handle first = ELML_LIST(list, 1);
  if (first == 0) return Error("DepthVector: <list> must be a vector");
  // Multiplying by 0 yields the zero that belongs to the kind of the first entry, which need not
  // be the integer 0.
  Handle zero = IsSmallInt(first) ? INT_0 : PROD(INT_0, first);
  int i;
  for (i = 1; i <= n; ++i) {
    Handle e = FetchL(list, i);
    // Holes and nested lists are refused, but only up to the first nonzero entry, where the loop
    // ends.
    if (e == 0 || (!IsSmallInt(e) && HR(e)->type >= TList && HR(e)->type <= TRange))
      return Error("DepthVector: <list> must be a vector");
    // The same handle needs no call of EQ, which makes leading integer zeros quick to pass.
    if (e == zero) continue;
    if (EQ(zero, e) == HdFalse) break;
  }
  // For [0,0,3,0] the loop breaks at 3. For [0,0] it runs out with i = 3, one beyond the length.
  return IntToHd(i);
}

// ---- built-ins --------------------------------------------------------------

static Handle FunIsList(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsList( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsList: function must return a value");
  return BoolHd(IS_LIST(obj));
}

static Handle FunIsVector(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsVector( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsVector: function must return value");
  return BoolHd(IsVector(obj));
}

static Handle FunIsMat(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsMat( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsMat: function must return value");
  return BoolHd(IsMat(obj));
}

static Handle FunDepthVector(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: DepthVector( <vec> )");
  Handle vec = EvalArg(call, 1);
  int x = XType(vec);
  // Such a type has no row in the table, so indexing TabDepthVector with it would read past the
  // end.
  if (x >= NrOpTypes) return CantDepthVector(vec);
  return TabDepthVector[x](vec);
}

// ---- start-up ----------------------------------------------------------------

void InitList() {
  // Every type first gets the entries of a value that is not a list, so a lookup for a type
  // without list operations still finds a callable function.
  for (int t = 0; t < NrOpTypes; ++t) {
    TabIsList[t] = 0;
    TabLenList[t] = CantLenList;
    TabElmList[t] = CantElmList;
    TabElmfList[t] = CantElmList;
    TabElmlList[t] = CantElmList;
    TabElmrList[t] = CantElmList;
    TabElmsList[t] = CantElmsList;
    TabAssList[t] = CantAssList;
    TabAsssList[t] = CantAsssList;
    TabPosList[t] = CantPosList;
    TabPlainList[t] = CantPlainList;
    TabIsDenseList[t] = NotIsDenseList;
    TabIsPossList[t] = NotIsPossList;
    TabIsXTypeList[t] = nullptr;
  }

  for (int t = 0; t < NrOpTypes; ++t) TabDepthVector[t] = CantDepthVector;
  // FunDepthVector looks up the extended type, so a plain list reaches these entries according to
  // what XType makes of its contents.
  TabDepthVector[TListX] = DepthListx;
  TabDepthVector[TVector] = DepthListx;

  for (int t = TList; t <= TRange; ++t) {
    InstEvFunc(t, EvList);
    InstPrFunc(t, PrList);
  }

  // All pairs are filled, so lists in different layouts can be compared with each other. A type
  // may later replace its own pair with something faster, as EqBlist does.
  for (int l = TList; l <= TRange; ++l)
    for (int r = TList; r <= TRange; ++r) {
      TabEq[l][r] = EqList;
      TabLt[l][r] = LtList;
    }

  // The two arrays run in parallel: the function at index k of redispatch goes into the table at
  // index k here, so their orders must agree.
  static BinFunc (*const tables[7])[NrOpTypes] = {TabSum, TabDiff, TabProd, TabQuo,
                                                   TabMod, TabPow,  TabComm};
  static const BinFunc redispatch[7] = {SumList, DiffList, ProdList, QuoList,
                                        ModList, PowList,  CommList};
  for (int k = 0; k < 7; ++k) {
    BinFunc(*tab)[NrOpTypes] = tables[k];
    // An operand stored as TList, TSet or TRange on either side selects the function from
    // redispatch, whatever the other operand's type from 1 to TRange.
    for (int j = 1; j <= TRange; ++j) {
      tab[j][TList] = tab[j][TSet] = tab[j][TRange] = redispatch[k];
      tab[TList][j] = tab[TSet][j] = tab[TRange][j] = redispatch[k];
    }
  }

  // These entries pair each scalar type with a generic list. Quotients are set only for a list on
  // the left and TabMod only for a list on the right.
  for (int k = 1; k <= TFuncInt; ++k) {
    TabSum[k][TListX] = SumSclList;
    TabSum[TListX][k] = SumListScl;
    TabDiff[k][TListX] = DiffSclList;
    TabDiff[TListX][k] = DiffListScl;
    TabProd[k][TListX] = ProdSclList;
    TabProd[TListX][k] = ProdListScl;
    TabQuo[TListX][k] = QuoLists;
    TabMod[k][TListX] = ModLists;
  }

  InstEvFunc(TListElm, EvElmList);
  InstEvFunc(TListElmLevel, EvElmListLevel);
  InstEvFunc(TListElms, EvElmsList);
  InstEvFunc(TListElmsLevel, EvElmsListLevel);
  InstEvFunc(TListAss, EvAssList);
  InstEvFunc(TListAssLevel, EvAssListLevel);
  InstEvFunc(TListAsss, EvAsssList);
  InstEvFunc(TListAsssLevel, EvAsssListLevel);
  InstPrFunc(TListElm, PrElmList);
  InstPrFunc(TListElmLevel, PrElmList);
  InstPrFunc(TListElms, PrElmsList);
  InstPrFunc(TListElmsLevel, PrElmsList);
  // The loop relies on the assignment types having consecutive codes from TListAss to
  // TListAsssLevel; they share one printing function.
  for (int t = TListAss; t <= TListAsssLevel; ++t) InstPrFunc(t, PrAssList);
  InstEvFunc(TIn, EvIn);

  InstIntFunc("IsList", FunIsList);
  InstIntFunc("IsVector", FunIsVector);
  InstIntFunc("IsMat", FunIsMat);
  InstGenericListFuncs();  // Length, Add, Append, Position and the actions
  InstIntFunc("DepthVector", FunDepthVector);
}
