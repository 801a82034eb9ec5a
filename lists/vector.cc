// Vectors and matrices: the list column of TVector, the recognisers of
// vectors and matrices, comparison, element-wise arithmetic with direct paths
// for immediate integers, the vector-times-matrix product and integer powers
// of square matrices (the inverse by Gauss-Jordan elimination).
//
// The layouts and kinds are described in lists/vector.h.  A vector is an
// ordinary list whose representation changes in place: a plain list, set or
// range of numbers (or of records) becomes one when the recogniser looks at
// it, and any assignment it cannot hold makes it a plain list again.
//
// Code of the language can run in the middle of an operation only through
// the operations of a record entry.  Such code may shorten or convert the
// operands, so every loop that calls a table reads the operands' entries
// afresh (VecElm) and never keeps a data pointer across the call.
#include "lists/vector.h"

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/integer_digits.h"

namespace {

inline int LenVec(Handle v) { return HdToInt(PtrBag(v)[0]); }
inline bool IsPlainLayout(int t) { return t == TList || t == TSet || t == TVector; }
inline bool IsRecord(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TRec; }

// Entry i of a list that was a vector when the operation began, or 0 when
// the list no longer reaches position i.
inline Handle VecElm(Handle v, int i) {
  if (IsPlainLayout(HR(v)->type)) return i <= LenVec(v) ? PtrBag(v)[i] : 0;
  return i <= LEN_LIST(v) ? ELMF_LIST(v, i) : 0;
}

// ---- the operations on entries ---------------------------------------------------

enum Op { OpSum, OpDiff, OpProd };

// The exact result of two immediates when it is an immediate again.
template <int O>
inline bool Direct(Handle a, Handle b, Handle &z) {
  if ((a & b & 1) == 0) return false;
  int64_t x = HdToInt(a), y = HdToInt(b);
  int64_t r = O == OpSum ? x + y : O == OpDiff ? x - y : x * y;
  if (!FitsSmallInt(r)) return false;
  z = IntToHd(int32_t(r));
  return true;
}

template <int O>
inline Handle Apply(Handle a, Handle b) {
  Handle z;
  if (Direct<O>(a, b, z)) return z;
  return O == OpSum ? SUM(a, b) : O == OpDiff ? DIFF(a, b) : PROD(a, b);
}

constexpr const char *LengthMessage[3] = {"Vector +: vectors must have the same length",
                                          "Vector -: vectors must have the same length",
                                          "Vector *: vectors must have the same length"};

// ---- element-wise arithmetic ------------------------------------------------------

enum Shape { IntVec, VecInt, VecVec };

// A new list of the entries combined with the scalar or entry by entry, the
// scalar on its own side; a vector again when every result is a number.  One
// storage level holds the intermediate values.  The loop runs on the words
// while every operand and result is an immediate and goes through the tables
// from the first one that is not.
template <int O, Shape S>
Handle ElementWise(Handle l, Handle r) {
  int n = LenVec(S == IntVec ? r : l);
  if (S == VecVec && n != LenVec(r)) return Error(LengthMessage[O]);
  EnterKernel();
  Handle res = NewPlist(n);
  int i = 1;
  {
    const Handle *a = S == IntVec ? nullptr : PtrBag(l);
    const Handle *b = S == VecInt ? nullptr : PtrBag(r);
    Handle *d = PtrBag(res);
    for (; i <= n; ++i)
      if (!Direct<O>(S == IntVec ? l : a[i], S == VecInt ? r : b[i], d[i])) break;
  }
  bool numbers = true;
  for (; i <= n; ++i) {
    Handle x = S == IntVec ? l : VecElm(l, i);
    Handle y = S == VecInt ? r : VecElm(r, i);
    if (x == 0 || y == 0) {  // an operand was shortened meanwhile
      numbers = false;
      continue;
    }
    Handle z = Apply<O>(x, y);
    if (!IsNumber(z)) numbers = false;
    PtrBag(res)[i] = z;
  }
  if (numbers) Retype(res, TVector);
  ExitKernel(res);
  return res;
}

// ---- the vector-times-matrix product -------------------------------------------------

// The first product of a vector-times-matrix product as a dense plain bag of
// len entries that the product may update in place: the product itself when
// it is a new list, else a copy (the operation of a record may return a row
// of the matrix itself); 0 when it is no such list.
Handle UpdatableRow(Handle res, int len, bool isNew) {
  if (IsSmallInt(res) || !IsPlainLayout(HR(res)->type) || LenVec(res) != len) return 0;
  for (int j = 1; j <= len; ++j)
    if (PtrBag(res)[j] == 0) return 0;
  if (isNew) return res;
  Handle c = NewPlist(len);
  std::memcpy(PtrBag(c) + 1, PtrBag(res) + 1, 4 * size_t(len));
  return c;
}

// res[j] := res[j] + c * row[j] for j from 1 to len; c = 1 adds the row and
// c = -1 subtracts it without products.  res is the product's own dense bag.
// Answers false when the row no longer reaches len entries.
bool AddMultiple(Handle res, Handle row, Handle c, int len, bool &numbers) {
  int j = 1;
  for (;;) {
    if (IsSmallInt(c) && IsPlainLayout(HR(row)->type) && LenVec(row) >= len) {
      Handle *a = PtrBag(res);
      const Handle *b = PtrBag(row);
      int64_t k = HdToInt(c);
      for (; j <= len; ++j) {
        Handle x = a[j], y = b[j];
        if ((x & y & 1) == 0) break;
        int64_t s = HdToInt(x) + k * HdToInt(y);
        if (!FitsSmallInt(s)) break;
        a[j] = IntToHd(int32_t(s));
      }
    }
    if (j > len) return true;
    Handle y = VecElm(row, j);
    if (y == 0) return false;
    Handle x = PtrBag(res)[j];
    Handle z;
    if (c == IntToHd(1))
      z = Apply<OpSum>(x, y);
    else if (c == IntToHd(-1))
      z = Apply<OpDiff>(x, y);
    else
      z = Apply<OpSum>(x, Apply<OpProd>(c, y));
    if (!IsNumber(z)) numbers = false;
    PtrBag(res)[j] = z;
    ++j;
  }
}

// ---- matrix powers -------------------------------------------------------------------

// The type of a new row of a matrix power holding the entries a and b.
int RowType(Handle a, Handle b) {
  if ((IsNumber(a) && IsNumber(b)) || (IsRecord(a) && IsRecord(b))) return TVector;
  return TList;
}

// A new row of n entries, all zero, and of capacity cap.
Handle ZeroRow(int n, int cap, Handle zero, int type) {
  Handle row = NewBag(type, 4 * (uint32_t(cap) + 1));
  Handle *p = PtrBag(row);
  p[0] = IntToHd(n);
  for (int j = 1; j <= n; ++j) p[j] = zero;
  return row;
}

Handle Identity(int n, Handle zero, Handle one) {
  Handle id = NewPlist(n);
  int type = RowType(zero, one);
  for (int i = 1; i <= n; ++i) {
    Handle row = ZeroRow(n, n, zero, type);
    PtrBag(row)[i] = one;
    PtrBag(id)[i] = row;
  }
  return id;
}

// True when m still has n rows in the plain layout, each of n numbers or
// records (the operation of a record entry may have changed m meanwhile).
bool SquareRows(Handle m, int n) {
  if (!IsPlainLayout(HR(m)->type) || LenVec(m) != n) return false;
  for (int i = 1; i <= n; ++i) {
    Handle row = PtrBag(m)[i];
    if (row == 0 || IsSmallInt(row) || !IsPlainLayout(HR(row)->type) || LenVec(row) != n)
      return false;
    for (int j = 1; j <= n; ++j) {
      Handle x = PtrBag(row)[j];
      if (!IsNumber(x) && !IsRecord(x)) return false;
    }
  }
  return true;
}

Handle CopyRows(Handle m, int n) {
  Handle c = NewPlist(n);
  for (int i = 1; i <= n; ++i) {
    Handle row = NewBag(TVector, 4 * (uint32_t(n) + 1));
    std::memcpy(PtrBag(row), PtrBag(PtrBag(m)[i]), 4 * (size_t(n) + 1));
    PtrBag(c)[i] = row;
  }
  return c;
}

inline bool IsZero(Handle x, Handle zero) { return x == zero || EQ(x, zero) == HdTrue; }

// The inverse of the n x n matrix m by Gauss-Jordan elimination on working
// rows [identity | m]; each column step runs in a storage level of its own.
// Answers 0 and sets err to what Error returned when m is singular.
Handle Inverse(Handle m, int n, Handle zero, Handle one, Handle &err) {
  Handle work = NewPlist(n);
  int type = RowType(zero, one);
  for (int i = 1; i <= n; ++i) {
    Handle row = ZeroRow(2 * n, 2 * n, zero, type);
    Handle *p = PtrBag(row);
    p[i] = one;
    std::memcpy(p + n + 1, PtrBag(PtrBag(m)[i]) + 1, 4 * size_t(n));
    PtrBag(work)[i] = row;
  }
  auto W = [&](int i) { return PtrBag(PtrBag(work)[i]); };
  for (int col = n + 1; col <= 2 * n; ++col) {
    int k = col - n;
    int32_t level = OpenLevel();
    int j = k;
    while (j <= n && IsZero(W(j)[col], zero)) ++j;
    if (j > n) {
      err = Error("Matrix: <mat> must be invertible");
      CloseLevel(level, err);
      return 0;
    }
    Handle t = PtrBag(work)[j];
    PtrBag(work)[j] = PtrBag(work)[k];
    PtrBag(work)[k] = t;
    Handle inv = POW(W(k)[col], IntToHd(-1));
    for (int l = 1; l <= 2 * n; ++l) {
      Handle z = Apply<OpProd>(inv, W(k)[l]);
      W(k)[l] = z;
    }
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      Handle f = Apply<OpDiff>(zero, W(i)[col]);
      if (IsZero(f, zero)) continue;
      for (int l = 1; l <= 2 * n; ++l) {
        Handle z = Apply<OpSum>(W(i)[l], Apply<OpProd>(f, W(k)[l]));
        W(i)[l] = z;
      }
    }
    CloseLevel(level, 0);
  }
  for (int i = 1; i <= n; ++i) {
    Handle row = PtrBag(work)[i];
    Resize(row, 4 * (uint32_t(n) + 1));
    PtrBag(row)[0] = IntToHd(n);
  }
  return work;
}

}  // namespace

