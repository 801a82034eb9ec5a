// Coding theory on finite-field vectors and matrices: Hamming distances,
// distance distributions of a list of vectors and of all linear combinations
// of the rows of a matrix, a combination of rows close to a vector, and the
// table of coset leaders of a check matrix.
//
// Vectors are TVecFFE bags and matrices lists of them (ffvectors/vecffe.h).
// A list of elements is packed in place by the recognisers, and a packed
// vector may be re-encoded in place into the field of size q the caller
// names; both changes stay when a later check fails.
//
// The enumerations run on private arrays and allocate nothing while they
// run: over GF(2) on bit-packed rows (bit i % 64 of word i / 64 for entry i)
// with exclusive or and population counts, over larger fields on the 16-bit
// values with the field's successor table.  Counts are kept in 64 bits and
// made integers at the end.
//
// Each built-in checks its number of arguments, evaluates them from the last
// to the first and calls its worker, which reports an unusable argument
// through a format naming itself, the reason its argument.
#include <algorithm>
#include <bit>
#include <vector>

#include "ffvectors/vecffe.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/integer_digits.h"

// The hot loops of GF(2) count bits: with the processor's population count
// where it has one.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define ZEM_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ZEM_POPCOUNT_CLONES
#endif

namespace {

// ---- shared routines --------------------------------------------------------------

// p when n > 1 is a power of the prime p, else 0: p is the least divisor of
// n (n itself when no divisor up to its square root divides it).
int RootPrimePower(int n) {
  if (n <= 1) return 0;
  int p = 2;
  if (n % 2 != 0) {
    p = 3;
    while (int64_t(p) * p <= n && n % p != 0) p += 2;
    if (int64_t(p) * p > n) p = n;
  }
  while (n % p == 0) n /= p;
  return n == 1 ? p : 0;
}

inline bool IsVecFFEBag(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TVecFFE; }

// 1 when v is (or packs into) a finite-field vector whose entries all lie in
// GF(q), re-encoded in place into GF(q); else 0.
int ConvVecFFE(Handle v, int q) {
  if (!IsXTypeVecFFE(v)) return 0;
  uint32_t Q = SizeFF(FldVecFFE(v));
  if (Q == uint32_t(q)) return 1;
  uint32_t p = uint32_t(CharVecFFE(v));
  int d = DegreeVecFFE(v);
  if (q > 65536 || q % p != 0 || TooLargeFF(p, d) || (uint32_t(q) - 1) % (PowerFF(p, d) - 1) != 0)
    return 0;
  Handle fld = FldFFE(RootFiniteField(q));
  uint16_t *x = ValsVecFFE(v);
  for (int i = 0; i < LenVecFFE(v); ++i) x[i] = uint16_t(LiftFFV(x[i], Q, uint32_t(q)));
  SetFldVecFFE(v, fld);
  return 1;
}

// 1 when m is a finite-field matrix whose rows all convert, in order; rows
// converted before a failure stay converted.
int ConvMatFFE(Handle m, int q) {
  if (!IsXTypeMatFFE(m)) return 0;
  for (int i = 1; i <= LenPlist(m); ++i)
    if (!ConvVecFFE(PtrBag(m)[i], q)) return 0;
  return 1;
}

inline Handle Row(Handle m, int i) { return PtrBag(m)[i]; }

// The number of positions where the two value arrays differ.
int Differences(const uint16_t *x, const uint16_t *y, int n) {
  int d = 0;
  for (int i = 0; i < n; ++i) d += x[i] != y[i];
  return d;
}

bool IsZeroVecFFE(Handle v) {
  const uint16_t *x = ValsVecFFE(v);
  for (int i = 0; i < LenVecFFE(v); ++i)
    if (x[i] != 0) return false;
  return true;
}

// The distribution as a plain list of integers.
Handle DistributionList(const std::vector<uint64_t> &counts) {
  int n = int(counts.size());
  Handle d = NewPlist(n);
  for (int i = 0; i < n; ++i) {
    Handle c = zint::IntFromMag64(counts[i], false);
    PtrBag(d)[i + 1] = c;
  }
  return d;
}

// ---- rows over GF(2) --------------------------------------------------------------

inline int Words(int n) { return (n + 63) / 64; }

struct Bits {
  int nw;
  std::vector<uint64_t> w;
};

void AddBits(const uint16_t *x, int n, uint64_t *w) {
  for (int i = 0; i < n; ++i)
    if (x[i] != 0) w[i / 64] |= uint64_t(1) << (i % 64);
}

// The rows of the matrix m (over GF(2)), row i at words i * nw.
Bits BitsOfRows(Handle m, int n) {
  int k = LenPlist(m);
  Bits b{Words(n), {}};
  b.w.assign(size_t(k) * b.nw, 0);
  for (int i = 0; i < k; ++i) AddBits(ValsVecFFE(Row(m, i + 1)), n, b.w.data() + size_t(i) * b.nw);
  return b;
}

Bits BitsOfVector(Handle v) {
  int n = LenVecFFE(v);
  Bits b{Words(n), {}};
  b.w.assign(b.nw, 0);
  AddBits(ValsVecFFE(v), n, b.w.data());
  return b;
}

// A new vector over GF(2) of n entries from bits.
Handle VecFF2Bits(const uint64_t *w, int n) {
  Handle v = NewVecFFE(FldFFE(RootFiniteField(2)), n);
  uint16_t *x = ValsVecFFE(v);
  for (int i = 0; i < n; ++i) x[i] = uint16_t((w[i / 64] >> (i % 64)) & 1);
  return v;
}

// counts[d] is raised for each of the 2^k sums of rows (k rows of nw words)
// at distance d from the target t, walked in Gray-code order: each step adds
// one row.  The first rows beyond the 62 the counter takes are chosen or not
// by recursion.
ZEM_POPCOUNT_CLONES
void Distribution2(const uint64_t *rows, int k, int nw, uint64_t *t, uint64_t *counts) {
  if (k > 62) {
    Distribution2(rows + nw, k - 1, nw, t, counts);
    for (int j = 0; j < nw; ++j) t[j] ^= rows[j];
    Distribution2(rows + nw, k - 1, nw, t, counts);
    for (int j = 0; j < nw; ++j) t[j] ^= rows[j];
    return;
  }
  uint64_t end = uint64_t(1) << k;
  if (nw == 1) {
    uint64_t x = t[0];
    counts[std::popcount(x)]++;
    for (uint64_t g = 1; g < end; ++g) {
      x ^= rows[std::countr_zero(g)];
      counts[std::popcount(x)]++;
    }
    return;
  }
  std::vector<uint64_t> x(t, t + nw);
  auto weight = [&] {
    int c = 0;
    for (int j = 0; j < nw; ++j) c += std::popcount(x[j]);
    return c;
  };
  counts[weight()]++;
  for (uint64_t g = 1; g < end; ++g) {
    const uint64_t *r = rows + size_t(std::countr_zero(g)) * nw;
    for (int j = 0; j < nw; ++j) x[j] ^= r[j];
    counts[weight()]++;
  }
}

// ---- rows over larger fields ----------------------------------------------------------

// The field's arithmetic on values, with a private copy of the successor table
// (the field bag may move when a result is made).
struct Field {
  std::vector<uint16_t> succ;
  uint32_t q1;
  explicit Field(Handle fld) : succ(SuccFF(fld), SuccFF(fld) + SizeFF(fld)), q1(succ[0]) {}
  uint32_t Sum(uint32_t a, uint32_t b) const { return SumFFV(a, b, succ.data()); }
  uint32_t Prod(uint32_t a, uint32_t b) const { return ProdFFV(a, b, q1); }
  uint32_t Neg(uint32_t a) const { return NegFFV(a, q1); }
  // s[i] := s[i] + c * x[i].
  void AddMultiple(uint16_t *s, const uint16_t *x, uint32_t c, int n) const {
    for (int i = 0; i < n; ++i) s[i] = uint16_t(Sum(s[i], Prod(c, x[i])));
  }
  // The distance of s + c * x from t.
  int Distance(const uint16_t *s, const uint16_t *x, uint32_t c, const uint16_t *t, int n) const {
    int d = 0;
    for (int i = 0; i < n; ++i) d += Sum(s[i], Prod(c, x[i])) != t[i];
    return d;
  }
};

// The values of the rows of m, row i at i * n.
std::vector<uint16_t> ValuesOfRows(Handle m, int n) {
  int k = LenPlist(m);
  std::vector<uint16_t> v(size_t(k) * n);
  for (int i = 0; i < k; ++i) std::copy_n(ValsVecFFE(Row(m, i + 1)), n, v.begin() + size_t(i) * n);
  return v;
}

// ---- distances --------------------------------------------------------------------------

Handle DistanceVecFFE(Handle vec1, Handle vec2) {
  const char *fmt = "DistancesVecFFE: %s";
  if (!IsXTypeVecFFE(vec1)) return Error(fmt, "<vec1> must be a finite field vector");
  if (!IsXTypeVecFFE(vec2)) return Error(fmt, "<vec2> must be a finite field vector");
  if (LenVecFFE(vec1) != LenVecFFE(vec2))
    return Error(fmt, "<vec1> and <vec2> must have the same length");
  if (FldVecFFE(vec1) != FldVecFFE(vec2)) {
    uint32_t p = uint32_t(CharVecFFE(vec1));
    if (SizeFF(FldVecFFE(vec2)) % p != 0) return Error(fmt, "<vec1> and <vec2> must lie in a common field");
    int u = LcmFF(DegreeVecFFE(vec1), DegreeVecFFE(vec2));
    if (TooLargeFF(p, u)) return Error(fmt, "<vec1> and <vec2> must lie in a common field");
    ConvVecFFE(vec1, int(PowerFF(p, u)));
    ConvVecFFE(vec2, int(PowerFF(p, u)));
  }
  return IntToHd(Differences(ValsVecFFE(vec1), ValsVecFFE(vec2), LenVecFFE(vec1)));
}

Handle DistancesDistributionVecFFEsVecFFE(Handle vecs, Handle vec) {
  const char *fmt = "DistancesDistributionVecFFEsVecFFE: %s";
  if (!IsXTypeMatFFE(vecs)) return Error(fmt, "<vecs> must be a finite field matrix");
  if (!IsXTypeVecFFE(vec)) return Error(fmt, "<vec> must be a finite field vector");
  int n = LenVecFFE(vec);
  if (LenVecFFE(Row(vecs, 1)) != n) return Error(fmt, "<vecs>[1] and <vec> must have the same length");
  if (FldVecFFE(Row(vecs, 1)) != FldVecFFE(vec)) {
    uint32_t p = uint32_t(CharVecFFE(Row(vecs, 1)));
    if (SizeFF(FldVecFFE(vec)) % p != 0) return Error(fmt, "<vecs> and <vec> must lie in a common field");
    int u = LcmFF(DegreeMatFFE(vecs), DegreeVecFFE(vec));
    if (TooLargeFF(p, u)) return Error(fmt, "<vecs> and <vec> must lie in a common field");
    ConvMatFFE(vecs, int(PowerFF(p, u)));
    ConvVecFFE(vec, int(PowerFF(p, u)));
  }
  std::vector<uint64_t> counts(size_t(n) + 1, 0);
  for (int i = 1; i <= LenPlist(vecs); ++i)
    counts[Differences(ValsVecFFE(Row(vecs, i)), ValsVecFFE(vec), n)]++;
  return DistributionList(counts);
}

// The checks that the workers over GF(q) share: q, the matrix and the
// vector over GF(q), and the row length.  0 when all hold, else the reason.
const char *CheckMatVec(Handle mat, Handle q, Handle vec) {
  if (!IsSmallInt(q) || RootPrimePower(HdToInt(q)) == 0) return "<q> must be a positive prime power";
  if (!ConvMatFFE(mat, HdToInt(q))) return "<mat> must be a matrix over GF(<q>)";
  if (!ConvVecFFE(vec, HdToInt(q))) return "<vec> must be a vector over GF(<q>)";
  if (LenVecFFE(Row(mat, 1)) != LenVecFFE(vec)) return "<mat>[<1>] and <vec> must have the same length";
  return nullptr;
}

// The depth-first enumeration of the combinations over GF(q), q > 2: for row
// i, the coefficient 0, then the first t nonzero values z^0, z^1, ...; at the
// last row the leaves are counted without changing the sum.
struct Combinations {
  const Field &f;
  const std::vector<uint16_t> &rows;
  const uint16_t *target;
  int k, n;
  uint32_t q1;
  std::vector<uint16_t> s;
  std::vector<uint64_t> &counts;

