// Finite fields: the table of defining polynomials and the successor tables,
// checked against polynomial arithmetic over GF(p) done here (coefficient
// vectors with a general product and reduction, sharing nothing with the
// module's digit walk); the common field, degrees and the integer tables.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kernel/eval.h"
#include "kernel/korvel.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/finfield.h"
#include "numbers/finfield_pols.h"

namespace {

using FF = KernelTest;

// ---- reference arithmetic --------------------------------------------------

// q = p^d with p prime, or false.
bool PrimePower(uint32_t q, uint32_t &p, int &d) {
  if (q < 2) return false;
  p = 2;
  while (q % p != 0) p++;
  d = 0;
  while (q % p == 0) {
    q /= p;
    d++;
  }
  return q == 1;
}

std::vector<uint32_t> PrimeFactors(uint32_t n) {
  std::vector<uint32_t> f;
  for (uint32_t r = 2; r * r <= n; r++)
    if (n % r == 0) {
      f.push_back(r);
      while (n % r == 0) n /= r;
    }
  if (n > 1) f.push_back(n);
  return f;
}

uint64_t PowMod(uint64_t b, uint64_t e, uint64_t m) {
  uint64_t r = 1 % m;
  b %= m;
  for (; e; e >>= 1, b = b * b % m)
    if (e & 1) r = r * b % m;
  return r;
}

// The least primitive root mod p, by the criterion r^((p-1)/s) != 1 for the
// prime factors s of p - 1.
uint32_t PrimitiveRoot(uint32_t p) {
  if (p == 2) return 1;
  std::vector<uint32_t> f = PrimeFactors(p - 1);
  for (uint32_t r = 2;; r++) {
    bool ok = true;
    for (uint32_t s : f) ok = ok && PowMod(r, (p - 1) / s, p) != 1;
    if (ok) return r;
  }
}

// Polynomials over GF(p) as coefficient vectors, constant term first.  A
// modulus is monic of degree d; residues have exactly d coefficients.
using Poly = std::vector<uint32_t>;

struct Ring {
  uint32_t p;
  Poly f;  // monic, f[d] = 1
  int d() const { return int(f.size()) - 1; }

  Poly Reduce(Poly a) const {
    int n = d();
    for (int k = int(a.size()) - 1; k >= n; k--) {
      uint32_t c = a[k] % p;
      if (c == 0) continue;
      for (int j = 0; j <= n; j++) a[k - n + j] = uint32_t((a[k - n + j] + uint64_t(p - c) * f[j]) % p);
    }
    a.resize(n);
    for (auto &c : a) c %= p;
    return a;
  }
  Poly Mul(const Poly &a, const Poly &b) const {
    Poly r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); i++)
      for (size_t j = 0; j < b.size(); j++) r[i + j] = uint32_t((r[i + j] + uint64_t(a[i]) * b[j]) % p);
    return Reduce(r);
  }
  Poly Pow(Poly b, uint64_t e) const {
    Poly r = Const(1);
    for (; e; e >>= 1, b = Mul(b, b))
      if (e & 1) r = Mul(r, b);
    return r;
  }
  Poly Const(uint32_t c) const {
    Poly r(d(), 0);
    r[0] = c % p;
    return r;
  }
  Poly X() const {
    Poly r(d() + 1, 0);
    r[1] = 1;
    return Reduce(r);
  }
  // g(y) for a polynomial g (any degree, as coefficients).
  Poly Eval(const Poly &g, const Poly &y) const {
    Poly r = Const(0);
    for (int k = int(g.size()) - 1; k >= 0; k--) {
      r = Mul(r, y);
      r[0] = (r[0] + g[k]) % p;
    }
    return r;
  }
};

// The defining polynomial x^d + sum e_k x^k of a row.
Poly RowPoly(uint32_t p, int d, uint32_t e) {
  Poly f(d + 1, 0);
  for (int k = 0; k < d; k++, e /= p) f[k] = e % p;
  f[d] = 1;
  return f;
}

// The defining polynomial of GF(p^d): the row, or x - r for d = 1.
Poly FieldPoly(uint32_t p, int d) {
  if (d == 1) return {(p - PrimitiveRoot(p)) % p, 1};
  uint32_t q = 1;
  for (int i = 0; i < d; i++) q *= p;
  for (const FFPolRow &row : Pols)
    if (uint32_t(row.q) == q) return RowPoly(p, d, uint32_t(row.e));
  ADD_FAILURE() << "no row for " << p << "^" << d;
  return {};
}

uint32_t Number(const Poly &a, uint32_t p) {
  uint32_t n = 0;
  for (int k = int(a.size()) - 1; k >= 0; k--) n = n * p + a[k];
  return n;
}

