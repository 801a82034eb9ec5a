// Cyclotomic numbers, checked against references that share nothing with the
// module: the basis exponents from their definition (the components t_p),
// complex values in long double, and the conductor found from the Galois
// conjugates' values.  Random operands must also pass identities that only a
// unique normal form passes, and the working vector must be all 0 after every
// operation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/zem.h"
#include "numbers/cyclotom.h"
#include "numbers/integer.h"
#include "tests/unit/kernel_test.h"

namespace {

using Cx = std::complex<long double>;
const long double Pi = 3.141592653589793238462643383279502884L;

Cx Root(int64_t e, int n) {
  long double a = 2 * Pi * (long double)(((e % n) + n) % n) / n;
  return Cx(std::cos(a), std::sin(a));
}

// ---- references ------------------------------------------------------------------
int Phi(int n) {
  int r = 0;
  for (int i = 1; i <= n; i++)
    if (std::gcd(i, n) == 1) r++;
  return r;
}

std::vector<std::pair<int, int>> PrimePowers(int n) {
  std::vector<std::pair<int, int>> f;  // (p, p^a)
  for (int p = 2; p <= n; p++) {
    if (n % p != 0) continue;
    int q = 1;
    while (n % p == 0) {
      n /= p;
      q *= p;
    }
    f.push_back({p, q});
  }
  return f;
}

int Inverse(int x, int m) {
  for (int y = 1; y < m; y++)
    if (int64_t(x) * y % m == 1) return y;
  return 0;
}

// Zumbroich's basis exponents, from their definition.
bool IsBasisExponent(int e, int n) {
  for (auto [p, q] : PrimePowers(n)) {
    int t = int(int64_t(e) * Inverse(n / q % q, q) % q);
    if (p == 2) {
      if (t >= q / 2) return false;
    } else {
      if (t > q / 2) t -= q;  // the representative in (-q/2, q/2)
      if (std::abs(t) <= (q / p - 1) / 2) return false;
    }
  }
  return true;
}

bool IsBasis(int e, int n) {
  static std::map<int, std::vector<bool>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    std::vector<bool> b(n);
    for (int i = 0; i < n; i++) b[i] = IsBasisExponent(i, n);
    it = cache.emplace(n, std::move(b)).first;
  }
  return it->second[e];
}

long double ToLD(Handle h) {
  if (h & 1) return HdToInt(h);
  int t = HR(h)->type;
  if (t == TRat) return ToLD(PtrBag(h)[0]) / ToLD(PtrBag(h)[1]);
  const auto *d = reinterpret_cast<const uint16_t *>(BagData(h));
  long double v = 0;
  for (uint32_t i = BagSize(h) / 2; i-- > 0;) v = v * 65536 + d[i];
  return t == TIntNeg ? -v : v;
}

// The value of a number as the sum of its stored terms, each exponent taken
// times h (h = 1: the value itself).
Cx Value(Handle x, int64_t h = 1) {
  if (BagType(x) != TCyc) return Cx(ToLD(x), 0);
  Cx v = 0;
  int n = CycOrder(x);
  for (int i = 1; i <= CycTerms(x); i++) v += ToLD(CycCoefs(x)[i]) * Root(h * CycExps(x)[i], n);
  return v;
}

long double Scale(Handle x) {
  if (BagType(x) != TCyc) return 1 + std::fabs(ToLD(x));
  long double s = 1;
  for (int i = 1; i <= CycTerms(x); i++) s += std::fabs(ToLD(CycCoefs(x)[i]));
  return s;
}

bool Near(Cx a, Cx b, long double scale) { return std::abs(a - b) <= 1e-15L * scale; }

bool ResultClean() {
  uint32_t n = BagSize(HdResult) / 4;
  for (uint32_t i = 0; i < n; i++)
    if (PtrBag(HdResult)[i] != INT_0) return false;
  return true;
}

bool IsRational(Handle x) {
  int t = BagType(x);
  return t >= TInt && t <= TRat;
}

Handle Galois(Handle x, int h);

