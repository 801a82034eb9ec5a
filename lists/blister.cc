// Boolean lists: the layout is in blister.h (the length word, then exactly
// ceil(n/32) blocks of 32 entries, bits beyond the length 0).  A boolean list
// keeps its representation until something it cannot hold is assigned into
// it (or a multiple assignment, Append or Unbind is applied); it then becomes
// a plain list of true and false in place.  IsBlist packs any list of
// booleans into a boolean list.
#include "lists/blister.h"

#include <bit>

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/set.h"

Handle NewBlist(int n) {
  Handle b = NewBag(TBlist, BytesBlist(n));
  SetLenBlist(b, n);
  return b;
}

// Sets the bits of the entries lo..hi (1 <= lo <= hi <= length): whole blocks
// at once, the ends by masks.
static void SetBits(Handle b, int lo, int hi) {
  uint32_t *blk = BlocksBlist(b);
  int a = lo - 1, z = hi;  // the bits a .. z-1, counted from 0
  int ba = a / 32, bz = z / 32;
  if (ba == bz) {
    blk[ba] |= ((1u << (z % 32)) - 1) & (~0u << (a % 32));
    return;
  }
  blk[ba] |= ~0u << (a % 32);
  for (int k = ba + 1; k < bz; k++) blk[k] = ~0u;
  if (z % 32 != 0) blk[bz] |= (1u << (z % 32)) - 1;
}

static int CountBits(Handle b) {
  const uint32_t *blk = BlocksBlist(b);
  int nb = NrBlocks(LenBlist(b)), c = 0;
  for (int k = 0; k < nb; k++) c += std::popcount(blk[k]);
  return c;
}

// ---- the boolean-list column of the list tables ------------------------------

static Handle ElmBlist(Handle b, int pos) {
  if (pos > LenBlist(b)) return Error("List Element: <list>[%d] must have a value", pos);
  return BitBlist(b, pos) ? HdTrue : HdFalse;
}

static Handle ElmfBlist(Handle b, int pos) { return BitBlist(b, pos) ? HdTrue : HdFalse; }

static Handle ElmsBlist(Handle b, Handle poss) {
  int n = LenBlist(b);
  if (BagType(poss) == TRange) {
    auto [m, f, d, beyond] = RangePositionsOf(poss, n);
    if (beyond != 0) return Error("List Elements: <list>[%d] must have a value", beyond);
    Handle res = NewBlist(m);
    for (int i = 1, p = f; i <= m; ++i, p += d)
      if (BitBlist(b, p)) SetBitBlist(res, i);
    return res;
  }
  int m = LenList(poss);
  Handle res = NewBlist(m);
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(ELMF_LIST(poss, i));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    if (BitBlist(b, p)) SetBitBlist(res, i);
  }
  return res;
}

// Unpacks a boolean list into a plain list of true and false in place.  The
// words are written from the end, so no block is overwritten before it has
// been read.
static void PlainBlist(Handle b) {
  int n = LenBlist(b);
  Resize(b, 4 * (uint32_t(n) + 1));
  Handle *w = PtrBag(b);
  const uint32_t *blk = reinterpret_cast<const uint32_t *>(w + 1);
  for (int i = n; i >= 1; --i) w[i] = ((blk[(i - 1) / 32] >> ((i - 1) % 32)) & 1u) ? HdTrue : HdFalse;
  Retype(b, TList);
  SetLenPlist(b, n);
}

static Handle AssBlist(Handle b, int pos, Handle val) {
  int n = LenBlist(b);
  if (IsBool(val) && pos <= n + 1) {
    if (pos == n + 1) {
      if (BagSize(b) < BytesBlist(pos)) Resize(b, BytesBlist(pos));
      SetLenBlist(b, pos);
    }
    if (val == HdTrue)
      SetBitBlist(b, pos);
    else
      ClearBitBlist(b, pos);
    return val;
  }
  PlainBlist(b);
  return AssPlist(b, pos, val);
}

