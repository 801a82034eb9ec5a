// Permutations: the evaluation of a literal in cycle notation, and the
// arithmetic reached through the dispatch tables (product, quotient, left
// quotient, conjugation, commutator, equality, order, powers by integers, and
// the image and preimage of a point).
//
// Invariants: a permutation bag is never changed once made; every
// two-operand result has degree max(dp, dq) and is 16-bit exactly when both
// operands are; a power keeps the width and degree of its base; HdPerm is
// all zero whenever no operation runs.  The printers, the built-ins and the
// list actions are in permutat_fun.cc.
#include "groups/permutat.h"

#include <algorithm>

#include "groups/permutat_data.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "numbers/integer.h"

Handle HdPerm;

// The image of point i (counted from 0) under the entries e of degree d.
template <class T>
static inline uint32_t Img(const T *e, uint32_t d, uint32_t i) {
  return i < d ? uint32_t(e[i]) : i;
}

static Handle EvPerm(Handle p) { return p; }

// ---- the literal ---------------------------------------------------------------

// Reads and writes entry i of a literal's result in whichever width it has now.
static inline uint32_t LitEntry(Handle p, uint32_t i) {
  if (HR(p)->type == TPerm16) return PermEntries<uint16_t>(p)[i];
  return PermEntries<uint32_t>(p)[i];
}
static inline void SetLitEntry(Handle p, uint32_t i, uint32_t v) {
  if (HR(p)->type == TPerm16)
    PermEntries<uint16_t>(p)[i] = uint16_t(v);
  else
    PermEntries<uint32_t>(p)[i] = v;
}

// Grows a literal's result from degree d to hold point k > d: in steps of
// 256 points (1024 above 65536), widening a 16-bit bag in place when the new
// degree needs 32 bits.  The new entries hold the identity.
static uint32_t GrowLiteral(Handle p, uint32_t d, uint32_t k) {
  uint32_t nd;
  if (k > d + 256)
    nd = k;
  else if (d + 256 <= 65536)
    nd = d + 256;
  else if (k <= 65536)
    nd = 65536;
  else
    nd = d + 1024;
  if (HR(p)->type == TPerm16 && nd > 65536) {
    Resize(p, 4 * nd);
    Retype(p, TPerm32);
    // Each 16-bit entry i moves to 32-bit entry i; going downwards never
    // overwrites an entry that has not moved yet.
    char *data = BagData(p);
    for (uint32_t i = d; i-- > 0;) {
      uint16_t v;
      std::memcpy(&v, data + 2 * i, 2);
      uint32_t w = v;
      std::memcpy(data + 4 * i, &w, 4);
    }
  } else {
    Resize(p, nd * (HR(p)->type == TPerm16 ? 2 : 4));
  }
  for (uint32_t i = d; i < nd; i++) SetLitEntry(p, i, i);
  return nd;
}

// Evaluates a TMakePerm bag (TCycle bags of point expressions) into a
// permutation whose degree is its largest point.  A point's entry is written
// when the next point of its cycle arrives and the last point's when the
// cycle closes, so a point already used either no longer maps to itself or
// is the point just before.  After an error the value Error returns is the
// value of the whole literal.
Handle EvMakeperm(Handle lit) {
  uint32_t ncycles = BagSize(lit) / 4;
  uint64_t npoints = 0;
  for (uint32_t c = 0; c < ncycles; c++) npoints += BagSize(PtrBag(lit)[c]) / 4;
  uint32_t d = uint32_t(npoints);
  Handle p = npoints > 65536 ? NewIdentity<uint32_t>(d) : NewIdentity<uint16_t>(d);
  uint32_t m = 0;
  for (uint32_t c = 0; c < ncycles; c++) {
    uint32_t len = BagSize(PtrBag(lit)[c]) / 4;
    uint32_t first = 0, prev = 0;
    for (uint32_t j = 0; j < len; j++) {
      // The point expression may run any code: the bags are read afresh.
      Handle v = EVAL(PtrBag(PtrBag(lit)[c])[j]);
      if (!IsSmallInt(v) || HdToInt(v) < 1) return Error("Perm: <point> must be an positive int");
      uint32_t k = uint32_t(HdToInt(v));
      if (k > d) d = GrowLiteral(p, d, k);
      m = std::max(m, k);
      if ((j > 0 && k == prev) || LitEntry(p, k - 1) != k - 1) return Error("Perm: cycles must be disjoint");
      if (j == 0)
        first = k;
      else
        SetLitEntry(p, prev - 1, k - 1);
      prev = k;
    }
    if (len > 0) SetLitEntry(p, prev - 1, first - 1);
  }
  Resize(p, m * (HR(p)->type == TPerm16 ? 2 : 4));
  return p;
}