  void Walk(int i, uint32_t t) {
    const uint16_t *row = rows.data() + size_t(i) * n;
    if (i == k - 1) {
      counts[Differences(s.data(), target, n)]++;
      for (uint32_t c = 1; c <= t; ++c) counts[f.Distance(s.data(), row, c, target, n)]++;
      return;
    }
    Walk(i + 1, t);
    for (uint32_t c = 1; c <= t; ++c) {
      f.AddMultiple(s.data(), row, c, n);
      Walk(i + 1, q1);
      f.AddMultiple(s.data(), row, f.Neg(c), n);
    }
  }
};

Handle DistancesDistributionMatFFEVecFFE(Handle mat, Handle q, Handle vec) {
  const char *fmt = "DistancesDistributionMatFFEVecFFE: %s";
  if (const char *why = CheckMatVec(mat, q, vec)) return Error(fmt, why);
  int n = LenVecFFE(vec), k = LenPlist(mat);
  std::vector<uint64_t> counts(size_t(n) + 1, 0);
  if (HdToInt(q) == 2) {
    Bits rows = BitsOfRows(mat, n), t = BitsOfVector(vec);
    Distribution2(rows.w.data(), k, rows.nw, t.w.data(), counts.data());
    return DistributionList(counts);
  }
  Field f(FldVecFFE(vec));
  std::vector<uint16_t> rows = ValuesOfRows(mat, n), target(ValsVecFFE(vec), ValsVecFFE(vec) + n);
  bool zero = IsZeroVecFFE(vec);
  Combinations walk{f, rows, target.data(), k, n, f.q1, std::vector<uint16_t>(n, 0), counts};
  walk.Walk(0, zero ? 1 : f.q1);
  if (zero) {
    for (uint64_t &c : counts) c *= f.q1;
    counts[0] = 1;
  }
  return DistributionList(counts);
}

// ---- a closest combination ------------------------------------------------------------------

// The weight of a ^ b ^ c, each of nw words.
ZEM_POPCOUNT_CLONES
int Distance3(const uint64_t *a, const uint64_t *b, const uint64_t *c, int nw) {
  int d = 0;
  for (int j = 0; j < nw; ++j) d += std::popcount(a[j] ^ b[j] ^ c[j]);
  return d;
}

// The depth-first search over exactly l rows in increasing order: the first
// strictly closer candidate replaces the best, and the search ends as soon as
// the best distance is at most stop.
struct Closest2 {
  const uint64_t *rows, *target;
  int k, nw, stop, best;
  std::vector<uint64_t> s, bestSum;
  bool done = false;

