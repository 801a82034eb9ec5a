// Polynomial arithmetic on finite-field vectors: coefficient lists over GF(q)
// held as arrays of 16-bit field values (ffvectors/vecffe.h).
//
// Unlike the vector arithmetic, these routines bring two operands over
// different fields into one field by re-encoding both in place, for good
// (UnifiedFieldVecFFE).  A routine that would leave an empty vector returns,
// or turns its argument into, an empty plain list instead.
//
// Products and remainders run on private arrays (polynom_kernels.h): over
// GF(2) on bit-packed rows, over the other prime fields on residues summed in
// 64 bits, over the other fields on the values with the successor table.
// All three give the same polynomials; the values are read out of and written
// back into the vectors around them, so nothing allocates while they run.
#include <algorithm>

#include "ffvectors/polynom.h"
#include "ffvectors/polynom_kernels.h"
#include "ffvectors/vecffe.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"

using namespace polyk;

namespace {

inline bool IsElement(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TFFE; }

// Re-encodes the vector v in place into the field fld, from the last entry down.
void Reencode(Handle v, Handle fld) {
  uint32_t q = SizeFF(FldVecFFE(v)), Q = SizeFF(fld);
  uint16_t *x = ValsVecFFE(v);
  for (int i = LenVecFFE(v) - 1; i >= 0; --i) x[i] = uint16_t(LiftFFV(x[i], q, Q));
  SetFldVecFFE(v, fld);
}

// The number of values up to the last nonzero one among the first n.
int Significant(const uint16_t *x, int n) {
  while (n > 0 && x[n - 1] == 0) --n;
  return n;
}

// ---- the three forms of a polynomial ---------------------------------------------------

enum class Form { Bits, Residues, Values };

Form FormOf(Handle fld) {
  uint32_t q = SizeFF(fld);
  if (q == 2) return Form::Bits;
  return CharFF(q) == q ? Form::Residues : Form::Values;
}

void ToBits(const uint16_t *x, int n, uint64_t *w) {
  std::fill(w, w + Words2(n), 0);
  for (int i = 0; i < n; ++i) w[i / 64] |= uint64_t(x[i] != 0) << (i % 64);
}

void FromBits(const uint64_t *w, int n, uint16_t *x) {
  for (int i = 0; i < n; ++i) x[i] = uint16_t((w[i / 64] >> (i % 64)) & 1);
}

// The residues of the values of a prime field and back: the value of the
// residue k is the successor map applied k times to 0.  Kept for the last few
// prime fields used.
struct PrimeTables {
  uint32_t q = 0;
  std::vector<uint32_t> residue;  // by value
  std::vector<uint16_t> value;    // by residue
};
PrimeTables Primes[4];
int NextPrimes;

const PrimeTables &PrimeTablesOf(Handle fld) {
  uint32_t q = SizeFF(fld);
  for (const PrimeTables &t : Primes)
    if (t.q == q) return t;
  PrimeTables &t = Primes[NextPrimes];
  NextPrimes = (NextPrimes + 1) % 4;
  t.q = q;
  t.residue.assign(q, 0);
  t.value.assign(q, 0);
  const uint16_t *s = SuccFF(fld);
  uint32_t v = 1;
  for (uint32_t k = 1; k < q; ++k) {
    t.value[k] = uint16_t(v);
    t.residue[v] = k;
    v = s[v];
  }
  return t;
}

void ToResidues(const uint16_t *x, int n, uint32_t *y, const PrimeTables &t) {
  for (int i = 0; i < n; ++i) y[i] = t.residue[x[i]];
}

void FromResidues(const uint32_t *y, int n, uint16_t *x, const PrimeTables &t) {
  for (int i = 0; i < n; ++i) x[i] = t.value[y[i]];
}

// Work arrays of the products and remainders of the vectors.
std::vector<uint64_t> W2a, W2b, W2c;
std::vector<uint32_t> WPa, WPb, WPc;
std::vector<uint16_t> WZ;

// c := a * b over fld, c of na + nb - 1 values; c may be a or b.
void MultiplyValues(Handle fld, const uint16_t *a, int na, const uint16_t *b, int nb, uint16_t *c) {
  int nc = na + nb - 1;
  bool square = a == b && na == nb;
  switch (FormOf(fld)) {
    case Form::Bits:
      W2a.resize(Words2(na));
      W2b.resize(Words2(nb));
      W2c.resize(Words2(na) + Words2(nb) + 1);
      ToBits(a, na, W2a.data());
      if (square) {
        Sqr2(W2a.data(), na, W2c.data());
      } else {
        ToBits(b, nb, W2b.data());
        Mul2(W2a.data(), na, W2b.data(), nb, W2c.data());
      }
      FromBits(W2c.data(), nc, c);
      break;
    case Form::Residues: {
      const PrimeTables &t = PrimeTablesOf(fld);
      WPa.resize(na);
      WPb.resize(nb);
      WPc.resize(nc);
      ToResidues(a, na, WPa.data(), t);
      if (square) {
        SqrP(WPa.data(), na, WPc.data(), t.q);
      } else {
        ToResidues(b, nb, WPb.data(), t);
        MulP(WPa.data(), na, WPb.data(), nb, WPc.data(), t.q);
      }
      FromResidues(WPc.data(), nc, c, t);
      break;
    }
    case Form::Values:
      WZ.resize(nc);
      MulZ(a, na, b, nb, WZ.data(), SuccFF(fld));
      std::copy(WZ.begin(), WZ.end(), c);
      break;
  }
}

// a := a mod r over fld in place; r's last value is nonzero, r may be a.
void ReduceValues(Handle fld, uint16_t *a, int na, const uint16_t *r, int nr) {
  if (na < nr) return;
  switch (FormOf(fld)) {
    case Form::Bits: {
      Rem2 rem;
      W2b.resize(Words2(nr));
      ToBits(r, nr, W2b.data());
      rem.Init(W2b.data(), nr);
      W2a.resize(Words2(na));
      ToBits(a, na, W2a.data());
      rem.Reduce(W2a.data(), na);
      FromBits(W2a.data(), na, a);
      break;
    }
    case Form::Residues: {
      const PrimeTables &t = PrimeTablesOf(fld);
      RemP rem;
      WPb.resize(nr);
      ToResidues(r, nr, WPb.data(), t);
      rem.Init(WPb.data(), nr, t.q);
      WPa.resize(na);
      ToResidues(a, na, WPa.data(), t);
      rem.Reduce(WPa.data(), na);
      FromResidues(WPa.data(), na, a, t);
      break;
    }
    case Form::Values:
      WZ.assign(r, r + nr);
      RemZ(a, na, WZ.data(), nr, SuccFF(fld));
      break;
  }
}

constexpr const char *ZeroDivisor = "<r> must be non zero";

}  // namespace