// ---- two-operand operations -------------------------------------------------------
// Each makes a result of degree d = max(dp, dq) and fills it in one pass,
// handling the part above the smaller degree without reading beyond the
// shorter bag.

template <class L, class R>
static Handle NewResult(Handle hp, Handle hq, uint32_t &dp, uint32_t &dq) {
  using O = PermOut<L, R>;
  dp = DegPerm(hp);
  dq = DegPerm(hq);
  uint32_t d = std::max(dp, dq);
  return NewBag(PermType<O>, d * uint32_t(sizeof(O)));
}

// p * q: r(i) = q(p(i)), p first.
template <class L, class R>
static Handle ProdPerm(Handle hp, Handle hq) {
  using O = PermOut<L, R>;
  uint32_t dp, dq;
  Handle hr = NewResult<L, R>(hp, hq, dp, dq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  O *r = PermEntries<O>(hr);
  if (dp <= dq) {
    for (uint32_t i = 0; i < dp; i++) r[i] = O(q[p[i]]);
    for (uint32_t i = dp; i < dq; i++) r[i] = O(q[i]);
  } else {
    for (uint32_t i = 0; i < dp; i++) {
      uint32_t j = p[i];
      r[i] = O(j < dq ? uint32_t(q[j]) : j);
    }
  }
  return hr;
}

// p / q = p * q^-1: q^-1 is written into HdPerm (in q's width) and cleared
// afterwards.
template <class L, class R>
static Handle QuoPerm(Handle hp, Handle hq) {
  using O = PermOut<L, R>;
  GrowScratch(BagSize(hq));
  uint32_t dp, dq;
  Handle hr = NewResult<L, R>(hp, hq, dp, dq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  O *r = PermEntries<O>(hr);
  R *inv = Scratch<R>();
  for (uint32_t i = 0; i < dq; i++) inv[q[i]] = R(i);
  if (dp <= dq) {
    for (uint32_t i = 0; i < dp; i++) r[i] = O(inv[p[i]]);
    for (uint32_t i = dp; i < dq; i++) r[i] = O(inv[i]);
  } else {
    for (uint32_t i = 0; i < dp; i++) {
      uint32_t j = p[i];
      r[i] = O(j < dq ? uint32_t(inv[j]) : j);
    }
  }
  ClearScratch<R>(dq);
  return hr;
}

// p mod q = p^-1 * q: r(p(i)) = q(i).
template <class L, class R>
static Handle ModPerm(Handle hp, Handle hq) {
  using O = PermOut<L, R>;
  uint32_t dp, dq;
  Handle hr = NewResult<L, R>(hp, hq, dp, dq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  O *r = PermEntries<O>(hr);
  uint32_t lo = std::min(dp, dq);
  for (uint32_t i = 0; i < lo; i++) r[p[i]] = O(q[i]);
  for (uint32_t i = lo; i < dp; i++) r[p[i]] = O(i);
  for (uint32_t i = lo; i < dq; i++) r[i] = O(q[i]);
  return hr;
}

// p ^ q = q^-1 * p * q: r(q(i)) = q(p(i)).
template <class L, class R>
static Handle PowPerm(Handle hp, Handle hq) {
  using O = PermOut<L, R>;
  uint32_t dp, dq;
  Handle hr = NewResult<L, R>(hp, hq, dp, dq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  O *r = PermEntries<O>(hr);
  if (dp <= dq) {
    for (uint32_t i = 0; i < dp; i++) r[q[i]] = O(q[p[i]]);
    for (uint32_t i = dp; i < dq; i++) r[q[i]] = O(q[i]);
  } else {
    for (uint32_t i = 0; i < dp; i++) r[Img(q, dq, i)] = O(Img(q, dq, p[i]));
  }
  return hr;
}

// Comm(p, q) = p^-1 * q^-1 * p * q: r(p(q(i))) = q(p(i)).
template <class L, class R>
static Handle CommPerm(Handle hp, Handle hq) {
  using O = PermOut<L, R>;
  uint32_t dp, dq;
  Handle hr = NewResult<L, R>(hp, hq, dp, dq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  O *r = PermEntries<O>(hr);
  uint32_t d = std::max(dp, dq);
  for (uint32_t i = 0; i < d; i++) r[Img(p, dp, Img(q, dq, i))] = O(Img(q, dq, Img(p, dp, i)));
  return hr;
}

// The first point at which p and q differ, or d = max(dp, dq) when they are
// the same permutation.
template <class L, class R>
static uint32_t FirstDifference(Handle hp, Handle hq) {
  uint32_t dp = DegPerm(hp), dq = DegPerm(hq);
  const L *p = PermEntries<L>(hp);
  const R *q = PermEntries<R>(hq);
  uint32_t lo = std::min(dp, dq), i = 0;
  while (i < lo && uint32_t(p[i]) == uint32_t(q[i])) i++;
  if (i < lo) return i;
  if (dp > dq)
    while (i < dp && p[i] == i) i++;
  else
    while (i < dq && q[i] == i) i++;
  return i;
}

template <class L, class R>
static Handle EqPerm(Handle hp, Handle hq) {
  return BoolHd(FirstDifference<L, R>(hp, hq) == std::max(DegPerm(hp), DegPerm(hq)));
}

// p < q: at the first point where the images differ, p's is the smaller.
template <class L, class R>
static Handle LtPerm(Handle hp, Handle hq) {
  uint32_t i = FirstDifference<L, R>(hp, hq);
  uint32_t dp = DegPerm(hp), dq = DegPerm(hq);
  if (i == std::max(dp, dq)) return HdFalse;
  return BoolHd(Img(PermEntries<L>(hp), dp, i) < Img(PermEntries<R>(hq), dq, i));
}

// ---- powers by integers -----------------------------------------------------------

// p^e for |e| >= 8, cycle by cycle with HdPerm as marks: on a cycle of
// length L the power moves each point e mod L steps along.  With inverse
// set the result is p^-e.  A large exponent is reduced by ModInt for every
// cycle; every pointer is taken again after that call.
template <class T>
static Handle PowCycles(Handle hp, uint32_t e, Handle big, bool inverse) {
  GrowScratch(BagSize(hp));
  uint32_t d = DegPerm(hp);
  Handle hr = NewBag(PermType<T>, BagSize(hp));
  const T *p = PermEntries<T>(hp);
  T *mark = Scratch<T>();
  T *r = PermEntries<T>(hr);
  for (uint32_t i = 0; i < d; i++) {
    if (mark[i]) continue;
    uint32_t len = MarkCycle(p, mark, i);
    uint32_t s;
    if (big != 0) {
      s = uint32_t(HdToInt(ModInt(big, IntToHd(int32_t(len)))));
      p = PermEntries<T>(hp);
      mark = Scratch<T>();
      r = PermEntries<T>(hr);
    } else {
      s = e % len;
    }
    uint32_t j = i;
    for (uint32_t k = 0; k < s; k++) j = p[j];
    uint32_t x = i;
    do {
      if (inverse)
        r[j] = T(x);
      else
        r[x] = T(j);
      x = p[x];
      j = p[j];
    } while (x != i);
  }
  ClearScratch<T>(d);
  return hr;
}

// p^e for an integer e of any size and sign; the result has p's width and
// degree.  Exponents up to 7 in absolute value are applied point by point.
template <class T>
static Handle PowPermInt(Handle hp, Handle he) {
  if (BagType(he) == TIntPos) return PowCycles<T>(hp, 0, he, false);
  if (BagType(he) == TIntNeg) {
    Handle mag = ProdInt(IntToHd(-1), he);
    return PowCycles<T>(hp, 0, mag, true);
  }
  int32_t e = HdToInt(he);
  if (e >= 8) return PowCycles<T>(hp, uint32_t(e), 0, false);
  if (e <= -8) return PowCycles<T>(hp, uint32_t(-int64_t(e)), 0, true);
  uint32_t d = DegPerm(hp);
  Handle hr = NewBag(PermType<T>, BagSize(hp));
  const T *p = PermEntries<T>(hp);
  T *r = PermEntries<T>(hr);
  if (e == -1) {
    for (uint32_t i = 0; i < d; i++) r[p[i]] = T(i);
  } else if (e >= 0) {
    for (uint32_t i = 0; i < d; i++) {
      uint32_t j = i;
      for (int32_t k = 0; k < e; k++) j = p[j];
      r[i] = T(j);
    }
  } else {
    for (uint32_t i = 0; i < d; i++) {
      uint32_t j = i;
      for (int32_t k = 0; k < -e; k++) j = p[j];
      r[j] = T(i);
    }
  }
  return hr;
}

// ---- points -----------------------------------------------------------------------

// i ^ p: a large positive integer lies beyond every degree.
template <class T>
static Handle PowIntPerm(Handle hi, Handle hp) {
  if (!IsSmallInt(hi)) return hi;
  int32_t i = HdToInt(hi);
  if (i <= 0) return Error("Perm Op: point must be positive (%d)", i);
  uint32_t d = DegPerm(hp);
  if (uint32_t(i) > d) return hi;
  return IntToHd(int32_t(PermEntries<T>(hp)[i - 1]) + 1);
}

// i / p: the preimage, found by walking the cycle through i.
template <class T>
static Handle QuoIntPerm(Handle hi, Handle hp) {
  if (!IsSmallInt(hi)) return hi;
  int32_t i = HdToInt(hi);
  if (i <= 0) return Error("PermOps: %d must be positive", i);
  uint32_t d = DegPerm(hp);
  if (uint32_t(i) > d) return hi;
  const T *p = PermEntries<T>(hp);
  uint32_t x = uint32_t(i - 1), pre = x;
  while (p[pre] != x) pre = p[pre];
  return IntToHd(int32_t(pre) + 1);
}

// ---- start-up ---------------------------------------------------------------------

using P = uint16_t;
using Q = uint32_t;

namespace {
struct OpCell {
  BinFunc (*table)[NrOpTypes];
  int left, right;
  BinFunc entry;
};
}  // namespace

// The operations family, one row per table: the four width pairs PP, PQ,
// QP, QQ (P a TPerm16 operand, Q a TPerm32 one, left operand first).
#define ZEM_PERM_FAMILY(TABLE, F)                                                   \
  {TABLE, TPerm16, TPerm16, F<P, P>}, {TABLE, TPerm16, TPerm32, F<P, Q>},          \
      {TABLE, TPerm32, TPerm16, F<Q, P>}, {TABLE, TPerm32, TPerm32, F<Q, Q>}

static const OpCell PermCells[] = {
    ZEM_PERM_FAMILY(TabProd, ProdPerm),
    ZEM_PERM_FAMILY(TabQuo, QuoPerm),
    ZEM_PERM_FAMILY(TabMod, ModPerm),
    ZEM_PERM_FAMILY(TabPow, PowPerm),
    ZEM_PERM_FAMILY(TabComm, CommPerm),
    ZEM_PERM_FAMILY(TabEq, EqPerm),
    ZEM_PERM_FAMILY(TabLt, LtPerm),
    // a permutation to an immediate, large positive or large negative power
    {TabPow, TPerm16, TInt, PowPermInt<P>},
    {TabPow, TPerm16, TIntPos, PowPermInt<P>},
    {TabPow, TPerm16, TIntNeg, PowPermInt<P>},
    {TabPow, TPerm32, TInt, PowPermInt<Q>},
    {TabPow, TPerm32, TIntPos, PowPermInt<Q>},
    {TabPow, TPerm32, TIntNeg, PowPermInt<Q>},
    // the image of a point, i ^ p
    {TabPow, TInt, TPerm16, PowIntPerm<P>},
    {TabPow, TIntPos, TPerm16, PowIntPerm<P>},
    {TabPow, TInt, TPerm32, PowIntPerm<Q>},
    {TabPow, TIntPos, TPerm32, PowIntPerm<Q>},
    // the preimage of a point, i / p
    {TabQuo, TInt, TPerm16, QuoIntPerm<P>},
    {TabQuo, TIntPos, TPerm16, QuoIntPerm<P>},
    {TabQuo, TInt, TPerm32, QuoIntPerm<Q>},
    {TabQuo, TIntPos, TPerm32, QuoIntPerm<Q>},
};
#undef ZEM_PERM_FAMILY

void InitPermutat() {
  InstEvFunc(TPerm16, EvPerm);
  InstEvFunc(TPerm32, EvPerm);
  InstEvFunc(TMakePerm, EvMakeperm);
  for (const OpCell &c : PermCells) InstBinOp(c.table, c.left, c.right, c.entry);
  InitPermutatFuncs();
  HdPerm = NewBag(TPerm16, 2000);
}