static Handle AsssBlist(Handle b, Handle poss, Handle vals) {
  PlainBlist(b);
  return TabAsssList[TList](b, poss, vals);
}

// The first position after start holding val: the rest of the block of
// position start + 1, then whole blocks, skipping those without a match.
static int PosBlist(Handle b, Handle val, int start) {
  int n = LenBlist(b);
  if (!IsBool(val) || start >= n) return 0;
  uint32_t flip = val == HdTrue ? 0u : ~0u;
  const uint32_t *blk = BlocksBlist(b);
  int nb = NrBlocks(n), k = start / 32;
  uint32_t w = (blk[k] ^ flip) & (~0u << (start % 32));
  while (w == 0) {
    if (++k >= nb) return 0;
    w = blk[k] ^ flip;
  }
  int pos = 32 * k + std::countr_zero(w) + 1;
  return pos <= n ? pos : 0;
}

static int IsDenseBlist(Handle b) { return 1; }
static int IsPossBlist(Handle b) { return LenBlist(b) == 0; }

static Handle EqBlist(Handle a, Handle b) {
  int n = LenBlist(a);
  if (n != LenBlist(b)) return HdFalse;
  return BoolHd(std::memcmp(BlocksBlist(a), BlocksBlist(b), 4 * size_t(NrBlocks(n))) == 0);
}

// ---- IsBlist ------------------------------------------------------------------

int IsBlist(Handle value) {
  if (value == 0) return 0;
  if (BagType(value) == TBlist) return 1;
  if (TabIsList[ListCol(value)] == 0) return 0;
  int n = LEN_LIST(value);
  for (int i = 1; i <= n; ++i)
    if (!IsBool(ELMF_LIST(value, i))) return 0;
  // Only the plain layout holds booleans (and an empty list may be of any
  // kind): each block is written into word g + 1 once its 32 entries, words
  // 32g + 1 and on, have been read.
  PLAIN_LIST(value);
  Handle *w = PtrBag(value);
  int nb = NrBlocks(n);
  for (int g = 0; g < nb; ++g) {
    uint32_t blk = 0;
    int last = n - 32 * g < 32 ? n - 32 * g : 32;
    for (int j = 0; j < last; ++j)
      if (w[32 * g + j + 1] == HdTrue) blk |= 1u << j;
    w[g + 1] = blk;
  }
  Retype(value, TBlist);
  Resize(value, BytesBlist(n));
  SetLenBlist(value, n);
  return 1;
}

// ---- BlistList and ListBlist ------------------------------------------------------

static inline int RangeLen(Handle r) { return HdToInt(PtrBag(r)[0]); }
static inline int RangeFirst(Handle r) { return HdToInt(PtrBag(r)[1]); }
static inline int RangeInc(Handle r) { return HdToInt(PtrBag(r)[2]); }

// Sets the bit of position p of the result when p lies within it.
static inline void Mark(Handle res, int p) {
  if (p >= 1 && p <= LenBlist(res)) SetBitBlist(res, p);
}

// sub made a set: itself when IsSet accepts it, else a new set.
static Handle AsSet(Handle sub) { return IsSet(sub) ? sub : SetList(sub); }

