// The arithmetic of finite-field vectors and matrices: sums, differences and
// products of a vector with an element and of two vectors (the product being
// the scalar product), of a vector of small integers with an element, the
// vector-times-matrix product and integer powers of finite-field matrices
// (the inverse by Gauss-Jordan elimination on packed rows).
//
// Everything works on 16-bit values with the rules of numbers/finfield.h; no
// element bag is made except for a scalar product.  Operands are never
// changed: operands over different fields are re-encoded value by value into
// their common field (ffvectors/vecffe.h) as they are read.  The row kernels
// of the matrix product and the inverse use a sum and a product table for the
// fields of at most SmallField elements.
#include <memory>

#include "ffvectors/vecffe.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/vector.h"

namespace {

enum Op { OpSum, OpDiff, OpProd };

constexpr const char *LengthMessage[3] = {"Vector +: vectors must have the same length",
                                          "Vector -: vectors must have the same length",
                                          "Vector *: vectors must have the same length"};
constexpr const char *CommonMessage[3] = {"Vector +: operands must lie in a common field",
                                          "Vector -: operands must lie in a common field",
                                          "Vector *: operands must lie in a common field"};
constexpr const char *LargeMessage[3] = {"Vector +: smallest common field too large",
                                         "Vector -: smallest common field too large",
                                         "Vector *: smallest common field too large"};

// ---- tables of the small fields ------------------------------------------------

// The sum and product tables of GF(q), q <= SmallField: entry a * q + b holds
// the value of a + b, respectively a * b.  Built on first use and kept (at
// most a few megabytes for all small fields together); they are plain data
// outside the workspace, made from the field's successor table, which never
// changes.
constexpr uint32_t SmallField = 256;
struct FieldTables {
  std::unique_ptr<uint16_t[]> sum, prod;
};
FieldTables Tables[SmallField + 1];

const FieldTables *TablesOf(Handle fld) {
  uint32_t q = SizeFF(fld);
  if (q > SmallField) return nullptr;
  FieldTables &t = Tables[q];
  if (!t.sum) {
    const uint16_t *s = SuccFF(fld);
    uint32_t q1 = q - 1;
    t.sum.reset(new uint16_t[q * q]);
    t.prod.reset(new uint16_t[q * q]);
    for (uint32_t a = 0; a < q; ++a)
      for (uint32_t b = 0; b < q; ++b) {
        t.sum[a * q + b] = uint16_t(SumFFV(a, b, s));
        t.prod[a * q + b] = uint16_t(ProdFFV(a, b, q1));
      }
  }
  return &t;
}

// dst[l] := dst[l] + c * src[l] for l in [from, to), all values of fld.
// Nothing here allocates in the workspace.
void AddMultiple(uint16_t *dst, const uint16_t *src, uint32_t c, int from, int to, Handle fld) {
  if (c == 0) return;
  if (const FieldTables *t = TablesOf(fld)) {
    uint32_t q = SizeFF(fld);
    const uint16_t *sum = t->sum.get(), *mul = t->prod.get() + c * q;
    for (int l = from; l < to; ++l) dst[l] = sum[dst[l] * q + mul[src[l]]];
    return;
  }
  const uint16_t *s = SuccFF(fld);
  uint32_t q1 = s[0];
  if (c == 1) {
    for (int l = from; l < to; ++l) dst[l] = uint16_t(SumFFV(dst[l], src[l], s));
  } else {
    for (int l = from; l < to; ++l) dst[l] = uint16_t(SumFFV(dst[l], ProdFFV(c, src[l], q1), s));
  }
}

// x[l] := c * x[l] for l in [0, n).
void Scale(uint16_t *x, uint32_t c, int n, Handle fld) {
  if (const FieldTables *t = TablesOf(fld)) {
    const uint16_t *mul = t->prod.get() + c * SizeFF(fld);
    for (int l = 0; l < n; ++l) x[l] = mul[x[l]];
    return;
  }
  uint32_t q1 = SizeFF(fld) - 1;
  for (int l = 0; l < n; ++l) x[l] = uint16_t(ProdFFV(c, x[l], q1));
}

// ---- the common field -------------------------------------------------------------

// The common field of two operands over the fields fa and fb whose entries
// lie in subfields of degrees da and db: fa when it contains GF(p^d), else fb
// when it does, else the field that RootFiniteField builds.  0 when the
// characteristics differ, 1 when GF(p^d) would have more than 65536 elements.
Handle CommonField(Handle fa, int da, Handle fb, int db) {
  uint32_t qa = SizeFF(fa), qb = SizeFF(fb);
  uint32_t p = CharFF(qa);
  if (qb % p != 0) return 0;
  int d = LcmFF(da, db);
  if (d > MaxDegreeFF(p)) return 1;
  uint32_t Q = PowerFF(p, d);
  if (ContainsFF(qa, Q)) return fa;
  if (ContainsFF(qb, Q)) return fb;
  return FldFFE(RootFiniteField(Q));
}

inline uint32_t Into(uint32_t v, uint32_t q, uint32_t Q) { return q == Q ? v : LiftFFV(v, q, Q); }

// ---- an element and a vector, two vectors --------------------------------------------

enum Shape { FFEVec, VecFFE, VecVec };

// Whether the left (respectively right) operand of the shape is a vector.
template <Shape S, bool Left>
constexpr bool IsVec() {
  return S == VecVec || (S == FFEVec) != Left;
}

// The field and the degree of the smallest field holding an operand.
template <bool Vec>
inline Handle FieldOf(Handle x) {
  return Vec ? FldVecFFE(x) : FldFFE(x);
}
template <bool Vec>
inline int DegreeOf(Handle x) {
  return Vec ? DegreeVecFFE(x) : DegreeFFE(x);
}

template <int O>
inline uint32_t Combine(uint32_t a, uint32_t b, const uint16_t *s) {
  if (O == OpSum) return SumFFV(a, b, s);
  if (O == OpDiff) return SumFFV(a, NegFFV(b, s[0]), s);
  return ProdFFV(a, b, s[0]);
}

// The sum, difference or product entry by entry (the element on its own
// side); the product of two vectors is their scalar product, a new element.
template <int O, Shape S>
Handle Family(Handle l, Handle r) {
  constexpr bool lv = IsVec<S, true>(), rv = IsVec<S, false>();
  int n = lv ? LenVecFFE(l) : LenVecFFE(r);
  if (S == VecVec && n != LenVecFFE(r)) return Error(LengthMessage[O]);
  Handle fl = FieldOf<lv>(l), fr = FieldOf<rv>(r);
  Handle fld = fl;
  if (fl != fr) {
    fld = CommonField(fl, DegreeOf<lv>(l), fr, DegreeOf<rv>(r));
    if (fld == 0) return Error(CommonMessage[O]);
    if (fld == 1) return Error(LargeMessage[O]);
  }
  uint32_t ql = SizeFF(fl), qr = SizeFF(fr), Q = SizeFF(fld);
  if (O == OpProd && S == VecVec) {
    const uint16_t *s = SuccFF(fld);
    uint32_t acc = 0;
    for (int i = 1; i <= n; ++i) {
      uint32_t a = Into(ValVecFFE(l, i), ql, Q), b = Into(ValVecFFE(r, i), qr, Q);
      acc = SumFFV(acc, ProdFFV(a, b, s[0]), s);
    }
    return NewFFE(fld, acc);
  }
  Handle res = NewVecFFE(fld, n);
  const uint16_t *s = SuccFF(fld);
  uint16_t *d = ValsVecFFE(res);
  if (S == FFEVec) {
    uint32_t a = Into(ValFFE(l), ql, Q);
    const uint16_t *x = ValsVecFFE(r);
    for (int i = 0; i < n; ++i) d[i] = uint16_t(Combine<O>(a, Into(x[i], qr, Q), s));
  } else if (S == VecFFE) {
    uint32_t b = Into(ValFFE(r), qr, Q);
    if (O == OpDiff) b = NegFFV(b, s[0]);  // negated once
    const uint16_t *x = ValsVecFFE(l);
    for (int i = 0; i < n; ++i)
      d[i] = uint16_t(Combine<O == OpDiff ? int(OpSum) : O>(Into(x[i], ql, Q), b, s));
  } else {
    const uint16_t *x = ValsVecFFE(l), *y = ValsVecFFE(r);
    for (int i = 0; i < n; ++i) d[i] = uint16_t(Combine<O>(Into(x[i], ql, Q), Into(y[i], qr, Q), s));
  }
  return res;
}

// ---- a vector of small integers and an element --------------------------------------

constexpr const char *UndefinedMessage[3] = {"operations: sum of %s and %s is not defined",
                                             "operations: sum of %s and %s is not defined",
                                             "operations: product of %s and %s is not defined"};

// vec (type 19) with the element z, the element on its own side: a new
// finite-field vector over z's field when the entries are small integers;
// a vector whose first entry is none goes to the generic list routine.
template <int O, bool VecFirst>
Handle IntsWithFFE(Handle vec, Handle z) {
  int n = HdToInt(PtrBag(vec)[0]);
  if (n == 0 || !IsSmallInt(PtrBag(vec)[1])) {
    static constexpr BinFunc generic[2][3] = {{SumSclList, DiffSclList, ProdSclList},
                                              {SumListScl, DiffListScl, ProdListScl}};
    return VecFirst ? generic[1][O](vec, z) : generic[0][O](z, vec);
  }
  Handle fld = FldFFE(z);
  Handle res = NewVecFFE(fld, n);
  uint32_t zv = ValFFE(z);
  const uint16_t *s = SuccFF(fld);
  for (int i = 1; i <= n; ++i) {
    Handle e = PtrBag(vec)[i];
    if (!IsSmallInt(e)) {
      const char *entry = NameType[BagType(e)], *elm = NameType[TFFE];
      return VecFirst ? Error(UndefinedMessage[O], entry, elm) : Error(UndefinedMessage[O], elm, entry);
    }
    uint32_t x = IntFFV(HdToInt(e), fld);
    SetValVecFFE(res, i, VecFirst ? Combine<O>(x, zv, s) : Combine<O>(zv, x, s));
  }
  return res;
}

}  // namespace