// ---- the powering shared with the finite-field matrices --------------------------------

// base ^ |e| for |e| > 1 by left-to-right binary powering with the matrix
// product ProdListScl: over the bits 2^30 .. 2^0 of an immediate e, or over
// the 16-bit digits of a multi-digit e from the most significant down, bits
// 2^15 .. 2^0 in each.  Before each bit an existing result is squared; a set
// bit multiplies it by the base, or takes the base itself while there is no
// result yet.
Handle PowMatrixBits(Handle base, Handle e) {
  Handle res = 0;
  auto bit = [&](bool set) {
    if (res != 0) res = ProdListScl(res, res);
    if (set) res = res != 0 ? ProdListScl(res, base) : base;
  };
  if (IsSmallInt(e)) {
    int64_t x = HdToInt(e);
    uint32_t mag = uint32_t(x < 0 ? -x : x);
    for (int b = 30; b >= 0; --b) bit(((mag >> b) & 1) != 0);
  } else {
    for (uint32_t d = BagSize(e) / 2; d-- > 0;) {
      uint32_t digit = zint::Digits(e)[d];  // read again after every product
      for (int b = 15; b >= 0; --b) bit(((digit >> b) & 1) != 0);
    }
  }
  return res;
}

// ---- the list column -------------------------------------------------------------------

