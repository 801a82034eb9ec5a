// The list interface: per-type tables of list operations indexed by the type
// code of the list (codes 0..27), the extended type XType, the kind queries,
// and the generic list arithmetic, comparison and printing.
#pragma once

#include <bit>

#include "kernel/korvel.h"
#include "system/system.h"

extern int TabIsList[NrOpTypes];  // 0 not a list, 1 list, 2 vector, 3 matrix
extern int (*TabLenList[NrOpTypes])(Handle list);
extern Handle (*TabElmList[NrOpTypes])(Handle list, int pos);   // checked
extern Handle (*TabElmfList[NrOpTypes])(Handle list, int pos);  // unchecked, 0 for a hole
extern Handle (*TabElmlList[NrOpTypes])(Handle list, int pos);  // left operand
extern Handle (*TabElmrList[NrOpTypes])(Handle list, int pos);  // right operand
extern Handle (*TabElmsList[NrOpTypes])(Handle list, Handle poss);
extern Handle (*TabAssList[NrOpTypes])(Handle list, int pos, Handle val);
extern Handle (*TabAsssList[NrOpTypes])(Handle list, Handle poss, Handle vals);
extern int (*TabPosList[NrOpTypes])(Handle list, Handle val, int start);
extern void (*TabPlainList[NrOpTypes])(Handle list);
extern int (*TabIsDenseList[NrOpTypes])(Handle list);
extern int (*TabIsPossList[NrOpTypes])(Handle list);
extern int (*TabIsXTypeList[NrOpTypes])(Handle value);
extern Handle (*TabDepthVector[NrOpTypes])(Handle vec);

// The column of a value in the list tables: its type code, or 0 (not a list)
// for codes 28 and above, which never index these tables.
inline int ListCol(Handle h) {
  int t = BagType(h);
  return t < NrOpTypes ? t : 0;
}
inline bool IS_LIST(Handle h) { return TabIsList[ListCol(h)] != 0; }
inline int LEN_LIST(Handle h) { return TabLenList[ListCol(h)](h); }
inline Handle ELM_LIST(Handle h, int i) { return TabElmList[ListCol(h)](h, i); }
inline Handle ELMF_LIST(Handle h, int i) { return TabElmfList[ListCol(h)](h, i); }
inline Handle ELML_LIST(Handle h, int i) { return TabElmlList[ListCol(h)](h, i); }
inline Handle ELMR_LIST(Handle h, int i) { return TabElmrList[ListCol(h)](h, i); }
inline Handle ELMS_LIST(Handle h, Handle poss) { return TabElmsList[ListCol(h)](h, poss); }
inline Handle ASS_LIST(Handle h, int i, Handle v) { return TabAssList[ListCol(h)](h, i, v); }
inline Handle ASSS_LIST(Handle h, Handle poss, Handle v) { return TabAsssList[ListCol(h)](h, poss, v); }
inline int POS_LIST(Handle h, Handle v, int start) { return TabPosList[ListCol(h)](h, v, start); }
inline void PLAIN_LIST(Handle h) { TabPlainList[ListCol(h)](h); }
inline int IS_DENSE_LIST(Handle h) { return TabIsDenseList[ListCol(h)](h); }
inline int IS_POSS_LIST(Handle h) { return TabIsPossList[ListCol(h)](h); }

int XType(Handle value);
int IsList(Handle value);    // converts a list to the plain layout in place
int IsVector(Handle value);
void InitList();
// Installs Length, Add, Append, Position and the actions OnPoints .. OnLeft.
void InstGenericListFuncs();

Handle EvList(Handle list);
void PrList(Handle list);
Handle EqList(Handle l, Handle r);
Handle LtList(Handle l, Handle r);

Handle SumSclList(Handle s, Handle l);
Handle SumListScl(Handle l, Handle s);
Handle DiffSclList(Handle s, Handle l);
Handle DiffListScl(Handle l, Handle s);
Handle ProdSclList(Handle s, Handle l);
Handle ProdListScl(Handle l, Handle s);
Handle SumListList(Handle l, Handle r);
Handle DiffListList(Handle l, Handle r);
Handle ProdListList(Handle l, Handle r);
Handle QuoLists(Handle l, Handle r);
Handle ModLists(Handle l, Handle r);
Handle PowLists(Handle l, Handle r);
Handle CommLists(Handle l, Handle r);

// ---- nesting of the element-wise operations and comparisons -------------------
// These operations recurse into the entries of lists and the values of
// records, so a list or record that contains itself makes them recurse without
// end.  Each running operation is one nesting level.  From a depth of
// NestCheckDepth on, a level entered at a checkpoint depth (a power of two)
// notes its operation and operands, and every deeper level up to the next
// checkpoint compares its own with them.  Without code of the language run in
// between, an operation nested in itself with the same operands repeats itself
// for ever: it is stopped at once, long before the native stack or the
// workspace run out.  A repetition with period p that starts at depth d is
// found before a depth of 4 max(d, p + 1, NestCheckDepth).
enum NestOp : int {
  NestSumSclList = 1, NestSumListScl, NestDiffSclList, NestDiffListScl, NestProdSclList,
  NestProdListScl, NestSumListList, NestDiffListList, NestProdListList, NestEqList,
  NestLtList, NestEqRec, NestLtRec
};
constexpr int NestCheckDepth = 32;  // a power of two
extern int NrNest;       // nesting levels now running
extern int NestBarrier;  // the depth at which code of the language began to run

// One nesting level, for the lifetime of the operation's frame (an error that
// unwinds through the operation leaves it too).
struct NestLevel {
  NestLevel() { ++NrNest; }
  ~NestLevel() { --NrNest; }
  NestLevel(const NestLevel &) = delete;
  NestLevel &operator=(const NestLevel &) = delete;
};