Handle SumFFEVecFFE(Handle l, Handle r) { return Family<OpSum, FFEVec>(l, r); }
Handle SumVecFFEFFE(Handle l, Handle r) { return Family<OpSum, VecFFE>(l, r); }
Handle SumVecFFEVecFFE(Handle l, Handle r) { return Family<OpSum, VecVec>(l, r); }
Handle DiffFFEVecFFE(Handle l, Handle r) { return Family<OpDiff, FFEVec>(l, r); }
Handle DiffVecFFEFFE(Handle l, Handle r) { return Family<OpDiff, VecFFE>(l, r); }
Handle DiffVecFFEVecFFE(Handle l, Handle r) { return Family<OpDiff, VecVec>(l, r); }
Handle ProdFFEVecFFE(Handle l, Handle r) { return Family<OpProd, FFEVec>(l, r); }
Handle ProdVecFFEFFE(Handle l, Handle r) { return Family<OpProd, VecFFE>(l, r); }
Handle ProdVecFFEVecFFE(Handle l, Handle r) { return Family<OpProd, VecVec>(l, r); }

Handle SumVectorFFE(Handle l, Handle r) { return IntsWithFFE<OpSum, true>(l, r); }
Handle SumFFEVector(Handle l, Handle r) { return IntsWithFFE<OpSum, false>(r, l); }
Handle DiffVectorFFE(Handle l, Handle r) { return IntsWithFFE<OpDiff, true>(l, r); }
Handle DiffFFEVector(Handle l, Handle r) { return IntsWithFFE<OpDiff, false>(r, l); }
Handle ProdVectorFFE(Handle l, Handle r) { return IntsWithFFE<OpProd, true>(l, r); }
Handle ProdFFEVector(Handle l, Handle r) { return IntsWithFFE<OpProd, false>(r, l); }