// ---- the table of defining polynomials -----------------------------------------

TEST(FFPols, OneRowPerPrimePowerInOrder) {
  std::vector<std::pair<uint32_t, int>> want;
  for (uint32_t p = 2; p * p <= 65536; p++) {
    if (PrimeFactors(p).size() != 1 || PrimeFactors(p)[0] != p) continue;
    uint32_t q = p * p;
    for (int d = 2; q <= 65536; d++, q *= p) want.push_back({p, d});
  }
  ASSERT_EQ(want.size(), 93u);
  ASSERT_EQ(NrPols, 93);
  for (int i = 0; i < NrPols; i++) {
    uint32_t p;
    int d;
    ASSERT_TRUE(PrimePower(uint32_t(Pols[i].q), p, d)) << Pols[i].q;
    EXPECT_EQ(std::make_pair(p, d), want[i]) << "row " << i;
    EXPECT_GE(Pols[i].e, 0);
    EXPECT_LT(Pols[i].e, Pols[i].q);
  }
}

TEST(FFPols, TheTenTellingRows) {
  const std::pair<int, int> shown[] = {{4, 3},      {8, 3},    {16, 3},    {256, 29}, {65536, 45},
                                       {9, 8},      {59049, 2111}, {25, 22}, {49, 45}, {63001, 60748}};
  for (auto [q, e] : shown) {
    bool found = false;
    for (const FFPolRow &row : Pols)
      if (row.q == q) {
        found = true;
        EXPECT_EQ(row.e, e) << "q = " << q;
      }
    EXPECT_TRUE(found) << "q = " << q;
  }
  EXPECT_EQ(Pols[NrPols - 1].q, 63001);
}

// Every row is primitive (x has order p^d - 1 modulo it, which also makes it
// irreducible) and compatible with every proper subfield: x^((p^d-1)/(p^k-1))
// is a root of the polynomial of GF(p^k).
TEST(FFPols, PrimitiveAndCompatible) {
  for (const FFPolRow &row : Pols) {
    uint32_t p;
    int d;
    ASSERT_TRUE(PrimePower(uint32_t(row.q), p, d));
    Ring R{p, RowPoly(p, d, uint32_t(row.e))};
    uint32_t n = uint32_t(row.q) - 1;
    Poly x = R.X();
    EXPECT_EQ(R.Pow(x, n), R.Const(1)) << "q = " << row.q;
    for (uint32_t s : PrimeFactors(n)) EXPECT_NE(R.Pow(x, n / s), R.Const(1)) << "q = " << row.q << ", s = " << s;
    for (int k = 1; k < d; k++) {
      if (d % k != 0) continue;
      uint32_t pk = 1;
      for (int i = 0; i < k; i++) pk *= p;
      Poly y = R.Pow(x, n / (pk - 1));
      EXPECT_EQ(R.Eval(FieldPoly(p, k), y), R.Const(0)) << "q = " << row.q << ", subfield " << pk;
    }
  }
}

// ---- construction ---------------------------------------------------------------

// The successor table of GF(q) names, for every value v, the element
// z^(v-1) + 1 computed modulo the defining polynomial.
void CheckField(uint32_t q) {
  SCOPED_TRACE("q = " + std::to_string(q));
  uint32_t p;
  int d;
  ASSERT_TRUE(PrimePower(q, p, d));
  Handle root = RootFiniteField(q);
  ASSERT_NE(root, 0u);
  ASSERT_EQ(BagType(root), TFFE);
  ASSERT_EQ(BagSize(root), 6u);
  Handle fld = FldFFE(root);
  ASSERT_EQ(BagType(fld), TFF);
  ASSERT_EQ(BagSize(fld), 2 * q);
  EXPECT_EQ(ValFFE(root), q == 2 ? 1u : 2u);
  Ring R{p, FieldPoly(p, d)};
  // value of each polynomial number, from the powers of z = x
  std::vector<uint32_t> valueOf(q, 0), numberOf(q, 0);
  Poly z = R.X(), w = R.Const(1);
  for (uint32_t i = 0; i + 1 < q; i++) {
    uint32_t n = Number(w, p);
    ASSERT_EQ(valueOf[n], 0u) << "z has order " << i;
    valueOf[n] = i + 1;
    numberOf[i + 1] = n;
    w = R.Mul(w, z);
  }
  const uint16_t *s = SuccFF(fld);
  ASSERT_EQ(s[0], q - 1);
  for (uint32_t v = 1; v < q; v++) {
    // z^(v-1) + 1: the constant digit of its number goes up by one, mod p
    uint32_t n = numberOf[v];
    uint32_t n1 = n - n % p + (n % p + 1) % p;
    ASSERT_EQ(s[v], valueOf[n1]) << "v = " << v;
  }
  // a few powers the long way
  for (uint32_t v : {2u, 3u, q / 2, q - 1}) {
    if (v >= 1 && v < q) {
      EXPECT_EQ(Number(R.Pow(z, v - 1), p), numberOf[v]);
    }
  }
}