  void Walk(int from, int l) {
    for (int r = from; r <= k - l; ++r) {
      const uint64_t *row = rows + size_t(r) * nw;
      if (l == 1) {
        int d = Distance3(s.data(), row, target, nw);
        if (d < best) {
          best = d;
          for (int j = 0; j < nw; ++j) bestSum[j] = s[j] ^ row[j];
        }
        if (best <= stop) {
          done = true;
          return;
        }
        continue;
      }
      for (int j = 0; j < nw; ++j) s[j] ^= row[j];
      Walk(r + 1, l - 1);
      if (done) return;
      for (int j = 0; j < nw; ++j) s[j] ^= row[j];
    }
  }
};

// Over GF(q), q > 2, each row takes each nonzero coefficient; with the zero
// vector as the target the first row chosen takes only the coefficient one.
struct ClosestQ {
  const Field &f;
  const std::vector<uint16_t> &rows;
  const uint16_t *target;
  int k, n, stop, best;
  bool zeroTarget;
  std::vector<uint16_t> s, bestSum;
  bool done = false;

  void Walk(int from, int l, bool first) {
    uint32_t last = first && zeroTarget ? 1 : f.q1;
    for (int r = from; r <= k - l; ++r) {
      const uint16_t *row = rows.data() + size_t(r) * n;
      for (uint32_t c = 1; c <= last; ++c) {
        if (l == 1) {
          int d = f.Distance(s.data(), row, c, target, n);
          if (d < best) {
            best = d;
            for (int j = 0; j < n; ++j) bestSum[j] = uint16_t(f.Sum(s[j], f.Prod(c, row[j])));
          }
          if (best <= stop) {
            done = true;
            return;
          }
          continue;
        }
        f.AddMultiple(s.data(), row, c, n);
        Walk(r + 1, l - 1, false);
        if (done) return;
        f.AddMultiple(s.data(), row, f.Neg(c), n);
      }
    }
  }
};

Handle AClosestVectorCombinationsMatFFEVecFFE(Handle mat, Handle q, Handle vec, Handle l, Handle stop) {
  const char *fmt = "AClosestVectorCombinationsMatFFEVecFFE: %s";
  if (const char *why = CheckMatVec(mat, q, vec)) return Error(fmt, why);
  int k = LenPlist(mat), n = LenVecFFE(vec);
  if (!IsSmallInt(l) || HdToInt(l) < 0 || HdToInt(l) > k)
    return Error(fmt, "<l> must be an integer between 0 and Length(<mat>)");
  if (!IsSmallInt(stop) || HdToInt(stop) < 0) return Error(fmt, "<stop> must be a nonnegative integer");
  int nl = HdToInt(l), ns = HdToInt(stop);
  if (nl == 0) return NewVecFFE(FldVecFFE(vec), n);
  if (HdToInt(q) == 2) {
    Bits rows = BitsOfRows(mat, n), t = BitsOfVector(vec);
    Closest2 search{rows.w.data(), t.w.data(), k, rows.nw, ns, n + 1,
                    std::vector<uint64_t>(rows.nw, 0), std::vector<uint64_t>(rows.nw, 0)};
    search.Walk(0, nl);
    return VecFF2Bits(search.bestSum.data(), n);
  }
  Field f(FldVecFFE(vec));
  std::vector<uint16_t> rows = ValuesOfRows(mat, n), target(ValsVecFFE(vec), ValsVecFFE(vec) + n);
  ClosestQ search{f, rows, target.data(), k, n, ns, n + 1, IsZeroVecFFE(vec),
                  std::vector<uint16_t>(n, 0), std::vector<uint16_t>(n, 0)};
  search.Walk(0, nl, true);
  Handle res = NewVecFFE(FldVecFFE(vec), n);
  std::copy(search.bestSum.begin(), search.bestSum.end(), ValsVecFFE(res));
  return res;
}

// ---- coset leaders ------------------------------------------------------------------------------

// The most rows for which the table of q^r leaders is worth trying: the row
// of the largest a at most q.
constexpr struct {
  int a, b;
} SizeLadder[] = {{2, 30},  {3, 18}, {4, 15}, {5, 12},   {8, 10},   {9, 9},     {13, 8},
                  {19, 7}, {32, 6}, {64, 5}, {181, 4}, {1024, 3}, {32768, 2}};

// The enumeration of the error vectors of one weight by their positions in
// lexicographic order, the syndrome kept incrementally.  Each new leader
// allocates, so the table is read afresh after every store.
struct Leaders {
  Handle table, fld;
  int n, r;
  uint32_t q;
  uint64_t empty;