static int LenVector(Handle v) { return LenVec(v); }

static Handle ElmVector(Handle v, int pos) {
  if (pos > LenVec(v)) return Error("List Element: <list>[%d] must have a value", pos);
  return PtrBag(v)[pos];
}

static Handle ElmfVector(Handle v, int pos) { return PtrBag(v)[pos]; }

static Handle ElmsVector(Handle v, Handle poss) {
  int n = LenVec(v);
  if (BagType(poss) == TRange) {
    auto [m, f, s, beyond] = RangePositionsOf(poss, n);
    if (beyond != 0) return Error("List Elements: <list>[%d] must have a value", beyond);
    Handle res = NewBag(TVector, 4 * (uint32_t(m) + 1));
    Handle *src = PtrBag(v), *dst = PtrBag(res);
    dst[0] = IntToHd(m);
    for (int i = 1, p = f; i <= m; ++i, p += s) dst[i] = src[p];
    return res;
  }
  int m = LEN_LIST(poss);
  Handle res = NewBag(TVector, 4 * (uint32_t(m) + 1));
  PtrBag(res)[0] = IntToHd(m);
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(ELMF_LIST(poss, i));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    PtrBag(res)[i] = PtrBag(v)[p];
  }
  return res;
}

// A number stays in the vector within the length and one position beyond it
// (growing the capacity by an eighth of the length and 3 when needed);
// anything else makes the vector a plain list first.
static Handle AssVector(Handle v, int pos, Handle val) {
  int n = LenVec(v);
  if (IsNumber(val)) {
    if (pos <= n) {
      PtrBag(v)[pos] = val;
      return val;
    }
    if (pos == n + 1) {
      int cap = int(BagSize(v) / 4) - 1;
      if (cap < pos) Resize(v, 4 * (uint32_t(pos) + uint32_t(n / 8) + 3 + 1));
      PtrBag(v)[0] = IntToHd(pos);
      PtrBag(v)[pos] = val;
      return val;
    }
  }
  Retype(v, TList);
  return AssPlist(v, pos, val);
}