// ---- vector times matrix ----------------------------------------------------------------

// v * m (also v ^ m): the sum of the multiples v[i] * m[i], in the field of
// m's rows or, when v lies in another field, in the common field of v and the
// whole field of the rows; coefficients 0 skip their row.
Handle ProdVecFFEMatFFE(Handle v, Handle m) {
  int n = LenVecFFE(v);
  if (n != HdToInt(PtrBag(m)[0])) return Error(LengthMessage[OpProd]);
  Handle row1 = PtrBag(m)[1];
  int len = LenVecFFE(row1);
  Handle fm = FldVecFFE(row1), fv = FldVecFFE(v);
  Handle fld = fm;
  if (fv != fm) {
    uint32_t qv = SizeFF(fv), qm = SizeFF(fm), p = CharFF(qv);
    if (qm % p != 0) return Error(CommonMessage[OpProd]);
    int dm = FullDegreeFF(qm, p);
    int d = LcmFF(DegreeVecFFE(v), dm);
    if (d > MaxDegreeFF(p)) return Error(LargeMessage[OpProd]);
    uint32_t Q = PowerFF(p, d);
    if (ContainsFF(qv, Q))
      fld = fv;
    else if (d != dm)
      fld = FldFFE(RootFiniteField(Q));
  }
  Handle res = NewVecFFE(fld, len);
  uint32_t qv = SizeFF(fv), qm = SizeFF(fm), Q = SizeFF(fld);
  uint16_t *d = ValsVecFFE(res);
  for (int i = 1; i <= n; ++i) {
    uint32_t c = Into(ValVecFFE(v, i), qv, Q);
    if (c == 0) continue;
    const uint16_t *row = ValsVecFFE(PtrBag(m)[i]);
    if (qm == Q) {
      AddMultiple(d, row, c, 0, len, fld);
    } else {
      const uint16_t *s = SuccFF(fld);
      for (int j = 0; j < len; ++j) {
        uint32_t x = LiftFFV(row[j], qm, Q);
        d[j] = uint16_t(SumFFV(d[j], c == 1 ? x : ProdFFV(c, x, s[0]), s));
      }
    }
  }
  return res;
}