// ---- the common field ---------------------------------------------------------------------

Handle UnifiedFieldVecFFE(Handle l, Handle r, Handle *err) {
  Handle fl = FldVecFFE(l), fr = FldVecFFE(r);
  if (fl == fr) return fl;
  uint32_t p = uint32_t(CharVecFFE(l));
  if (uint32_t(CharVecFFE(r)) != p) {
    Handle e = Error("vectors have different characteristic");
    if (err != nullptr) *err = e;
    return 0;
  }
  int d = LcmFF(DegreeVecFFE(l), DegreeVecFFE(r));
  if (d > MaxDegreeFF(p)) {
    Handle e = Error("common superfield is too large");
    if (err != nullptr) *err = e;
    return 0;
  }
  uint32_t Q = PowerFF(p, d);
  Handle fld = ContainsFF(SizeFF(fl), Q)   ? fl
               : ContainsFF(SizeFF(fr), Q) ? fr
                                           : FldFFE(RootFiniteField(Q));
  if (FldVecFFE(l) != fld) Reencode(l, fld);
  if (FldVecFFE(r) != fld) Reencode(r, fld);
  return fld;
}

// ---- shifting, normalising, shrinking ---------------------------------------------------------

Handle ShiftedCoeffsVecFFE(Handle c, int n) {
  int len = LenVecFFE(c);
  if (n < 0) {
    if (-n >= len) return NewPlist(0);
    Handle res = NewVecFFE(FldVecFFE(c), len + n);
    std::copy(ValsVecFFE(c) - n, ValsVecFFE(c) + len, ValsVecFFE(res));
    return res;
  }
  if (n == 0) return Copy(c);
  Handle res = NewVecFFE(FldVecFFE(c), len + n);
  std::copy(ValsVecFFE(c), ValsVecFFE(c) + len, ValsVecFFE(res) + n);
  return res;
}