// The invariants of the normal form, the conductor included: for every
// prime p of the order n some conjugate that fixes Q(E(n/p)) moves the
// value.  A value of a smaller field would be fixed: its conjugate would be
// the same representation, or one of a smaller order.
::testing::AssertionResult IsNormal(Handle x) {
  if (!ResultClean()) return ::testing::AssertionFailure() << "working vector not cleared";
  if (IsRational(x)) return ::testing::AssertionSuccess();
  if (BagType(x) != TCyc) return ::testing::AssertionFailure() << "type " << BagType(x);
  int n = CycOrder(x), k = CycTerms(x);
  if (BagSize(x) != 6u * (k + 1) || CycExps(x)[0] != 0)
    return ::testing::AssertionFailure() << "layout";
  if (n < 3 || n % 4 == 2 || n > MaxCycOrder) return ::testing::AssertionFailure() << "order " << n;
  if (k < 1 || (k == 1 && CycExps(x)[1] == 0)) return ::testing::AssertionFailure() << "terms";
  for (int i = 1; i <= k; i++) {
    Handle c = CycCoefs(x)[i];
    int e = CycExps(x)[i];
    if (c == INT_0 || !IsRational(c)) return ::testing::AssertionFailure() << "coefficient " << i;
    if (i > 1 && e <= CycExps(x)[i - 1]) return ::testing::AssertionFailure() << "exponent order";
    if (e >= n || !IsBasis(e, n)) return ::testing::AssertionFailure() << e << " is no basis exponent of " << n;
  }
  for (auto [p, q] : PrimePowers(n)) {
    bool moved = false;
    for (int i = 1 + n / p; i < n && !moved; i += n / p) {
      if (std::gcd(i, n) != 1) continue;
      Handle g = Galois(x, i);
      moved = BagType(g) == TCyc && CycOrder(g) == n && EQ(g, x) == HdFalse;
    }
    if (!moved) return ::testing::AssertionFailure() << "lies in a smaller field than order " << n << " (" << p << ")";
  }
  if (!ResultClean()) return ::testing::AssertionFailure() << "working vector not cleared";
  return ::testing::AssertionSuccess();
}

// ---- calling the module ------------------------------------------------------------
Handle E(int n) { return Call("E", {IntToHd(n)}); }
Handle Galois(Handle x, int h) { return Call("GaloisCyc", {x, IntToHd(h)}); }

using Cyclotomic = KernelTest;

// A random coefficient: mostly small integers, sometimes rationals or
// multi-digit integers.
Handle RandomCoef(std::mt19937 &rng, long double &value) {
  int kind = int(rng() % 10);
  int a = int(rng() % 7) - 3;
  if (a == 0) a = 1;
  if (kind < 6) {
    value = a;
    return IntToHd(a);
  }
  if (kind < 8) {
    int d = 2 + int(rng() % 5);
    value = (long double)a / d;
    return QUO(IntToHd(a), IntToHd(d));
  }
  Handle big = PROD(IntToHd(1 << 20), IntToHd((1 << 20) + int(rng() % 1000)));
  value = ToLD(big) * a;
  return PROD(big, IntToHd(a));
}

// A random number built as a sum of terms c E(n)^e at an order n that need
// not be the conductor (2 mod 4 included), with its value computed here.
struct Sample {
  Handle h;
  Cx value;
  long double scale;  // the sum of the absolute values of the terms
};

Sample RandomCyc(std::mt19937 &rng, const std::vector<int> &orders) {
  int n = orders[rng() % orders.size()];
  int terms = 1 + int(rng() % 4);
  Handle x = INT_0;
  Cx v = 0;
  long double scale = 1;
  for (int t = 0; t < terms; t++) {
    int e = int(rng() % n);
    long double cv;
    Handle c = RandomCoef(rng, cv);
    x = SUM(x, PROD(c, POW(E(n), IntToHd(e))));
    v += cv * Root(e, n);
    scale += std::fabs(cv);
  }
  return {x, v, scale};
}

// ---- tests ---------------------------------------------------------------------------

// For every order up to 300 the basis has phi(n) exponents, and ConvertToBase
// turns every single power of E(n) into a combination of basis powers with
// the same value.
TEST_F(Cyclotomic, ConvertToBaseReachesTheBasis) {
  GrowResult(300);
  for (int n = 1; n <= 300; n++) {
    int count = 0;
    for (int e = 0; e < n; e++) count += IsBasis(e, n);
    ASSERT_EQ(count, Phi(n)) << n;
    for (int e = 0; e < n; e++) {
      PtrBag(HdResult)[e] = IntToHd(1);
      ConvertToBase(HdResult, n);
      Cx v = 0;
      for (int i = 0; i < n; i++) {
        Handle c = PtrBag(HdResult)[i];
        if (c == INT_0) continue;
        ASSERT_TRUE(IsBasis(i, n)) << "E(" << n << ")^" << e << " leaves " << i;
        v += (long double)HdToInt(c) * Root(i, n);
        PtrBag(HdResult)[i] = INT_0;
      }
      ASSERT_TRUE(Near(v, Root(e, n), 1)) << n << " " << e;
    }
  }
}