  // GF(2): column j as an r-bit number, row 1 the most significant bit.
  std::vector<uint32_t> cols2;
  // GF(q): column j as r values, and the running syndrome.
  const Field *f = nullptr;
  std::vector<uint16_t> cols, syn;
  std::vector<uint16_t> error;  // the error vector being enumerated
  std::vector<int> chosen;

  bool Bound(uint64_t index) const { return PtrBag(table)[index] != 0; }
  void Store(uint64_t index, uint32_t c) {
    Handle v = NewVecFFE(fld, n);
    uint16_t *x = ValsVecFFE(v);
    for (int p : chosen) x[p] = uint16_t(c == 1 ? error[p] : f->Prod(c, error[p]));
    PtrBag(table)[index] = v;
    --empty;
  }

  void Walk2(int from, int left, uint32_t s) {
    for (int p = from; p <= n - left && empty > 0; ++p) {
      uint32_t t = s ^ cols2[p];
      chosen.push_back(p);
      error[p] = 1;
      if (left == 1) {
        if (!Bound(uint64_t(t) + 1)) Store(uint64_t(t) + 1, 1);
      } else {
        Walk2(p + 1, left - 1, t);
      }
      error[p] = 0;
      chosen.pop_back();
    }
  }

  // The entry of the syndrome c * syn: 1 + the sum of its values times
  // q^(r-k), the first entry most significant.
  uint64_t Index(uint32_t c) const {
    uint64_t x = 0;
    for (int k = 0; k < r; ++k) x = x * q + f->Prod(c, syn[k]);
    return x + 1;
  }