Handle NormalizeCoeffsVecFFE(Handle c) {
  const uint16_t *x = ValsVecFFE(c);
  int n = LenVecFFE(c), j = 0;
  while (j < n && x[j] == 0) ++j;
  if (j == n) {
    EmptyCoeffs(c);
    return INT_0;
  }
  int m = Significant(x, n) - j;
  uint16_t *y = ValsVecFFE(c);
  std::copy(y + j, y + j + m, y);
  ResizeVecFFE(c, m);
  return IntToHd(j);
}

void ShrinkCoeffsVecFFE(Handle c) {
  int b = Significant(ValsVecFFE(c), LenVecFFE(c));
  if (b > 0)
    ResizeVecFFE(c, b);
  else
    EmptyCoeffs(c);
}

// ---- sums ------------------------------------------------------------------------------------

// l := l + r * mul in place.  A multiplier over the common field is used as
// it is; any other is multiplied into r first.
void AddCoeffsVecFFEVecFFE(Handle l, Handle r, Handle mul) {
  uint32_t c;
  if (IsElement(mul)) {
    Handle fld = UnifiedFieldVecFFE(l, r);
    if (fld == 0) return;
    if (FldFFE(mul) == fld) {
      c = ValFFE(mul);
    } else {
      r = PROD(r, mul);
      c = 1;
    }
  } else if (mul == IntToHd(1)) {
    c = 1;
  } else {
    Handle rm = PROD(r, mul);
    TabAddCoeffs[CoeffsCol(l)][CoeffsCol(rm)](l, rm, IntToHd(1));
    return;
  }
  if (c == 0) return;
  // The product may have reported an error, and its break loop may have
  // changed l or given any value for r: then the cells of what they are.
  if (BagType(r) != TVecFFE || BagType(l) != TVecFFE) {
    TabAddCoeffs[CoeffsCol(l)][CoeffsCol(r)](l, r, IntToHd(1));
    return;
  }
  int ll = LenVecFFE(l), lr = LenVecFFE(r);
  if (ll < lr) {
    ResizeVecFFE(l, lr);
    std::fill(ValsVecFFE(l) + ll, ValsVecFFE(l) + lr, 0);
  }
  Handle fld = UnifiedFieldVecFFE(l, r);
  if (fld == 0) return;
  const uint16_t *s = SuccFF(fld);
  uint16_t *x = ValsVecFFE(l);
  const uint16_t *y = ValsVecFFE(r);
  lr = std::min(LenVecFFE(r), LenVecFFE(l));
  for (int j = 0; j < lr; ++j) {
    uint32_t b = c == 1 ? y[j] : ProdFFV(c, y[j], s[0]);
    x[j] = uint16_t(SumFFV(x[j], b, s));
  }
}

// ---- products ----------------------------------------------------------------------------------

int MultiplyCoeffsVecFFEVecFFE(Handle res, Handle l, int ll, Handle r, int lr) {
  if (ll == 0 || lr == 0) return 0;
  Handle fld = UnifiedFieldVecFFE(l, r);
  if (fld == 0) return 0;
  ll = std::min(ll, LenVecFFE(l));
  lr = std::min(lr, LenVecFFE(r));
  if (ll == 0 || lr == 0) return 0;
  int len = ll + lr - 1;
  if (LenVecFFE(res) < len) ResizeVecFFE(res, len);
  SetFldVecFFE(res, fld);
  MultiplyValues(fld, ValsVecFFE(l), ll, ValsVecFFE(r), lr, ValsVecFFE(res));
  return len;
}