// Single powers of E(n) for orders of every shape come out in normal form
// with their value; 2 mod 4 orders and sums that collapse to Q included.
TEST_F(Cyclotomic, PowersOfRootsAreNormal) {
  for (int n : {3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20, 21, 24, 25, 27, 30, 32, 36, 45, 49,
                60, 63, 64, 84, 90, 105, 120, 125, 126, 210, 243}) {
    for (int e = 0; e < n; e++) {
      Handle x = POW(E(n), IntToHd(e));
      ASSERT_TRUE(IsNormal(x)) << n << " " << e;
      ASSERT_TRUE(Near(Value(x), Root(e, n), 1)) << n << " " << e;
    }
    // The sum of all n-th roots is 0, of the primitive ones the Moebius value.
    Handle all = INT_0, prim = INT_0;
    for (int e = 0; e < n; e++) {
      all = SUM(all, POW(E(n), IntToHd(e)));
      if (std::gcd(e, n) == 1) prim = SUM(prim, POW(E(n), IntToHd(e)));
    }
    EXPECT_EQ(all, INT_0) << n;
    ASSERT_TRUE(IsNormal(prim));
    EXPECT_TRUE(IsSmallInt(prim) && Near(Cx(HdToInt(prim), 0), Value(prim), 1)) << n;
  }
}

// Random operands of mixed orders: every result is normal, has the value
// of its operands' values combined, and the identities hold exactly.
TEST_F(Cyclotomic, RandomOperandsAgreeWithTheirValues) {
  std::mt19937 rng(1234);
  const std::vector<int> orders = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 18, 20, 21, 24, 27, 30, 36, 45};
#if ZEM_GC_STRESS
  const int rounds = 40;
#else
  const int rounds = 400;
#endif
  for (int r = 0; r < rounds; r++) {
    EnterKernel();
    Sample a = RandomCyc(rng, orders), b = RandomCyc(rng, orders), c = RandomCyc(rng, orders);
    for (const Sample *s : {&a, &b, &c}) {
      ASSERT_TRUE(IsNormal(s->h));
      ASSERT_TRUE(Near(Value(s->h), s->value, Scale(s->h) + s->scale)) << r;
    }
    long double scale = (Scale(a.h) + a.scale) * (Scale(b.h) + b.scale) * (Scale(c.h) + c.scale);
    Handle sum = SUM(a.h, b.h), diff = DIFF(a.h, b.h), prod = PROD(a.h, b.h);
    ASSERT_TRUE(IsNormal(sum));
    ASSERT_TRUE(IsNormal(diff));
    ASSERT_TRUE(IsNormal(prod));
    EXPECT_TRUE(Near(Value(sum), a.value + b.value, scale)) << r;
    EXPECT_TRUE(Near(Value(diff), a.value - b.value, scale)) << r;
    EXPECT_TRUE(Near(Value(prod), a.value * b.value, scale)) << r;
    EXPECT_EQ(DIFF(a.h, a.h), INT_0);
    EXPECT_EQ(EQ(SUM(diff, b.h), a.h), HdTrue) << r;
    // (a + b) * c = a * c + b * c
    Handle left = PROD(sum, c.h), right = SUM(PROD(a.h, c.h), PROD(b.h, c.h));
    ASSERT_TRUE(IsNormal(left));
    EXPECT_EQ(EQ(left, right), HdTrue) << r;
    if (b.h != INT_0) {
      Handle q = QUO(a.h, b.h);
      ASSERT_TRUE(IsNormal(q));
      EXPECT_TRUE(Near(Value(q) * b.value, a.value, scale * 10)) << r;
      EXPECT_EQ(EQ(PROD(q, b.h), a.h), HdTrue) << r;
      Handle inv = POW(b.h, IntToHd(-2));
      ASSERT_TRUE(IsNormal(inv));
      EXPECT_EQ(EQ(PROD(inv, PROD(b.h, b.h)), IntToHd(1)), HdTrue) << r;
    }
    Handle cube = POW(a.h, IntToHd(3));
    ASSERT_TRUE(IsNormal(cube));
    EXPECT_EQ(EQ(cube, PROD(a.h, PROD(a.h, a.h))), HdTrue) << r;
    ExitKernel(0);
  }
}