  void WalkQ(int from, int left, bool first) {
    uint32_t last = first ? 1 : f->q1;
    for (int p = from; p <= n - left && empty > 0; ++p) {
      chosen.push_back(p);
      const uint16_t *col = cols.data() + size_t(p) * r;
      for (uint32_t c = 1; c <= last && empty > 0; ++c) {
        f->AddMultiple(syn.data(), col, c, r);
        error[p] = uint16_t(c);
        if (left == 1) {
          if (!Bound(Index(1)))
            for (uint32_t m = 1; m <= f->q1; ++m) Store(Index(m), m);
        } else {
          WalkQ(p + 1, left - 1, false);
        }
        f->AddMultiple(syn.data(), col, f->Neg(c), r);
      }
      error[p] = 0;
      chosen.pop_back();
    }
  }
};

Handle CosetLeaderMatFFE(Handle mat, Handle q) {
  const char *fmt = "CosetLeaderMatFFE: %s";
  if (!IsSmallInt(q) || RootPrimePower(HdToInt(q)) == 0) return Error(fmt, "<q> must be a positive prime power");
  int nq = HdToInt(q);
  if (!ConvMatFFE(mat, nq)) return Error(fmt, "<mat> must be a matrix over GF(<q>)");
  int r = LenPlist(mat), n = LenVecFFE(Row(mat, 1));
  for (const auto &s : SizeLadder)
    if (nq >= s.a && r > s.b) return Error(fmt, "sorry, no hope to finish");
  // The table, q^r entries, with its q^r leaders must fit what is left of
  // the workspace, and its length must be a small integer.
  uint64_t entries = 1;
  for (int i = 0; i < r && entries < (uint64_t(1) << 28); ++i) entries *= uint64_t(nq);
  uint64_t leader = sizeof(HandleRecord) + 4 + ((4 + 2 * uint64_t(n) + 3) & ~uint64_t(3));
  uint64_t bytes = 4 * (entries + 2) + sizeof(HandleRecord) + entries * leader;
  if (entries >= (uint64_t(1) << 28) || bytes > WsLimit - HR(HdFree)->data)
    return Error(fmt, "sorry, no hope to finish");

  Handle fld = FldVecFFE(Row(mat, 1));
  Handle table = NewPlist(int(entries));
  Handle zero = NewVecFFE(fld, n);
  PtrBag(table)[1] = zero;
  Leaders w{table, fld, n, r, uint32_t(nq), entries - 1, {}, nullptr, {}, {}, {}, {}};
  w.error.assign(n, 0);
  std::vector<uint16_t> rows = ValuesOfRows(mat, n);
  if (nq == 2) {
    w.cols2.assign(n, 0);
    for (int k = 0; k < r; ++k)
      for (int j = 0; j < n; ++j)
        if (rows[size_t(k) * n + j] != 0) w.cols2[j] |= uint32_t(1) << (r - 1 - k);
    for (int weight = 1; weight <= r && w.empty > 0; ++weight) w.Walk2(0, weight, 0);
  } else {
    Field f(fld);
    w.f = &f;
    w.cols.assign(size_t(n) * r, 0);
    for (int k = 0; k < r; ++k)
      for (int j = 0; j < n; ++j) w.cols[size_t(j) * r + k] = rows[size_t(k) * n + j];
    w.syn.assign(r, 0);
    for (int weight = 1; weight <= r && w.empty > 0; ++weight) w.WalkQ(0, weight, true);
  }
  if (w.empty > 0) return Error(fmt, "the rows of <mat> must be linearly independent");
  return table;
}

// ---- the built-ins -------------------------------------------------------------------------------

// The arguments, evaluated from the last to the first.
template <int N>
bool Arguments(Handle call, Handle (&args)[N], Handle &err) {
  if (NrArgs(call) != N) {
    err = Error(N == 2 ? "number of arguments must be 2 not %d"
                : N == 3 ? "number of arguments must be 3 not %d"
                         : "number of arguments must be 5 not %d",
                NrArgs(call));
    return false;
  }
  for (int i = N; i >= 1; --i) args[i - 1] = EvalArg(call, i);
  return true;
}

Handle FunDistanceVecFFE(Handle call) {
  Handle a[2], err = 0;
  if (!Arguments(call, a, err)) return err;
  return DistanceVecFFE(a[0], a[1]);
}

Handle FunDistancesDistributionVecFFEsVecFFE(Handle call) {
  Handle a[2], err = 0;
  if (!Arguments(call, a, err)) return err;
  return DistancesDistributionVecFFEsVecFFE(a[0], a[1]);
}

Handle FunDistancesDistributionMatFFEVecFFE(Handle call) {
  Handle a[3], err = 0;
  if (!Arguments(call, a, err)) return err;
  return DistancesDistributionMatFFEVecFFE(a[0], a[1], a[2]);
}

Handle FunAClosestVectorCombinationsMatFFEVecFFE(Handle call) {
  Handle a[5], err = 0;
  if (!Arguments(call, a, err)) return err;
  return AClosestVectorCombinationsMatFFEVecFFE(a[0], a[1], a[2], a[3], a[4]);
}

Handle FunCosetLeadersMatFFE(Handle call) {
  Handle a[2], err = 0;
  if (!Arguments(call, a, err)) return err;
  return CosetLeaderMatFFE(a[0], a[1]);
}

}  // namespace

void InitCoding() {
  InstIntFunc("DistanceVecFFE", FunDistanceVecFFE);
  InstIntFunc("DistancesDistributionVecFFEsVecFFE", FunDistancesDistributionVecFFEsVecFFE);
  InstIntFunc("DistancesDistributionMatFFEVecFFE", FunDistancesDistributionMatFFEVecFFE);
  InstIntFunc("AClosestVectorCombinationsMatFFEVecFFE", FunAClosestVectorCombinationsMatFFEVecFFE);
  InstIntFunc("CosetLeadersMatFFE", FunCosetLeadersMatFFE);
}