// Checkpoint k holds the level that runs at depth 2^k.  Only a checkpoint
// below the current depth is read, and the level that runs there is the last
// one that entered that depth, which wrote it.
struct NestKey {
  Handle l, r;
  int op;
};
extern NestKey NestCheckpoints[32];

// True when the level just entered, at a depth of NestCheckDepth or more,
// repeats a level below it.
inline bool NestRepeats(int op, Handle l, Handle r) {
  unsigned depth = unsigned(NrNest);
  int k = std::bit_width(depth) - 1;
  NestKey &c = NestCheckpoints[k];
  if (depth == 1u << k) {
    c = NestKey{l, r, op};
    return false;
  }
  return c.l == l && c.r == r && c.op == op && int(1u << k) > NestBarrier;
}

// Whether the operation of the level just entered must stop: NestTooDeep when
// it repeats a level below it or the native stack runs low, NestInterrupted
// when the interrupt key was pressed, 0 when it goes on.
enum { NestTooDeep = 1, NestInterrupted };
inline int NestStop(int op, Handle l, Handle r) {
  if (SyStackLow() || (NrNest >= NestCheckDepth && NestRepeats(op, l, r))) return NestTooDeep;
  return SyIsIntr() ? NestInterrupted : 0;
}

// Code of the language that runs inside an operation (the function of an
// operations record, a break loop) may change what the operands hold, so the
// levels below it are not compared with the levels above it.
struct NestBarrierScope {
  int saved;
  NestBarrierScope() : saved(NestBarrier) { NestBarrier = NrNest; }
  ~NestBarrierScope() { NestBarrier = saved; }
  NestBarrierScope(const NestBarrierScope &) = delete;
  NestBarrierScope &operator=(const NestBarrierScope &) = delete;
};

// ---- further entries of the list layer ---------------------------------------
int IsMat(Handle value);
Handle DepthListx(Handle list);

// The defaults of the list tables (a value that is not a list).
int CantLenList(Handle list);
Handle CantElmList(Handle list, int pos);
Handle CantElmsList(Handle list, Handle poss);
Handle CantAssList(Handle list, int pos, Handle val);
Handle CantAsssList(Handle list, Handle poss, Handle vals);
int CantPosList(Handle list, Handle val, int start);
void CantPlainList(Handle list);
int NotIsDenseList(Handle list);
int NotIsPossList(Handle list);
Handle CantDepthVector(Handle vec);

// The entries that look an operation up again by the extended types.
Handle SumList(Handle l, Handle r);
Handle DiffList(Handle l, Handle r);
Handle ProdList(Handle l, Handle r);
Handle QuoList(Handle l, Handle r);
Handle ModList(Handle l, Handle r);
Handle PowList(Handle l, Handle r);
Handle CommList(Handle l, Handle r);

// Selections, assignments and membership.
Handle EvElmList(Handle node);
Handle EvElmListLevel(Handle node);
Handle EvElmsList(Handle node);
Handle EvElmsListLevel(Handle node);
Handle EvAssList(Handle node);
Handle EvAssListLevel(Handle node);
Handle EvAsssList(Handle node);
Handle EvAsssListLevel(Handle node);
Handle EvIn(Handle node);
Handle ElmListLevel(Handle lists, int pos, int level);
Handle ElmsListLevel(Handle lists, Handle poss, int level);
Handle AssListLevel(Handle lists, int pos, Handle vals, int level);
Handle AsssListLevel(Handle lists, Handle poss, Handle vals, int level);
void PrElmList(Handle node);
void PrElmsList(Handle node);
void PrAssList(Handle node);

// A range of positions for an Elms function of a list of length n (ranges
// of positions never reach below 1): its length, first position and step,
// and the first position beyond n that it reaches, 0 when there is none.
struct RangePositions {
  int len, first, step;
  int64_t beyond;
};
inline RangePositions RangePositionsOf(Handle poss, int n) {
  RangePositions r{HdToInt(PtrBag(poss)[0]), HdToInt(PtrBag(poss)[1]), HdToInt(PtrBag(poss)[2]), 0};
  int64_t last = int64_t(r.first) + int64_t(r.step) * (r.len - 1);
  if (r.first > n)
    r.beyond = r.first;
  else if (last > n)
    r.beyond = last;
  return r;
}

// Entry i of a list inside a loop that may run code of the language between
// two fetches (the entries' own operations): such code may shorten the list or
// change its representation, so the length and the type are read afresh each
// time, and a position beyond the current length reads as a hole.  A plain
// list is read word by word.
inline Handle FetchF(Handle l, int i) {
  if (!IsSmallInt(l) && HR(l)->type == TList)
    return i <= HdToInt(PtrBag(l)[0]) ? PtrBag(l)[i] : 0;
  return i <= LEN_LIST(l) ? ELMF_LIST(l, i) : 0;
}
inline Handle FetchL(Handle l, int i) {
  if (!IsSmallInt(l) && HR(l)->type == TList)
    return i <= HdToInt(PtrBag(l)[0]) ? PtrBag(l)[i] : 0;
  return i <= LEN_LIST(l) ? ELML_LIST(l, i) : 0;
}
inline Handle FetchR(Handle l, int i) {
  if (!IsSmallInt(l) && HR(l)->type == TList)
    return i <= HdToInt(PtrBag(l)[0]) ? PtrBag(l)[i] : 0;
  return i <= LEN_LIST(l) ? ELMR_LIST(l, i) : 0;
}
// The length of a list, read directly for a plain list.
inline int LenList(Handle l) {
  if (!IsSmallInt(l) && HR(l)->type == TList) return HdToInt(PtrBag(l)[0]);
  return LEN_LIST(l);
}