Handle ProductCoeffsVecFFEVecFFE(Handle l, Handle r) {
  int ll = LenVecFFE(l), lr = LenVecFFE(r);
  if (ll == 0 || lr == 0) return NewPlist(0);
  Handle err = 0;
  Handle fld = UnifiedFieldVecFFE(l, r, &err);
  if (fld == 0) return err;
  Handle res = NewVecFFE(fld, ll + lr - 1);
  MultiplyCoeffsVecFFEVecFFE(res, l, ll, r, lr);
  SetFldVecFFE(res, FldVecFFE(l));
  return res;
}

// ---- remainders ----------------------------------------------------------------------------------

int ReduceCoeffsVecFFEVecFFE(Handle l, int ll, Handle r, int lr) {
  lr = Significant(ValsVecFFE(r), std::min(lr, LenVecFFE(r)));
  if (lr == 0) {
    Error(ZeroDivisor);
    return 0;
  }
  if (ll == 0) return 0;
  Handle fld = UnifiedFieldVecFFE(l, r);
  if (fld == 0) return 0;
  ll = std::min(ll, LenVecFFE(l));
  ReduceValues(fld, ValsVecFFE(l), ll, ValsVecFFE(r), lr);
  return ll >= lr ? lr - 1 : ll;
}

// ---- powers modulo a polynomial ---------------------------------------------------------------------