// Galois conjugates: a unit acts as a field automorphism (the value of the
// construction with every exponent multiplied) and composes; any other h
// acts term by term on the basis form.
TEST_F(Cyclotomic, GaloisConjugates) {
  std::mt19937 rng(99);
  const std::vector<int> orders = {3, 4, 5, 8, 9, 12, 15, 16, 20, 21, 24, 25, 27, 28, 35, 36, 40, 60};
  for (int r = 0; r < 150; r++) {
    EnterKernel();
    int n = orders[rng() % orders.size()];
    int terms = 1 + int(rng() % 4);
    Handle x = INT_0;
    std::vector<std::pair<long double, int>> parts;
    for (int t = 0; t < terms; t++) {
      int e = int(rng() % n);
      long double cv;
      Handle c = RandomCoef(rng, cv);
      x = SUM(x, PROD(c, POW(E(n), IntToHd(e))));
      parts.push_back({cv, e});
    }
    int i = 0, j = 0;
    while (std::gcd(i, n) != 1) i = int(rng() % (3 * n)) - n;
    while (std::gcd(j, n) != 1) j = int(rng() % n);
    Handle gi = Galois(x, i);
    ASSERT_TRUE(IsNormal(gi));
    Cx want = 0;
    for (auto [cv, e] : parts) want += cv * Root(int64_t(i) * e, n);
    EXPECT_TRUE(Near(Value(gi), want, Scale(x))) << r;
    EXPECT_EQ(EQ(Galois(gi, j), Galois(x, int((int64_t(i) * j % n + n) % n))), HdTrue) << r;
    int h = int(rng() % n);
    Handle gh = Galois(x, h);
    ASSERT_TRUE(IsNormal(gh));
    EXPECT_TRUE(Near(Value(gh), Value(x, h), Scale(x))) << r << " h " << h;
    ExitKernel(0);
  }
}

// Coefficients that are rationals and multi-digit integers go through the
// tables; the product's fast path and its overflow both meet bags.
TEST_F(Cyclotomic, LargeAndRationalCoefficients) {
  Handle big = POW(IntToHd(2), IntToHd(80));
  Handle x = SUM(PROD(big, E(7)), QUO(IntToHd(1), IntToHd(3)));
  Handle y = SUM(PROD(IntToHd(1 << 27), E(9)), PROD(IntToHd(-(1 << 27)), POW(E(9), IntToHd(2))));
  ASSERT_TRUE(IsNormal(x));
  ASSERT_TRUE(IsNormal(y));
  Handle p = PROD(x, y);
  ASSERT_TRUE(IsNormal(p));
  EXPECT_EQ(CycOrder(p), 63);
  EXPECT_TRUE(Near(Value(p), Value(x) * Value(y), Scale(x) * Scale(y)));
  Handle yy = PROD(y, y);  // products of 2^27 beyond the immediates
  ASSERT_TRUE(IsNormal(yy));
  EXPECT_TRUE(Near(Value(yy), Value(y) * Value(y), Scale(y) * Scale(y)));
  Handle q = QUO(p, y);
  EXPECT_EQ(EQ(q, x), HdTrue);
  EXPECT_TRUE(IsNormal(q));
}

// The order limit is checked before the working vector grows.
TEST_F(Cyclotomic, OrderLimit) {
  uint32_t before = BagSize(HdResult);
  EXPECT_EQ(ErrorOf([] { E(65537); }), "Error, E: <n> must be at most 65536\n");
  EXPECT_EQ(BagSize(HdResult), before);
  EXPECT_EQ(ErrorOf([] { SUM(E(256), E(257)); }),
            "Error, Cyclotomic operations: the order must be at most 65536\n");
  EXPECT_EQ(ErrorOf([] { PROD(E(256), E(257)); }),
            "Error, Cyclotomic operations: the order must be at most 65536\n");
  EXPECT_EQ(ErrorOf([] { QUO(E(256), E(257)); }),
            "Error, Cyclotomic operations: the order must be at most 65536\n");
  EXPECT_EQ(BagSize(HdResult), before);
  EXPECT_TRUE(ResultClean());
  Handle x = E(65536);
  ASSERT_TRUE(IsNormal(x));
  EXPECT_EQ(CycOrder(x), 65536);
  Handle y = SUM(E(256), POW(E(256), IntToHd(3)));
  EXPECT_TRUE(IsNormal(PROD(x, y)));
  EXPECT_TRUE(IsNormal(POW(x, IntToHd(65535))));
}

}  // namespace