static Handle AsssVector(Handle v, Handle poss, Handle vals) {
  Retype(v, TList);
  return TabAsssList[TList](v, poss, vals);
}

static int PosVector(Handle v, Handle val, int start) {
  for (int i = start + 1;; ++i) {
    // The comparison of a record may have converted the vector.
    if (HR(v)->type != TVector) return POS_LIST(v, val, i - 1);
    if (i > LenVec(v)) return 0;
    Handle e = PtrBag(v)[i];
    if (e == val) return i;
    if ((e & val & 1) != 0) continue;  // two different immediates
    if (EQ(e, val) == HdTrue) return i;
  }
}

static void PlainVector(Handle) {}

static int IsDenseVector(Handle) { return 1; }

// ---- recognisers ---------------------------------------------------------------------------

int IsXTypeVector(Handle h) {
  if (IsSmallInt(h)) return 0;
  int t = HR(h)->type;
  if (t == TVector) {
    if (LenVec(h) == 0) return 0;
    return IsNumber(PtrBag(h)[1]) ? 1 : 2;
  }
  if (t == TRange) {
    TabPlainList[TRange](h);
    Retype(h, TVector);
    return 1;
  }
  if (t != TList && t != TSet) return 0;
  int n = LenVec(h);
  if (n == 0) return 0;
  const Handle *p = PtrBag(h);
  Handle first = p[1];
  if (first == 0) return 0;
  int kind;
  if (IsNumber(first)) {
    for (int i = 2; i <= n; ++i)
      if (!IsNumber(p[i])) return 0;
    kind = 1;
  } else if (IsRecord(first)) {
    for (int i = 2; i <= n; ++i)
      if (!IsRecord(p[i])) return 0;
    kind = 2;
  } else {
    return 0;
  }
  Retype(h, TVector);
  return kind;
}

int IsXTypeMatrix(Handle h) {
  if (IsSmallInt(h)) return 0;
  int t = HR(h)->type;
  if (t != TList && t != TSet) return 0;
  int n = LenVec(h);
  if (n == 0 || PtrBag(h)[1] == 0) return 0;
  int kind = IsXTypeVector(PtrBag(h)[1]);
  if (kind != 1 && kind != 2) return 0;
  int len = LenVec(PtrBag(h)[1]);
  for (int i = 2; i <= n; ++i) {
    // A range row is expanded, which allocates: the rows are read afresh.
    Handle row = PtrBag(h)[i];
    if (row == 0 || IsXTypeVector(row) != kind || LenVec(row) != len) return 0;
  }
  return kind;
}

// ---- comparison ------------------------------------------------------------------------------

Handle EqVector(Handle l, Handle r) {
  int n = LenVec(l);
  if (n != LenVec(r)) return HdFalse;
  for (int i = 1; i <= n; ++i) {
    Handle a = VecElm(l, i), b = VecElm(r, i);
    if (a == b) continue;
    if (a == 0 || b == 0) return HdFalse;  // shortened by a record's comparison
    if ((a & b & 1) != 0) return HdFalse;
    if (EQ(a, b) == HdFalse) return HdFalse;
  }
  return HdTrue;
}

Handle LtVector(Handle l, Handle r) {
  int nl = LenVec(l), nr = LenVec(r);
  int n = nl < nr ? nl : nr;
  for (int i = 1; i <= n; ++i) {
    Handle a = VecElm(l, i), b = VecElm(r, i);
    if (a == b) continue;
    if (a == 0 || b == 0) return BoolHd(a == 0);
    if ((a & b & 1) != 0) return BoolHd(int32_t(a) < int32_t(b));
    if (EQ(a, b) == HdFalse) return LT(a, b);
  }
  return BoolHd(nl < nr);
}

// ---- arithmetic ---------------------------------------------------------------------------------