// ---- matrix powers ---------------------------------------------------------------------

namespace {

// The inverse of the n x n matrix m over fld by Gauss-Jordan elimination on
// packed rows [identity | m].  Answers 0 and sets err to what Error returned
// when m is singular.  Nothing allocates once the rows are made.
Handle InverseFFE(Handle m, int n, Handle fld, Handle &err) {
  Handle work = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle row = NewVecFFE(fld, 2 * n);
    SetValVecFFE(row, i, 1);
    std::memcpy(ValsVecFFE(row) + n, ValsVecFFE(PtrBag(m)[i]), 2 * size_t(n));
    PtrBag(work)[i] = row;
  }
  uint32_t q1 = SizeFF(fld) - 1;
  Handle *rows = PtrBag(work) + 1;  // rows[0 .. n-1]
  for (int k = 0; k < n; ++k) {
    int col = n + k;
    int j = k;
    while (j < n && ValsVecFFE(rows[j])[col] == 0) ++j;
    if (j == n) {
      err = Error("Matrix: <mat> must be invertible");
      return 0;
    }
    std::swap(rows[j], rows[k]);
    uint16_t *pivot = ValsVecFFE(rows[k]);
    Scale(pivot, QuoFFV(1, pivot[col], q1), 2 * n, fld);
    // Columns n .. col-1 of the pivot row are zero (earlier columns were
    // cleared in every row but their own pivot rows): the row operations
    // run over the nonzero part of the left half and from column col on.
    int lo = 0, hi = n;
    while (lo < n && pivot[lo] == 0) ++lo;
    while (hi > lo && pivot[hi - 1] == 0) --hi;
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      uint16_t *x = ValsVecFFE(rows[i]);
      uint32_t f = x[col];
      if (f == 0) continue;
      uint32_t g = NegFFV(f, q1);
      AddMultiple(x, pivot, g, lo, hi, fld);
      AddMultiple(x, pivot, g, col, 2 * n, fld);
    }
  }
  for (int i = 1; i <= n; ++i) ResizeVecFFE(PtrBag(work)[i], n);
  return work;
}

}  // namespace

