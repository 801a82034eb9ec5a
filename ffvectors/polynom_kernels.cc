// The inner loops of the polynomials over finite fields (polynom_kernels.h).
#include "ffvectors/polynom_kernels.h"

#include <algorithm>
#include <bit>

#include "numbers/finfield.h"

namespace polyk {

// ---- GF(2) ------------------------------------------------------------------------

// The multiples of b by the 16 polynomials of degree below 4, each of
// Words2(nb) + 1 words; built for each product.
static std::vector<uint64_t> Multiples;

// The comb method with 4-bit windows: for each window position j (from the
// highest), the multiple of b selected by window j of every word of a is
// added at that word, and the accumulated sum is shifted by 4 bits.
void Mul2(const uint64_t *a, int na, const uint64_t *b, int nb, uint64_t *c) {
  int wa = Words2(na), wb = Words2(nb), wc = wa + wb + 1, wt = wb + 1;
  Multiples.assign(size_t(16) * wt, 0);
  uint64_t *t = Multiples.data();
  for (int k = 0; k < 4; ++k) {
    uint64_t *row = t + (size_t(1) << k) * wt, carry = 0;
    for (int i = 0; i < wb; ++i) {
      row[i] = (b[i] << k) | carry;
      carry = k != 0 ? b[i] >> (64 - k) : 0;
    }
    row[wb] = carry;
  }
  for (int u = 3; u < 16; ++u) {
    int low = u & -u;
    if (low == u) continue;
    uint64_t *row = t + size_t(u) * wt;
    const uint64_t *x = t + size_t(low) * wt, *y = t + size_t(u - low) * wt;
    for (int i = 0; i < wt; ++i) row[i] = x[i] ^ y[i];
  }
  std::fill(c, c + wc, 0);
  for (int j = 15; j >= 0; --j) {
    for (int i = 0; i < wa; ++i) {
      unsigned u = unsigned(a[i] >> (4 * j)) & 15;
      if (u == 0) continue;
      const uint64_t *row = t + size_t(u) * wt;
      uint64_t *d = c + i;
      for (int k = 0; k < wt; ++k) d[k] ^= row[k];
    }
    if (j == 0) break;
    for (int i = wc - 1; i > 0; --i) c[i] = (c[i] << 4) | (c[i - 1] >> 60);
    c[0] <<= 4;
  }
}

// The bits of x spread to the even bit positions.
static inline uint64_t Spread(uint32_t x) {
  uint64_t v = x;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | (v << 2)) & 0x3333333333333333ull;
  v = (v | (v << 1)) & 0x5555555555555555ull;
  return v;
}

// Over GF(2) the square of a sum is the sum of the squares.
void Sqr2(const uint64_t *a, int na, uint64_t *c) {
  int wa = Words2(na);
  for (int i = 0; i < wa; ++i) {
    c[2 * i] = Spread(uint32_t(a[i]));
    c[2 * i + 1] = Spread(uint32_t(a[i] >> 32));
  }
}

void Rem2::Init(const uint64_t *r, int n) {
  nr = n;
  words = Words2(n);
  int w = words + 1;
  shifted.assign(size_t(64) * w, 0);
  for (int s = 0; s < 64; ++s) {
    uint64_t *row = shifted.data() + size_t(s) * w, carry = 0;
    for (int i = 0; i < words; ++i) {
      row[i] = (r[i] << s) | carry;
      carry = s != 0 ? r[i] >> (64 - s) : 0;
    }
    row[words] = carry;
  }
}

// From the highest coefficient down to the divisor's degree D: a set bit t
// is cleared by adding the divisor times x^(t - D).
void Rem2::Reduce(uint64_t *a, int na) const {
  if (na < nr) return;
  int d = nr - 1, dw = d / 64, db = d % 64, w = words + 1;
  for (int k = Words2(na) - 1; k >= dw; --k) {
    for (;;) {
      uint64_t x = a[k];
      if (k == dw) x &= ~uint64_t(0) << db;
      if (x == 0) break;
      int t = 64 * k + 63 - std::countl_zero(x);
      int shift = t - d, s = shift % 64;
      const uint64_t *row = shifted.data() + size_t(s) * w;
      uint64_t *dst = a + shift / 64;
      int top = (d + s) / 64;
      for (int i = 0; i <= top; ++i) dst[i] ^= row[i];
    }
  }
}

// ---- prime fields --------------------------------------------------------------------