namespace {

// The state of a powering g^e mod r in one of the three forms: the base g
// (lg coefficients), the result so far (len coefficients) and a work array
// that takes the next product; n is the divisor's length.  Each product is
// reduced at once; a remainder has n - 1 coefficients (its high zeros kept),
// a product shorter than the divisor stays as it is.
struct PowerState {
  int n, lg, len = 0;
  int Reduced(int m) const { return m >= n ? n - 1 : m; }
};

struct PowerBits : PowerState {
  Rem2 rem;
  std::vector<uint64_t> base, res, work;
  PowerBits(const uint16_t *g, int lg_, const uint16_t *r, int n_) : PowerState{n_, lg_} {
    int w = 2 * Words2(n) + 2;
    base.assign(w, 0);
    res.assign(w, 0);
    work.assign(w, 0);
    ToBits(g, lg, base.data());
    std::vector<uint64_t> d(Words2(n));
    ToBits(r, n, d.data());
    rem.Init(d.data(), n);
  }
  void First() {
    res = base;
    len = lg;
  }
  void Square() {
    Sqr2(res.data(), len, work.data());
    Finish(2 * len - 1);
  }
  void Multiply() {
    Mul2(res.data(), len, base.data(), lg, work.data());
    Finish(len + lg - 1);
  }
  void Finish(int m) {
    rem.Reduce(work.data(), m);
    len = Reduced(m);
    std::swap(res, work);
  }
  void Store(uint16_t *x) { FromBits(res.data(), len, x); }
};

struct PowerResidues : PowerState {
  const PrimeTables &t;
  RemP rem;
  std::vector<uint32_t> base, res, work;
  PowerResidues(Handle fld, const uint16_t *g, int lg_, const uint16_t *r, int n_)
      : PowerState{n_, lg_}, t(PrimeTablesOf(fld)) {
    base.resize(lg);
    res.resize(2 * n);
    work.resize(2 * n);
    ToResidues(g, lg, base.data(), t);
    std::vector<uint32_t> d(n);
    ToResidues(r, n, d.data(), t);
    rem.Init(d.data(), n, t.q);
  }
  void First() {
    std::copy(base.begin(), base.end(), res.begin());
    len = lg;
  }
  void Square() {
    SqrP(res.data(), len, work.data(), t.q);
    Finish(2 * len - 1);
  }
  void Multiply() {
    MulP(res.data(), len, base.data(), lg, work.data(), t.q);
    Finish(len + lg - 1);
  }
  void Finish(int m) {
    rem.Reduce(work.data(), m);
    len = Reduced(m);
    std::swap(res, work);
  }
  void Store(uint16_t *x) { FromResidues(res.data(), len, x, t); }
};

// The successor table is copied: the field bag may move once the result is
// made.
struct PowerValues : PowerState {
  std::vector<uint16_t> succ, div, base, res, work;
  PowerValues(Handle fld, const uint16_t *g, int lg_, const uint16_t *r, int n_)
      : PowerState{n_, lg_}, succ(SuccFF(fld), SuccFF(fld) + SizeFF(fld)), div(r, r + n),
        base(g, g + lg), res(2 * n), work(2 * n) {}
  void First() {
    std::copy(base.begin(), base.end(), res.begin());
    len = lg;
  }
  void Square() {
    MulZ(res.data(), len, res.data(), len, work.data(), succ.data());
    Finish(2 * len - 1);
  }
  void Multiply() {
    MulZ(res.data(), len, base.data(), lg, work.data(), succ.data());
    Finish(len + lg - 1);
  }
  void Finish(int m) {
    RemZ(work.data(), m, div.data(), n, succ.data());
    len = Reduced(m);
    std::swap(res, work);
  }
  void Store(uint16_t *x) { std::copy(res.begin(), res.begin() + len, x); }
};

// Left-to-right binary powering: a small e from the bit 2^30 down, a
// multi-digit e by its 16-bit digits from the most significant down, in each
// the bits 2^15 to 2^0.  Before each bit the result so far is squared; a set
// bit multiplies it by the base, or makes the base the result.
template <class S>
void Power(S &s, Handle e) {
  bool have = false;
  auto step = [&](bool bit) {
    if (have) s.Square();
    if (!bit) return;
    if (have) {
      s.Multiply();
    } else {
      s.First();
      have = true;
    }
  };
  if (IsSmallInt(e)) {
    uint32_t x = uint32_t(HdToInt(e));
    for (int b = 30; b >= 0; --b) step((x >> b) & 1);
    return;
  }
  const uint16_t *digits = reinterpret_cast<const uint16_t *>(BagData(e));
  for (int d = int(BagSize(e) / 2) - 1; d >= 0; --d)
    for (int b = 15; b >= 0; --b) step((digits[d] >> b) & 1);
}

template <class S>
Handle PowerInto(S &s, Handle e, Handle fld) {
  Power(s, e);
  Handle res = NewVecFFE(fld, s.len);
  s.Store(ValsVecFFE(res));
  return res;
}

// g^e mod r: g's copy reduced first (which brings it and r into one field);
// the result keeps its high zeros.
Handle PowerModVecFFE(Handle g, Handle e, Handle r) {
  int n = Significant(ValsVecFFE(r), LenVecFFE(r));
  if (n == 0) {
    Error(ZeroDivisor);
    return 0;
  }
  Handle base = Copy(g);
  if (LenVecFFE(base) == 0) return NewPlist(0);
  if (UnifiedFieldVecFFE(base, r) == 0) return 0;
  int lg = ReduceCoeffsVecFFEVecFFE(base, LenVecFFE(base), r, LenVecFFE(r));
  lg = Significant(ValsVecFFE(base), lg);
  if (lg == 0) return NewPlist(0);
  Handle fld = FldVecFFE(base);
  const uint16_t *x = ValsVecFFE(base), *y = ValsVecFFE(r);
  switch (FormOf(fld)) {
    case Form::Bits: {
      PowerBits s(x, lg, y, n);
      return PowerInto(s, e, fld);
    }
    case Form::Residues: {
      PowerResidues s(fld, x, lg, y, n);
      return PowerInto(s, e, fld);
    }
    case Form::Values:
      break;
  }
  PowerValues s(fld, x, lg, y, n);
  return PowerInto(s, e, fld);
}

}  // namespace

Handle PowerModVecFFEIntVecFFE(Handle g, Handle e, Handle r) { return PowerModVecFFE(g, e, r); }
Handle PowerModVecFFELIntVecFFE(Handle g, Handle e, Handle r) { return PowerModVecFFE(g, e, r); }