// m ^ e for an integer e, all rows over the field of row 1: the identity, a
// copy, the inverse, or a power of m or of its inverse.
Handle PowMatFFEInt(Handle m, Handle e) {
  int n = HdToInt(PtrBag(m)[0]);
  Handle row1 = PtrBag(m)[1];
  if (n != LenVecFFE(row1)) return Error("Matrix operations ^: <mat> must be square");
  Handle fld = FldVecFFE(row1);
  if (e == INT_0 || e == IntToHd(1)) {
    Handle res = NewPlist(n);
    for (int i = 1; i <= n; ++i) {
      Handle row = NewVecFFE(fld, n);
      if (e == INT_0)
        SetValVecFFE(row, i, 1);
      else
        std::memcpy(ValsVecFFE(row), ValsVecFFE(PtrBag(m)[i]), 2 * size_t(n));
      PtrBag(res)[i] = row;
    }
    return res;
  }
  Handle base = m;
  bool negative = IsSmallInt(e) ? int32_t(e) < 0 : HR(e)->type == TIntNeg;
  if (negative) {
    Handle err = 0;
    base = InverseFFE(m, n, fld, err);
    if (base == 0) return err;
    if (e == IntToHd(-1)) return base;
  }
  return PowMatrixBits(base, e);
}

// ---- the cells ---------------------------------------------------------------------------