TEST_F(FF, SuccessorTablesOfTheSmallFields) {
  for (uint32_t q = 2; q <= 1024; q++) {
    uint32_t p;
    int d;
    if (PrimePower(q, p, d)) CheckField(q);
  }
}

TEST_F(FF, SuccessorTablesOfTheLargeFields) {
  for (uint32_t q : {59049u, 63001u, 65521u, 65536u}) CheckField(q);
}

TEST_F(FF, RootFiniteFieldRefusesAndRemembers) {
  for (int64_t q : {-4, 0, 1, 6, 100, 65537, 65538, 1 << 20, 4 * 65536})
    EXPECT_EQ(RootFiniteField(q), 0u) << q;
  Handle a = RootFiniteField(81);
  uint32_t fields = BagSize(HdFields);
  Handle b = RootFiniteField(81);
  EXPECT_EQ(a, b);
  EXPECT_EQ(BagSize(HdFields), fields);
  CollectGarb();
  EXPECT_EQ(RootFiniteField(81), a);
  // GF(2): the root is one, whose successor is zero; GF(3): 1 + 1 = -1.
  Handle f2 = FldFFE(RootFiniteField(2)), f3 = FldFFE(RootFiniteField(3));
  EXPECT_EQ(SuccFF(f2)[0], 1);
  EXPECT_EQ(SuccFF(f2)[1], 0);
  EXPECT_EQ(ValFFE(RootFiniteField(2)), 1u);
  EXPECT_EQ(SuccFF(f3)[1], 2);
  EXPECT_EQ(SuccFF(f3)[2], 0);
  EXPECT_EQ(ValFFE(RootFiniteField(3)), 2u);
}

// ---- common field, characteristic, degree -------------------------------------------

Handle Elm(uint32_t q, uint32_t v) { return NewFFE(FldFFE(RootFiniteField(q)), v); }
Handle Fld(uint32_t q) { return FldFFE(RootFiniteField(q)); }

TEST_F(FF, CommonField) {
  // GF(2^12) element lying in GF(2^4) (exponent a multiple of 4095/15 = 273)
  // with a root of GF(2^16): GF(2^16).
  EXPECT_EQ(CommonFF(Elm(4096, 273 + 1), Elm(65536, 2)), Fld(65536));
  // degrees 16 and 3: 48 is too large
  EXPECT_EQ(CommonFF(Elm(65536, 2), Elm(8, 2)), 1u);
  EXPECT_EQ(CommonFF(Elm(8, 2), Elm(65536, 2)), 1u);
  EXPECT_EQ(CommonFF(Elm(3, 2), Elm(5, 2)), 0u);
  EXPECT_EQ(CommonFF(Elm(3, 0), Elm(5, 0)), 0u);
  // an element of GF(16) lying in GF(4) with an element of GF(4): GF(4)
  EXPECT_EQ(CommonFF(Elm(16, 5 + 1), Elm(4, 2)), Fld(4));
  // degrees 2 and 3: GF(64), smaller than the operands' GF(2^8) and GF(2^9)
  EXPECT_EQ(CommonFF(Elm(256, 85 + 1), Elm(512, 73 + 1)), Fld(64));
  // a zero takes the other operand's field
  EXPECT_EQ(CommonFF(Elm(16, 0), Elm(8, 3)), Fld(8));
  EXPECT_EQ(CommonFF(Elm(16, 3), Elm(8, 0)), Fld(16));
  // the ladder: largest degrees 16, 10, 6, 5, 4, 3, 2, 1 by characteristic
  const std::pair<uint32_t, int> limits[] = {{2, 16},  {3, 10},  {5, 6},   {7, 5},   {11, 4},
                                             {13, 4},  {17, 3},  {37, 3},  {41, 2},  {251, 2},
                                             {257, 1}, {65521, 1}};
  for (auto [p, u] : limits) {
    EXPECT_FALSE(TooLargeFF(p, u)) << p << "^" << u;
    EXPECT_TRUE(TooLargeFF(p, u + 1)) << p << "^" << u + 1;
  }
}