Handle SumIntVector(Handle l, Handle r) { return ElementWise<OpSum, IntVec>(l, r); }
Handle SumVectorInt(Handle l, Handle r) { return ElementWise<OpSum, VecInt>(l, r); }
Handle SumVectorVector(Handle l, Handle r) { return ElementWise<OpSum, VecVec>(l, r); }
Handle DiffIntVector(Handle l, Handle r) { return ElementWise<OpDiff, IntVec>(l, r); }
Handle DiffVectorInt(Handle l, Handle r) { return ElementWise<OpDiff, VecInt>(l, r); }
Handle DiffVectorVector(Handle l, Handle r) { return ElementWise<OpDiff, VecVec>(l, r); }
Handle ProdIntVector(Handle l, Handle r) { return ElementWise<OpProd, IntVec>(l, r); }
Handle ProdVectorInt(Handle l, Handle r) { return ElementWise<OpProd, VecInt>(l, r); }

// The scalar product, summed from position 1 upwards; two vectors without
// entries give the integer 0.
Handle ProdVectorVector(Handle l, Handle r) {
  int n = LenVec(l);
  if (n != LenVec(r)) return Error(LengthMessage[OpProd]);
  if (n == 0) return INT_0;
  EnterKernel();
  Handle acc = 0;
  for (int i = 1; i <= n; ++i) {
    Handle a = VecElm(l, i), b = VecElm(r, i);
    if (a == 0 || b == 0) continue;  // shortened by a record's operation
    Handle p = Apply<OpProd>(a, b);
    acc = acc == 0 ? p : Apply<OpSum>(acc, p);
  }
  if (acc == 0) acc = INT_0;
  ExitKernel(acc);
  return acc;
}

// v * m (also v ^ m): v[1] * m[1] plus the multiples of the further rows, each
// row step in a storage level of its own; coefficients 0, 1 and -1 need no
// products.
Handle ProdVectorMatrix(Handle v, Handle m) {
  int n = LenVec(v);
  if (n != LenVec(m)) return Error(LengthMessage[OpProd]);
  Handle row1 = PtrBag(m)[1];
  int len = LenVec(row1);
  Handle c = PtrBag(v)[1];
  Handle first = IsSmallInt(c) ? ProdIntVector(c, row1) : PROD(c, row1);
  bool numbers = !IsSmallInt(first) && HR(first)->type == TVector;
  Handle res = UpdatableRow(first, len, IsNumber(c));
  if (res == 0) {
    // The operation of a record made something other than a row: the further
    // multiples are added through the tables.
    res = first;
    for (int i = 2; i <= n; ++i) {
      Handle ci = VecElm(v, i), row = VecElm(m, i);
      if (ci == 0 || row == 0) return Error(LengthMessage[OpProd]);
      if (ci == INT_0) continue;
      if (ci == IntToHd(1))
        res = SUM(res, row);
      else if (ci == IntToHd(-1))
        res = DIFF(res, row);
      else
        res = SUM(res, PROD(ci, row));
    }
    return res;
  }
  for (int i = 2; i <= n; ++i) {
    int32_t level = OpenLevel();
    Handle ci = VecElm(v, i), row = VecElm(m, i);
    bool ok = ci != 0 && row != 0 && !IsSmallInt(row) && IS_LIST(row);
    if (ok && ci != INT_0) ok = AddMultiple(res, row, ci, len, numbers);
    if (!ok) {
      Handle err = Error(LengthMessage[OpProd]);
      CloseLevel(level, err);
      return err;
    }
    CloseLevel(level, 0);
  }
  Retype(res, numbers ? TVector : TList);
  return res;
}

// m ^ e for an integer e: the identity, a copy, the inverse, or a power of m
// or of its inverse.
Handle PowMatrixInt(Handle m, Handle e) {
  int n = LenVec(m);
  Handle row1 = PtrBag(m)[1];
  if (n != LenVec(row1)) return Error("Matrix operations ^: <mat> must be square");
  Handle one = POW(PtrBag(row1)[1], INT_0);
  Handle zero = DIFF(one, one);
  if (!SquareRows(m, n)) return Error("Matrix operations ^: <mat> must be square");
  if (e == INT_0) return Identity(n, zero, one);
  if (e == IntToHd(1)) return CopyRows(m, n);
  Handle base = m;
  bool negative = IsSmallInt(e) ? int32_t(e) < 0 : HR(e)->type == TIntNeg;
  if (negative) {
    Handle err = 0;
    base = Inverse(m, n, zero, one, err);
    if (base == 0) return err;
    if (e == IntToHd(-1)) return base;
  }
  return PowMatrixBits(base, e);
}

// ---- start-up ---------------------------------------------------------------------------------