namespace {

struct CellEntry {
  BinFunc (*table)[NrOpTypes];
  int left, right;
  BinFunc entry;
};

// The cells written after the vector module's, overwriting them where they
// meet; one line for each group of cells with one entry.
constexpr CellEntry VecFFECells[] = {
    {TabSum, TFFE, TVecFFE, SumFFEVecFFE}, {TabSum, TVecFFE, TFFE, SumVecFFEFFE},
    {TabSum, TVecFFE, TVecFFE, SumVecFFEVecFFE},
    {TabSum, TVector, TFFE, SumVectorFFE}, {TabSum, TFFE, TVector, SumFFEVector},
    {TabSum, TInt, TVecFFE, SumSclList}, {TabSum, TInt, TMatFFE, SumSclList}, {TabSum, TFFE, TMatFFE, SumSclList},
    {TabSum, TVecFFE, TInt, SumListScl}, {TabSum, TMatFFE, TInt, SumListScl}, {TabSum, TMatFFE, TFFE, SumListScl},
    {TabSum, TVector, TVecFFE, SumListList}, {TabSum, TVecFFE, TVector, SumListList},
    {TabSum, TMatrix, TMatFFE, SumListList}, {TabSum, TMatFFE, TMatrix, SumListList},
    {TabSum, TMatFFE, TMatFFE, SumListList},

    {TabDiff, TFFE, TVecFFE, DiffFFEVecFFE}, {TabDiff, TVecFFE, TFFE, DiffVecFFEFFE},
    {TabDiff, TVecFFE, TVecFFE, DiffVecFFEVecFFE},
    {TabDiff, TVector, TFFE, DiffVectorFFE}, {TabDiff, TFFE, TVector, DiffFFEVector},
    {TabDiff, TInt, TVecFFE, DiffSclList}, {TabDiff, TInt, TMatFFE, DiffSclList}, {TabDiff, TFFE, TMatFFE, DiffSclList},
    {TabDiff, TVecFFE, TInt, DiffListScl}, {TabDiff, TMatFFE, TInt, DiffListScl}, {TabDiff, TMatFFE, TFFE, DiffListScl},
    {TabDiff, TVector, TVecFFE, DiffListList}, {TabDiff, TVecFFE, TVector, DiffListList},
    {TabDiff, TMatrix, TMatFFE, DiffListList}, {TabDiff, TMatFFE, TMatrix, DiffListList},
    {TabDiff, TMatFFE, TMatFFE, DiffListList},

    {TabProd, TFFE, TVecFFE, ProdFFEVecFFE}, {TabProd, TVecFFE, TFFE, ProdVecFFEFFE},
    {TabProd, TVecFFE, TVecFFE, ProdVecFFEVecFFE},
    {TabProd, TVector, TFFE, ProdVectorFFE}, {TabProd, TFFE, TVector, ProdFFEVector},
    {TabProd, TVecFFE, TMatFFE, ProdVecFFEMatFFE},
    {TabProd, TInt, TVecFFE, ProdSclList}, {TabProd, TInt, TMatFFE, ProdSclList},
    {TabProd, TFFE, TMatFFE, ProdSclList}, {TabProd, TMatFFE, TListX, ProdSclList},
    {TabProd, TVecFFE, TInt, ProdListScl}, {TabProd, TMatFFE, TInt, ProdListScl},
    {TabProd, TMatFFE, TFFE, ProdListScl}, {TabProd, TMatrix, TVecFFE, ProdListScl},
    {TabProd, TMatFFE, TVector, ProdListScl}, {TabProd, TMatFFE, TVecFFE, ProdListScl},
    {TabProd, TMatrix, TMatFFE, ProdListScl}, {TabProd, TMatFFE, TMatrix, ProdListScl},
    {TabProd, TMatFFE, TMatFFE, ProdListScl}, {TabProd, TListX, TMatFFE, ProdListScl},
    {TabProd, TVector, TVecFFE, ProdListList}, {TabProd, TVecFFE, TVector, ProdListList},
    {TabProd, TVector, TMatFFE, ProdListList}, {TabProd, TVecFFE, TMatrix, ProdListList},
    {TabProd, TVecFFE, TListX, ProdListList},

    {TabQuo, TVecFFE, TInt, QuoLists}, {TabQuo, TVecFFE, TFFE, QuoLists},
    {TabQuo, TInt, TMatFFE, QuoLists}, {TabQuo, TFFE, TMatFFE, QuoLists},
    {TabQuo, TMatFFE, TInt, QuoLists}, {TabQuo, TMatFFE, TFFE, QuoLists},
    {TabQuo, TVector, TMatFFE, QuoLists}, {TabQuo, TVecFFE, TMatrix, QuoLists},
    {TabQuo, TVecFFE, TMatFFE, QuoLists}, {TabQuo, TMatrix, TMatFFE, QuoLists},
    {TabQuo, TMatFFE, TMatrix, QuoLists}, {TabQuo, TMatFFE, TMatFFE, QuoLists},
    {TabQuo, TListX, TMatFFE, QuoLists},

    {TabMod, TInt, TVecFFE, ModLists}, {TabMod, TFFE, TVecFFE, ModLists},
    {TabMod, TInt, TMatFFE, ModLists}, {TabMod, TFFE, TMatFFE, ModLists},
    {TabMod, TMatFFE, TInt, ModLists}, {TabMod, TMatFFE, TFFE, ModLists},
    {TabMod, TMatFFE, TVector, ModLists}, {TabMod, TMatrix, TVecFFE, ModLists},
    {TabMod, TMatFFE, TVecFFE, ModLists}, {TabMod, TMatrix, TMatFFE, ModLists},
    {TabMod, TMatFFE, TMatrix, ModLists}, {TabMod, TMatFFE, TMatFFE, ModLists},
    {TabMod, TMatFFE, TListX, ModLists},

    {TabPow, TMatFFE, TInt, PowMatFFEInt}, {TabPow, TMatFFE, TIntPos, PowMatFFEInt},
    {TabPow, TMatFFE, TIntNeg, PowMatFFEInt},
    {TabPow, TVecFFE, TMatFFE, ProdVecFFEMatFFE},
    {TabPow, TVector, TMatFFE, ProdListList}, {TabPow, TVecFFE, TMatrix, ProdListList},
    {TabPow, TMatFFE, TMatFFE, PowLists},

    {TabComm, TMatrix, TMatFFE, CommLists}, {TabComm, TMatFFE, TMatrix, CommLists},
    {TabComm, TMatFFE, TMatFFE, CommLists},
};

}  // namespace

void InstVecFFEArith() {
  for (const CellEntry &c : VecFFECells) InstBinOp(c.table, c.left, c.right, c.entry);
}