static Handle BlistList(Handle list, Handle sub) {
  int n = LenList(list);
  Handle res = NewBlist(n);
  int tl = BagType(list), ts = BagType(sub);

  // Two ranges of increment 1 meet in one run of positions.
  if (tl == TRange && ts == TRange && RangeInc(list) == 1 && RangeInc(sub) == 1) {
    int64_t fl = RangeFirst(list), fs = RangeFirst(sub), m = RangeLen(sub);
    int64_t lo = fs - fl + 1 > 1 ? fs - fl + 1 : 1;
    int64_t hi = fs + m - fl < n ? fs + m - fl : n;
    if (lo <= hi) SetBits(res, int(lo), int(hi));
    return res;
  }

  // A range finds each entry of a short list by its own position rule.
  if (tl == TRange && (ts == TList || ts == TSet)) {
    for (int j = 1; j <= LenList(sub); ++j) {
      Handle x = FetchF(sub, j);
      if (x == 0) continue;
      Mark(res, POS_LIST(list, x, 0));
    }
    return res;
  }

  if (tl == TRange && ts == TRange) {
    int f = RangeFirst(list), d = RangeInc(list);
    for (int i = 1; i <= n; ++i)
      if (POS_LIST(sub, IntToHd(f + (i - 1) * d), 0) != 0) SetBitBlist(res, i);
    return res;
  }

  if (IsSet(list)) {
    // A few entries of sub are looked up by binary search, many by a merge.
    int c = LenList(list);
    int e = c == 0 ? 0 : std::bit_width(unsigned(c));
    if (BagType(sub) != TList && BagType(sub) != TSet) IsList(sub);
    int m = LenList(sub);
    if (int64_t(e) * m < 2 * int64_t(c)) {
      for (int j = 1; j <= LenList(sub); ++j) {
        Handle x = FetchF(sub, j);
        if (x == 0) continue;
        int hi = SearchSet(list, x, 0);
        Handle y = FetchF(list, hi), z = FetchF(sub, j);
        if (y != 0 && z != 0 && EqualEntries(y, z)) Mark(res, hi);
      }
      return res;
    }
    Handle s = AsSet(sub);
    int k = 1;
    for (int j = 1; j <= LenList(list); ++j) {
      for (;;) {
        Handle y = FetchF(s, k), x = FetchF(list, j);
        if (y == 0 || x == 0 || !LessEntries(y, x)) break;
        ++k;
      }
      Handle y = FetchF(s, k), x = FetchF(list, j);
      if (y != 0 && x != 0 && EqualEntries(y, x)) {
        Mark(res, j);
        ++k;
      }
    }
    return res;
  }

  // Any other list: a linear scan of sub while list increases, a binary
  // search where it does not.  A hole answers false and is never compared;
  // the entry after it starts with a search.
  IsList(list);
  Handle s = AsSet(sub);
  int k = 1;
  for (int i = 1; i <= LenList(list); ++i) {
    Handle x = FetchF(list, i);
    if (x == 0) continue;
    Handle prev = i > 1 ? FetchF(list, i - 1) : 0;
    if (i > 1 && (prev == 0 || !LessEntries(prev, x))) {
      x = FetchF(list, i);
      if (x == 0) continue;
      k = SearchSet(s, x, 0);
    } else {
      for (;;) {
        Handle y = FetchF(s, k);
        x = FetchF(list, i);
        if (y == 0 || x == 0 || !LessEntries(y, x)) break;
        ++k;
      }
    }
    Handle y = FetchF(s, k);
    x = FetchF(list, i);
    if (y != 0 && x != 0 && EqualEntries(y, x)) {
      Mark(res, i);
      ++k;
    }
  }
  return res;
}

static Handle FunBlistList(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: BlistList( <list>, <sub> )");
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error("BlistList: <list> must be a list");
  Handle sub = EvalArg(call, 2);
  if (!IS_LIST(sub)) return Error("BlistList: <sub> must be a list");
  return BlistList(list, sub);
}