TEST_F(FF, CharacteristicAndDegree) {
  const struct {
    uint32_t q, v;
    int p, d;
  } cases[] = {{2, 1, 2, 1},          {2, 0, 2, 1},       {9, 5, 3, 1},        {9, 2, 3, 2},
               {16, 6, 2, 2},         {16, 0, 2, 1},      {65536, 2, 2, 16},   {65536, 21846, 2, 2},
               {65536, 4370, 2, 4},   {65521, 17, 65521, 1}, {63001, 253, 251, 1}, {63001, 3, 251, 2},
               {59049, 7382, 3, 2}, {59049, 2, 3, 10}};
  for (const auto &c : cases) {
    Handle e = Elm(c.q, c.v);
    EXPECT_EQ(CharFFE(e), c.p) << c.q << " " << c.v;
    EXPECT_EQ(DegreeFFE(e), c.d) << c.q << " " << c.v;
  }
}

// ---- integer tables -----------------------------------------------------------------

TEST_F(FF, ConvTabIntFFE) {
  Handle t9 = ConvTabIntFFE(9);
  ASSERT_EQ(BagType(t9), TList);
  ASSERT_EQ(LenPlist(t9), 9);
  EXPECT_EQ(PtrBag(t9)[1], INT_0);
  EXPECT_EQ(PtrBag(t9)[2], IntToHd(1));
  EXPECT_EQ(PtrBag(t9)[6], IntToHd(2));  // -1 has the value 5
  int unbound = 0;
  for (int i = 1; i <= 9; i++) unbound += PtrBag(t9)[i] == 0;
  EXPECT_EQ(unbound, 6);
  // every prime-field value maps back to its integer, in a large field too
  for (uint32_t q : {7u, 625u, 65521u}) {
    Handle t = ConvTabIntFFE(int(q));
    Handle fld = Fld(q);
    uint32_t p = CharFF(q);
    int bound = 0;
    for (uint32_t k = 0; k < p; k++) {
      uint32_t v = IntFFV(int32_t(k), fld);
      EXPECT_EQ(PtrBag(t)[v + 1], IntToHd(int32_t(k))) << q << " " << k;
    }
    for (uint32_t i = 1; i <= q; i++) bound += PtrBag(t)[i] != 0;
    EXPECT_EQ(bound, int(p));
  }
  // the cache: the same table for the same q, in any order of requests
  EXPECT_EQ(ConvTabIntFFE(9), t9);
  Handle t7 = ConvTabIntFFE(7);
  EXPECT_EQ(ConvTabIntFFE(9), t9);
  EXPECT_EQ(ConvTabIntFFE(7), t7);
  CollectGarb();
  EXPECT_EQ(ConvTabIntFFE(9), t9);
  EXPECT_EQ(LenPlist(t9), 9);
}

// n * one, against n - 1 successor steps from one, for every residue and for
// large and negative n.
TEST_F(FF, IntegerTimesOne) {
  for (uint32_t q : {2u, 3u, 4u, 25u, 243u, 1021u, 63001u}) {
    Handle fld = Fld(q);
    uint32_t p = CharFF(q);
    std::vector<uint32_t> walk(p);
    walk[0] = 0;
    uint32_t v = 1;
    for (uint32_t k = 1; k < p; k++, v = SuccFF(fld)[v]) walk[k] = v;
    EXPECT_EQ(v, 0u);
    for (uint32_t k = 0; k < p; k++) EXPECT_EQ(IntFFV(int32_t(k), fld), walk[k]) << q << " " << k;
    for (int32_t n : {-1, -int32_t(p), -(1 << 28), (1 << 28) - 1, 1000003})
      EXPECT_EQ(IntFFV(n, fld), walk[((int64_t(n) % p) + p) % p]) << q << " " << n;
  }
}

}  // namespace

namespace {

// Each operation makes its one element bag and nothing else, across fields
// and with integer operands too; comparisons make none.
TEST_F(FF, AnOperationMakesOneBag) {
  Handle a = Elm(16, 6), b = Elm(4, 3), c = Elm(8, 2), d = Elm(64, 9), s = Elm(16, 9);
  RootFiniteField(64);  // the common field of a and c exists beforehand
  const std::pair<Handle, Handle> operands[] = {{a, s}, {a, b}, {b, a}, {a, c}, {c, d},
                                                {IntToHd(3), a}, {a, IntToHd(-7)}};
  for (auto [l, r] : operands) {
    for (BinFunc f : {SumFFE, DiffFFE, ProdFFE, QuoFFE}) {
      int32_t before = NrNewHandles;
      Handle h = f(l, r);
      EXPECT_EQ(NrNewHandles - before, 1);
      EXPECT_EQ(BagType(h), TFFE);
    }
  }
  int32_t before = NrNewHandles;
  PowFFE(a, IntToHd(-5));
  EXPECT_EQ(NrNewHandles - before, 1);
  before = NrNewHandles;
  EqFFE(a, c);
  LtFFE(a, d);
  EXPECT_EQ(NrNewHandles, before);
}

}  // namespace
