// The inner loops of the polynomials over finite fields, against schoolbook
// products and long divisions with coefficients reduced modulo p after every
// operation, written here: the bit-packed rows of GF(2) at the word
// boundaries, the residues of prime fields (also at the largest primes, where
// the 64-bit sums are longest), and the loops on field values, whose values
// are taken to residues with a table made here from the field's successors.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <cstdint>
#include <random>
#include <vector>

#include "ffvectors/polynom.h"
#include "ffvectors/polynom_kernels.h"
#include "numbers/finfield.h"

namespace {

using Poly = std::vector<int64_t>;

Poly Mul(const Poly &a, const Poly &b, int64_t p) {
  Poly c(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) c[i + j] = (c[i + j] + a[i] * b[j]) % p;
  return c;
}

int64_t Inverse(int64_t a, int64_t p) {
  int64_t r = 1, e = p - 2;
  for (a %= p; e > 0; e >>= 1, a = a * a % p)
    if (e & 1) r = r * a % p;
  return r;
}

// The remainder, keeping the dividend's length (zeros from the divisor's degree up).
Poly Rem(Poly a, const Poly &r, int64_t p) {
  int nr = int(r.size());
  int64_t inv = Inverse(r.back(), p);
  for (int i = int(a.size()) - nr; i >= 0; --i) {
    int64_t q = a[i + nr - 1] * inv % p;
    for (int j = 0; j < nr; ++j) a[i + j] = ((a[i + j] - q * r[j]) % p + p) % p;
  }
  return a;
}

std::mt19937_64 Rng(20260);

// n random coefficients below p, the last one nonzero when asked.
Poly Random(int n, int64_t p, bool monicish = false) {
  Poly a(n);
  for (auto &x : a) x = int64_t(Rng() % uint64_t(p));
  if (monicish && a.back() == 0) a.back() = 1;
  return a;
}

std::vector<uint64_t> Bits(const Poly &a, int room) {
  std::vector<uint64_t> w(room, 0);
  for (size_t i = 0; i < a.size(); ++i) w[i / 64] |= uint64_t(a[i]) << (i % 64);
  return w;
}

Poly FromBits(const std::vector<uint64_t> &w, int n) {
  Poly a(n);
  for (int i = 0; i < n; ++i) a[i] = int64_t((w[i / 64] >> (i % 64)) & 1);
  return a;
}

// Every word beyond the first n bits is zero.
bool HighBitsClear(const std::vector<uint64_t> &w, int n) {
  for (int i = n; i < int(w.size()) * 64; ++i)
    if ((w[i / 64] >> (i % 64)) & 1) return false;
  return true;
}

const int Sizes[] = {1, 2, 3, 31, 63, 64, 65, 127, 128, 129, 191, 300, 1000};

TEST(PolynomKernels, BitRowsAgainstSchoolbook) {
  for (int na : Sizes)
    for (int nb : Sizes) {
      Poly a = Random(na, 2), b = Random(nb, 2);
      int room = polyk::Words2(na) + polyk::Words2(nb) + 1;
      std::vector<uint64_t> wa = Bits(a, polyk::Words2(na)), wb = Bits(b, polyk::Words2(nb)), c(room, ~0ull);
      polyk::Mul2(wa.data(), na, wb.data(), nb, c.data());
      ASSERT_EQ(FromBits(c, na + nb - 1), Mul(a, b, 2)) << na << " x " << nb;
      ASSERT_TRUE(HighBitsClear(c, na + nb - 1)) << na << " x " << nb;
      std::vector<uint64_t> s(2 * polyk::Words2(na), ~0ull);
      polyk::Sqr2(wa.data(), na, s.data());
      ASSERT_EQ(FromBits(s, 2 * na - 1), Mul(a, a, 2)) << na;

      // The remainder of the product by b made monic.
      b.back() = 1;
      wb = Bits(b, polyk::Words2(nb));
      polyk::Rem2 rem;
      rem.Init(wb.data(), nb);
      Poly prod = Mul(a, a, 2);
      rem.Reduce(s.data(), 2 * na - 1);
      ASSERT_EQ(FromBits(s, 2 * na - 1), Rem(prod, b, 2)) << na << " mod " << nb;
      ASSERT_TRUE(HighBitsClear(s, nb - 1 < 2 * na - 1 ? nb - 1 : 2 * na - 1)) << na << " mod " << nb;
    }
}

TEST(PolynomKernels, ResiduesAgainstSchoolbook) {
  for (uint32_t p : {3u, 5u, 32003u, 65521u})
    for (int na : {1, 2, 5, 17, 100, 301})
      for (int nb : {1, 2, 6, 50, 301}) {
        Poly a = Random(na, p), b = Random(nb, p, true);
        std::vector<uint32_t> ra(a.begin(), a.end()), rb(b.begin(), b.end());
        std::vector<uint32_t> c(na + nb - 1), s(2 * na - 1);
        polyk::MulP(ra.data(), na, rb.data(), nb, c.data(), p);
        ASSERT_EQ(Poly(c.begin(), c.end()), Mul(a, b, p)) << p << ": " << na << " x " << nb;
        polyk::SqrP(ra.data(), na, s.data(), p);
        ASSERT_EQ(Poly(s.begin(), s.end()), Mul(a, a, p)) << p << ": " << na << "^2";
        polyk::RemP rem;
        rem.Init(rb.data(), nb, p);
        rem.Reduce(c.data(), na + nb - 1);
        ASSERT_EQ(Poly(c.begin(), c.end()), Rem(Mul(a, b, p), b, p)) << p << ": mod " << nb;
        rem.Reduce(ra.data(), na);
        ASSERT_EQ(Poly(ra.begin(), ra.end()), Rem(a, b, p)) << p << ": " << na << " mod " << nb;
      }
}

// The largest residues everywhere: the longest sums the 64-bit words take.
TEST(PolynomKernels, ResiduesAtTheTop) {
  const uint32_t p = 65521;
  int n = 3000;
  Poly a(n, p - 1), b(n, p - 1);
  std::vector<uint32_t> ra(a.begin(), a.end()), c(2 * n - 1), s(2 * n - 1);
  polyk::MulP(ra.data(), n, ra.data(), n, c.data(), p);
  polyk::SqrP(ra.data(), n, s.data(), p);
  Poly want = Mul(a, b, p);
  EXPECT_EQ(Poly(c.begin(), c.end()), want);
  EXPECT_EQ(Poly(s.begin(), s.end()), want);
}

// The loops on field values over prime fields, through the residue of each
// value: the value of k * one is the successor map applied k times to 0.
TEST(PolynomKernels, ValuesAgainstSchoolbook) {
  for (int q : {2, 3, 7, 257}) {
    Handle fld = FldFFE(RootFiniteField(q));
    const uint16_t *succ = SuccFF(fld);
    std::vector<uint16_t> value(q);
    std::vector<int64_t> residue(q);
    uint32_t v = 0;
    for (int k = 0; k < q; ++k) {
      value[k] = uint16_t(v);
      residue[v] = k;
      v = k == 0 ? 1 : succ[v];
    }
    auto toValues = [&](const Poly &a) {
      std::vector<uint16_t> x;
      for (int64_t k : a) x.push_back(value[k]);
      return x;
    };
    auto toPoly = [&](const std::vector<uint16_t> &x) {
      Poly a;
      for (uint16_t y : x) a.push_back(residue[y]);
      return a;
    };
    for (int na : {1, 4, 40, 130})
      for (int nb : {1, 3, 70}) {
        Poly a = Random(na, q), b = Random(nb, q, true);
        std::vector<uint16_t> xa = toValues(a), xb = toValues(b), c(na + nb - 1);
        polyk::MulZ(xa.data(), na, xb.data(), nb, c.data(), succ);
        ASSERT_EQ(toPoly(c), Mul(a, b, q)) << q << ": " << na << " x " << nb;
        polyk::RemZ(c.data(), na + nb - 1, xb.data(), nb, succ);
        ASSERT_EQ(toPoly(c), Rem(Mul(a, b, q), b, q)) << q << ": mod " << nb;
      }
  }
}

}  // namespace

namespace {

// A value of a code of 28 or more (a polycyclic presentation) takes column 0
// of the tables, whose cells hold the defaults.
TEST(PolynomTables, HighCodesTakeColumnZero) {
  EnterKernel();
  Handle h = NewBag(TPcPres, 8);
  EXPECT_EQ(CoeffsCol(h), 0);
  EXPECT_EQ(TabShiftedCoeffs[CoeffsCol(h)], CantShiftedCoeffs);
  EXPECT_EQ(TabPowerModCoeffsInt[CoeffsCol(h)][TVecFFE], CantPowerModCoeffs);
  ExitKernel(0);
}

}  // namespace