static Handle FunListBlist(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ListBlist( <list>, <blist> )");
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error("ListBlist: <list> must be a list");
  Handle blist = EvalArg(call, 2);
  if (!IsBlist(blist)) return Error("ListBlist: <blist> must be a boolean list");
  if (LEN_LIST(list) != LenBlist(blist)) return Error("ListBlist: <list>, <blist> must have same size");
  if (list == blist) {
    // Converting the list must not destroy the boolean list: use a copy.
    list = NewBag(TBlist, BagSize(blist));
    std::memcpy(BagData(list), BagData(blist), BagSize(blist));
  }
  PLAIN_LIST(list);
  int k = CountBits(blist);
  int t = BagType(list);
  Handle res = NewBag(t == TSet || t == TVector ? t : TList, 4 * (uint32_t(k) + 1));
  Handle *dst = PtrBag(res);
  const Handle *src = PtrBag(list);
  const uint32_t *blk = BlocksBlist(blist);
  int n = LenBlist(blist), m = 0;
  for (int g = 0; g < NrBlocks(n); ++g)
    for (uint32_t w = blk[g]; w != 0; w &= w - 1) dst[++m] = src[32 * g + std::countr_zero(w) + 1];
  dst[0] = IntToHd(k);
  return res;
}

static Handle FunSizeBlist(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: SizeBlist( <blist> )");
  Handle blist = EvalArg(call, 1);
  if (!IsBlist(blist)) return Error("SizeBlist: <blist> must be a boolean list");
  return IntToHd(CountBits(blist));
}

static Handle FunIsBlist(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsBlist( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsBlist: function must return a value");
  return BoolHd(IsBlist(obj));
}

// ---- the built-ins of two boolean lists ---------------------------------------------

// The block loops run over disjoint arrays (the same list on both sides is
// answered before) in groups of four blocks, which the compiler turns into
// vector operations, then over the rest.
template <class Op>
static inline void CombineBlocks(uint32_t *__restrict a, const uint32_t *__restrict b, int n, Op op) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    a[k] = op(a[k], b[k]);
    a[k + 1] = op(a[k + 1], b[k + 1]);
    a[k + 2] = op(a[k + 2], b[k + 2]);
    a[k + 3] = op(a[k + 3], b[k + 3]);
  }
  for (; k < n; k++) a[k] = op(a[k], b[k]);
}
[[gnu::noinline]] static void UniteBlocks(uint32_t *__restrict a, const uint32_t *__restrict b, int n) {
  CombineBlocks(a, b, n, [](uint32_t x, uint32_t y) { return x | y; });
}
[[gnu::noinline]] static void IntersectBlocks(uint32_t *__restrict a, const uint32_t *__restrict b, int n) {
  CombineBlocks(a, b, n, [](uint32_t x, uint32_t y) { return x & y; });
}
[[gnu::noinline]] static void SubtractBlocks(uint32_t *__restrict a, const uint32_t *__restrict b, int n) {
  CombineBlocks(a, b, n, [](uint32_t x, uint32_t y) { return x & ~y; });
}
static bool SubsetBlocks(const uint32_t *a, const uint32_t *b, int n) {
  uint32_t extra = 0;
  for (int k = 0; k < n; k++) extra |= b[k] & ~a[k];
  return extra == 0;
}
static int DistanceBlocks(const uint32_t *a, const uint32_t *b, int n) {
  int c = 0;
  for (int k = 0; k < n; k++) c += std::popcount(a[k] ^ b[k]);
  return c;
}

enum class BlistOp { IsSubset, Intersect, Unite, Subtract, Distance };

struct BlistOpTexts {
  const char *usage, *notBlist1, *notBlist2, *lengths;
};

// The messages of the two-list built-ins, one row each.
static constexpr BlistOpTexts BlistOpMessages[] = {
    {"usage: IsSubsetBlist( <blist1>, <blist2> )", "IsSubsetBlist: <blist1> must be a boolean list",
     "IsSubsetBlist: <blist2> must be a boolean list", "IsSubsetBlist: lists must have equal length"},
    {"usage: IntersectBlist( <blist1>, <blist2> )", "IntersectBlist: <blist1> must be a boolean list",
     "IntersectBlist: <blist2> must be a boolean list", "IntersectBlist: lists must have equal length"},
    {"usage: UniteBlist( <blist1>, <blist2> )", "UniteBlist: <blist1> must be a boolean list",
     "UniteBlist: <blist2> must be a boolean list", "UniteBlist: lists must have equal length"},
    {"usage: SubtractBlist( <blist1>, <blist2> )", "SubtractBlist: <blist1> must be a boolean list",
     "SubtractBlist: <blist2> must be a boolean list", "SubtractBlist: lists must have equal length"},
    {"usage: DistanceBlist( <blist1>, <blist2> )", "DistanceBlist: <blist1> must be a boolean list",
     "DistanceBlist: <blist2> must be a boolean list", "DistanceBlist: lists must have equal length"},
};