// The sum of x[i] * y[i] for i < n: each product is below 2^32, so the sum
// of fewer than 2^31 of them fits 64 bits.
static inline uint64_t Dot(const uint32_t *x, const uint32_t *y, int n) {
  uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += uint64_t(x[i]) * y[i];
    s1 += uint64_t(x[i + 1]) * y[i + 1];
    s2 += uint64_t(x[i + 2]) * y[i + 2];
    s3 += uint64_t(x[i + 3]) * y[i + 3];
  }
  for (; i < n; ++i) s0 += uint64_t(x[i]) * y[i];
  return s0 + s1 + s2 + s3;
}

static std::vector<uint32_t> Reversed;

void MulP(const uint32_t *a, int na, const uint32_t *b, int nb, uint32_t *c, uint32_t p) {
  Reversed.assign(b, b + nb);
  std::reverse(Reversed.begin(), Reversed.end());
  const uint32_t *rb = Reversed.data();
  for (int k = 0; k < na + nb - 1; ++k) {
    int lo = std::max(0, k - nb + 1), hi = std::min(k, na - 1);
    c[k] = uint32_t(Dot(a + lo, rb + (nb - 1 - k + lo), hi - lo + 1) % p);
  }
}

// Each product a[i] a[k-i] with i < k - i counts twice, the middle one once.
void SqrP(const uint32_t *a, int na, uint32_t *c, uint32_t p) {
  Reversed.assign(a, a + na);
  std::reverse(Reversed.begin(), Reversed.end());
  const uint32_t *ra = Reversed.data();
  for (int k = 0; k < 2 * na - 1; ++k) {
    int lo = std::max(0, k - na + 1), hi = k >= 1 ? (k - 1) / 2 : -1;
    uint64_t s = hi >= lo ? Dot(a + lo, ra + (na - 1 - k + lo), hi - lo + 1) % p : 0;
    s *= 2;
    if (k % 2 == 0) s += uint64_t(a[k / 2]) * a[k / 2] % p;
    c[k] = uint32_t(s % p);
  }
}

static uint32_t InverseP(uint32_t a, uint32_t p) {
  int64_t t = 0, nt = 1, r = p, nr = a;
  while (nr != 0) {
    int64_t q = r / nr, x = t - q * nt, y = r - q * nr;
    t = nt;
    nt = x;
    r = nr;
    nr = y;
  }
  return uint32_t(t < 0 ? t + p : t);
}

void RemP::Init(const uint32_t *r, int n, uint32_t prime) {
  nr = n;
  p = prime;
  rev.assign(r, r + n);
  std::reverse(rev.begin(), rev.end());
  inv = InverseP(r[n - 1], p);
}

// The coefficients from the highest down: at position t the remainder so far
// is a[t] less the products of the quotient digits found and the divisor; at
// and above the divisor's degree that fixes the next quotient digit and the
// position becomes zero.
void RemP::Reduce(uint32_t *a, int na) const {
  if (na < nr) return;
  int nq = na - nr + 1;
  quo.assign(size_t(nq), 0);
  for (int t = na - 1; t >= 0; --t) {
    int lo = std::max(0, t - nr + 2), hi = std::min(t, nq - 1);
    uint64_t acc = hi >= lo ? Dot(quo.data() + lo, rev.data() + (nr - 1 - t + lo), hi - lo + 1) % p : 0;
    uint32_t cur = uint32_t((a[t] + p - acc) % p);
    if (t >= nr - 1) {
      quo[t - nr + 1] = uint32_t(uint64_t(cur) * inv % p);
      a[t] = 0;
    } else {
      a[t] = cur;
    }
  }
}

// ---- any field ---------------------------------------------------------------------------

void MulZ(const uint16_t *a, int na, const uint16_t *b, int nb, uint16_t *c, const uint16_t *succ) {
  uint32_t q1 = succ[0];
  std::fill(c, c + (na + nb - 1), 0);
  if (nb > na) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  for (int i = 0; i < na; ++i) {
    uint32_t x = a[i];
    if (x == 0) continue;
    for (int k = 0; k < nb; ++k)
      if (b[k] != 0) c[i + k] = uint16_t(SumFFV(c[i + k], ProdFFV(x, b[k], q1), succ));
  }
}

// Each step adds m times the divisor, m = h / f with f the negated leading
// value, which clears the leading position h.
void RemZ(uint16_t *a, int na, const uint16_t *r, int nr, const uint16_t *succ) {
  if (na < nr) return;
  uint32_t q1 = succ[0], f = NegFFV(r[nr - 1], q1);
  for (int i = na - nr; i >= 0; --i) {
    uint32_t h = a[i + nr - 1];
    if (h == 0) continue;
    uint32_t m = QuoFFV(h, f, q1);
    for (int j = nr - 1; j >= 0; --j)
      if (r[j] != 0) a[i + j] = uint16_t(SumFFV(a[i + j], ProdFFV(m, r[j], q1), succ));
  }
}

}  // namespace polyk