namespace {

// The cells that InitVector writes, in this order (later writes win).  K
// stands for every scalar code from 1 to 7.
constexpr int K = -1;
struct CellEntry {
  BinFunc (*table)[NrOpTypes];
  int left, right;
  BinFunc entry;
};
constexpr CellEntry VectorCells[] = {
    {TabSum, K, TVector, SumSclList}, {TabSum, K, TMatrix, SumSclList},
    {TabSum, TVector, K, SumListScl}, {TabSum, TMatrix, K, SumListScl},
    {TabSum, TInt, TVector, SumIntVector}, {TabSum, TVector, TInt, SumVectorInt},
    {TabSum, TVector, TVector, SumVectorVector}, {TabSum, TMatrix, TMatrix, SumListList},

    {TabDiff, K, TVector, DiffSclList}, {TabDiff, K, TMatrix, DiffSclList},
    {TabDiff, TVector, K, DiffListScl}, {TabDiff, TMatrix, K, DiffListScl},
    {TabDiff, TInt, TVector, DiffIntVector}, {TabDiff, TVector, TInt, DiffVectorInt},
    {TabDiff, TVector, TVector, DiffVectorVector}, {TabDiff, TMatrix, TMatrix, DiffListList},

    {TabProd, K, TVector, ProdSclList}, {TabProd, K, TMatrix, ProdSclList},
    {TabProd, TVector, K, ProdListScl}, {TabProd, TMatrix, K, ProdListScl},
    {TabProd, TInt, TVector, ProdIntVector}, {TabProd, TVector, TInt, ProdVectorInt},
    {TabProd, TVector, TVector, ProdVectorVector}, {TabProd, TVector, TMatrix, ProdVectorMatrix},
    {TabProd, TMatrix, TVector, ProdListScl}, {TabProd, TMatrix, TMatrix, ProdListScl},
    {TabProd, TListX, TMatrix, ProdListScl},
    {TabProd, TVector, TListX, ProdListList},
    {TabProd, TMatrix, TListX, ProdSclList},

    {TabQuo, TVector, K, QuoLists}, {TabQuo, K, TMatrix, QuoLists}, {TabQuo, TMatrix, K, QuoLists},
    {TabQuo, TVector, TMatrix, QuoLists}, {TabQuo, TMatrix, TMatrix, QuoLists},
    {TabQuo, TListX, TMatrix, QuoLists},

    {TabMod, K, TVector, ModLists}, {TabMod, K, TMatrix, ModLists}, {TabMod, TMatrix, K, ModLists},
    {TabMod, TMatrix, TVector, ModLists}, {TabMod, TMatrix, TMatrix, ModLists},
    {TabMod, TMatrix, TListX, ModLists},

    {TabPow, TMatrix, TInt, PowMatrixInt}, {TabPow, TMatrix, TIntPos, PowMatrixInt},
    {TabPow, TMatrix, TIntNeg, PowMatrixInt},
    {TabPow, TVector, TMatrix, ProdVectorMatrix},
    {TabPow, TMatrix, TMatrix, PowLists},

    {TabComm, TMatrix, TMatrix, CommLists},
};

}  // namespace

void InitVector() {
  TabIsList[TVector] = 2;
  TabLenList[TVector] = LenVector;
  TabElmList[TVector] = ElmVector;
  TabElmfList[TVector] = ElmfVector;
  TabElmlList[TVector] = ElmfVector;
  TabElmrList[TVector] = ElmfVector;
  TabElmsList[TVector] = ElmsVector;
  TabAssList[TVector] = AssVector;
  TabAsssList[TVector] = AsssVector;
  TabPosList[TVector] = PosVector;
  TabPlainList[TVector] = PlainVector;
  TabIsDenseList[TVector] = IsDenseVector;
  TabIsPossList[TVector] = IsPossPlist;
  TabIsXTypeList[TVector] = IsXTypeVector;
  TabIsList[TMatrix] = 3;
  TabIsXTypeList[TMatrix] = IsXTypeMatrix;

  InstEvFunc(TVector, EvList);
  InstPrFunc(TVector, PrList);
  TabEq[TVector][TVector] = EqVector;
  TabLt[TVector][TVector] = LtVector;

  for (const CellEntry &c : VectorCells) {
    for (int k = 1; k <= 7; ++k) {
      int l = c.left == K ? k : c.left, r = c.right == K ? k : c.right;
      InstBinOp(c.table, l, r, c.entry);
      if (c.left != K && c.right != K) break;
    }
  }
}