template <BlistOp op>
static Handle FunTwoBlists(Handle call) {
  const BlistOpTexts &msg = BlistOpMessages[int(op)];
  if (NrArgs(call) != 2) return Error(msg.usage);
  Handle b1 = EvalArg(call, 1);
  if (!IsBlist(b1)) return Error(msg.notBlist1);
  Handle b2 = EvalArg(call, 2);
  // Evaluating blist2 may have run code that assigned into blist1.
  if (BagType(b1) != TBlist && !IsBlist(b1)) return Error(msg.notBlist1);
  if (!IsBlist(b2)) return Error(msg.notBlist2);
  int n = LenBlist(b1);
  if (n != LenBlist(b2)) return Error(msg.lengths);
  int nb = NrBlocks(n);
  uint32_t *a = BlocksBlist(b1);
  const uint32_t *b = BlocksBlist(b2);
  switch (op) {
    case BlistOp::IsSubset: return BoolHd(SubsetBlocks(a, b, nb));
    case BlistOp::Distance: return IntToHd(b1 == b2 ? 0 : DistanceBlocks(a, b, nb));
    case BlistOp::Unite:
      if (b1 != b2) UniteBlocks(a, b, nb);
      return HdVoid;
    case BlistOp::Intersect:
      if (b1 != b2) IntersectBlocks(a, b, nb);
      return HdVoid;
    case BlistOp::Subtract:
      if (b1 == b2)
        std::memset(a, 0, 4 * size_t(nb));
      else
        SubtractBlocks(a, b, nb);
      return HdVoid;
  }
  return HdVoid;
}

// ---- start-up ----------------------------------------------------------------------

void InitBlist() {
  TabIsList[TBlist] = 1;
  TabLenList[TBlist] = LenBlist;
  TabElmList[TBlist] = ElmBlist;
  TabElmfList[TBlist] = ElmfBlist;
  TabElmlList[TBlist] = ElmfBlist;
  TabElmrList[TBlist] = ElmfBlist;
  TabElmsList[TBlist] = ElmsBlist;
  TabAssList[TBlist] = AssBlist;
  TabAsssList[TBlist] = AsssBlist;
  TabPosList[TBlist] = PosBlist;
  TabPlainList[TBlist] = PlainBlist;
  TabIsDenseList[TBlist] = IsDenseBlist;
  TabIsPossList[TBlist] = IsPossBlist;
  InstEvFunc(TBlist, EvList);
  InstPrFunc(TBlist, PrList);
  TabEq[TBlist][TBlist] = EqBlist;
  TabLt[TBlist][TBlist] = LtList;

  InstIntFunc("IsBlist", FunIsBlist);
  InstIntFunc("BlistList", FunBlistList);
  InstIntFunc("ListBlist", FunListBlist);
  InstIntFunc("SizeBlist", FunSizeBlist);
  InstIntFunc("IsSubsetBlist", FunTwoBlists<BlistOp::IsSubset>);
  InstIntFunc("IntersectBlist", FunTwoBlists<BlistOp::Intersect>);
  InstIntFunc("UniteBlist", FunTwoBlists<BlistOp::Unite>);
  InstIntFunc("SubtractBlist", FunTwoBlists<BlistOp::Subtract>);
  InstIntFunc("DistanceBlist", FunTwoBlists<BlistOp::Distance>);
}
