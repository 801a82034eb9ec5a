// Integer division (quotient truncated toward zero, remainder with the
// dividend's sign, mod in [0, |divisor|)), the greatest common divisor, and
// the built-ins QuoInt, RemInt and GcdInt.
//
// Divisors of at most 17 bits use short division, one digit at a time.
// Larger ones use long division a group of four digits per quotient
// position, with the normalising shift applied on the fly to the few groups
// that the trial quotient needs.  Large operands go to GMP's divisions and
// greatest common divisors instead (integer_digits.h says how).
#include <algorithm>
#include <bit>
#include <utility>

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "numbers/integer.h"
#include "numbers/integer_digits.h"

using namespace zint;

namespace {

const char *const ZeroDivisor = "Integer operations: <divisor> must be nonzero";

inline bool IsShortDivisor(int32_t d) { return d >= -65536 && d <= 65535; }
inline u32 AbsSmall(int32_t d) { return d < 0 ? u32(-int64_t(d)) : u32(d); }

// Group k of the row w shifted left by s, with the next lower group's top
// bits; there is no group below w's first.
inline u64 Shifted(const u16 *w, int64_t k, int s) {
  u64 hi = Group(w, uint32_t(k)) << s;
  u64 lo = (s != 0 && k > 0) ? Group(w, uint32_t(k - 1)) >> (64 - s) : 0;
  return hi | lo;
}

// w[0..n-1] -= q * v[0..n-1], a group at a time; answers what is still to
// be taken from the group above.  Kept out of line: the carry chain stays
// in registers.
[[gnu::noinline]] u64 SubMulGroups(u16 *w, const u16 *v, uint32_t n, u64 q) {
  u64 k = 0;
  const u16 *y = v, *ye = v + 4 * size_t(n);
  for (u16 *x = w; y < ye; x += 4, y += 4) {
    u128 p = u128(q) * LoadGroup(y) + k;
    u64 lo = u64(p), g = LoadGroup(x);
    StoreGroup(x, g - lo);
    k = u64(p >> 64) + (g < lo);
  }
  return k;
}

// w[0..n-1] -= v[0..n-1]; answers the borrow out (the quotient 1, which is
// the commonest in Euclid's algorithm).
[[gnu::noinline]] u64 SubGroups(u16 *w, const u16 *v, uint32_t n) {
  u64 br = 0;
  const u16 *y = v, *ye = v + 4 * size_t(n);
  for (u16 *x = w; y < ye; x += 4, y += 4) {
    u128 t = u128(LoadGroup(x)) - LoadGroup(y) - br;
    StoreGroup(x, u64(t));
    br = u64(t >> 64) & 1;
  }
  return br;
}

// w[0..n-1] += v[0..n-1]; answers the carry out.
[[gnu::noinline]] u64 AddGroups(u16 *w, const u16 *v, uint32_t n) {
  u64 c = 0;
  const u16 *y = v, *ye = v + 4 * size_t(n);
  for (u16 *x = w; y < ye; x += 4, y += 4) {
    u128 t = u128(LoadGroup(x)) + LoadGroup(y) + c;
    StoreGroup(x, u64(t));
    c = u64(t >> 64);
  }
  return c;
}

// Long division of u by v, a group (four digits) per quotient position.  u
// has nu significant groups and a zero group above them; v has n >= 1
// significant groups.  Afterwards u holds the remainder (its groups from n
// upwards are zero) and, unless q is null, q's groups 0..nu-n the quotient
// (q must be zero-filled).
//
// The trial quotient group comes from the top three groups of the window and
// the top two of the divisor, all shifted left by the divisor's leading zero
// bits; the shift is applied on the fly and never to the stored operands.
// After its correction the trial group is exact or one too large, in which
// case the divisor is added back once.
void DivGroups(u16 *u, uint32_t nu, const u16 *v, uint32_t n, u16 *q) {
  if (nu < n) return;
  int s = __builtin_clzll(Group(v, n - 1));
  u64 v1 = Shifted(v, n - 1, s), v2 = n >= 2 ? Shifted(v, n - 2, s) : 0;
  for (int64_t j = int64_t(nu) - n; j >= 0; j--) {
    u16 *w = u + 4 * j;  // the window: groups j .. j+n of u
    u64 w1 = Shifted(u, j + n, s), w2 = Shifted(u, j + n - 1, s);
    u64 w3 = n >= 2 ? Shifted(u, j + n - 2, s) : 0;
    if (w1 == 0 && w2 == 0) continue;
    u64 qh;
    u128 rh;  // top two window groups less qh times v1
    if (w1 >= v1) {
      qh = ~u64(0);
      rh = ((u128(w1) << 64) | w2) - u128(qh) * v1;
    } else {
      u128 top = (u128(w1) << 64) | w2;
      qh = u64(top / v1);
      rh = top - u128(qh) * v1;
    }
    while ((rh >> 64) == 0 && u128(qh) * v2 > ((rh << 64) | w3)) {
      qh--;
      rh += v1;
    }
    if (qh == 0) continue;
    u64 k = qh == 1 ? SubGroups(w, v, n) : SubMulGroups(w, v, n, qh);
    u64 g = Group(w, n);
    SetGroup(w, n, g - k);
    if (g < k) {
      SetGroup(w, n, Group(w, n) + AddGroups(w, v, n));
      qh--;
    }
    if (q) SetGroup(q, uint32_t(j), qh);
  }
}

// Number of groups up to the top nonzero one.
inline uint32_t SignificantGroups(const u16 *d, uint32_t groups) {
  while (groups > 0 && Group(d, groups - 1) == 0) groups--;
  return groups;
}

enum DivMode { Quo, Rem, Mod };

// a + |d| for a negative remainder a: SumInt with a positive divisor,
// DiffInt with a negative one.
inline Handle AddAbs(Handle a, Handle d) { return IsNegInt(d) ? DiffInt(a, d) : SumInt(a, d); }

// The quotient of a bag by m (1 <= m <= 65536) with the sign neg, by GMP.
[[gnu::noinline]] Handle ShortQuoLimbs(Handle a, u32 m, bool neg) {
  Limb *u;
  size_t nu = LimbsOf(a, 0, u);
  Limb *q = Scratch(1, nu);
  mpn_divrem_1(q, 0, u, mp_size_t(nu), m);
  return IntFromLimbs(q, nu, neg);
}

// The remainder of the magnitude of a bag modulo m (1 <= m <= 65536), by GMP.
[[gnu::noinline]] u32 ShortModLimbs(Handle a, u32 m) {
  Limb *u;
  size_t nu = LimbsOf(a, 0, u);
  return u32(mpn_mod_1(u, mp_size_t(nu), m));
}

// The remainder of the magnitude of a bag modulo m (1 <= m <= 65536).
inline u32 ModSmall(Handle a, u32 m) {
  uint32_t groups = NrGroups(a);
  if (groups == 1) return u32(Group(Digits(a), 0) % m);
  if (groups >= IntCrossover.shortDiv) return ShortModLimbs(a, m);
  return ModDigits(Digits(a), BagSize(a) / 2, m);
}

// The integer of sign neg and magnitude m < 2^128.
Handle IntFromMag128(u128 m, bool neg) {
  u64 hi = u64(m >> 64);
  if (hi == 0) return IntFromMag64(u64(m), neg);
  Handle h = NewBag(neg ? TIntNeg : TIntPos, 16);
  SetGroup(Digits(h), 0, u64(m));
  SetGroup(Digits(h), 1, hi);
  return h;
}

// Division of a bag by a divisor of at most 17 bits (d != 0).
Handle ShortDiv(Handle a, int32_t d, DivMode mode) {
  u32 m = AbsSmall(d);
  bool aneg = HR(a)->type == TIntNeg;
  uint32_t nd = BagSize(a) / 2;
  if (mode == Quo && NrGroups(a) == 1) return IntFromMag64(Group(Digits(a), 0) / m, aneg != (d < 0));
  if (mode == Quo && NrGroups(a) >= IntCrossover.shortDiv) return ShortQuoLimbs(a, m, aneg != (d < 0));
  if (mode == Quo) {
    Handle r = NewBag(aneg != (d < 0) ? TIntNeg : TIntPos, BagSize(a));
    const u16 *ad = Digits(a);
    u16 *qd = Digits(r);
    u32 rem = 0;
    for (uint32_t i = nd; i-- > 0;) {
      u32 w = (rem << 16) | ad[i];
      qd[i] = u16(w / m);
      rem = w % m;
    }
    return NormInt(r);
  }
  u32 r = (m & (m - 1)) == 0 ? Digits(a)[0] & (m - 1) : ModSmall(a, m);
  if (mode == Rem) return IntToHd(aneg ? -int32_t(r) : int32_t(r));
  return IntToHd(!aneg || r == 0 ? int32_t(r) : int32_t(m - r));
}

// Long division of a bag a by GMP, the divisor b a bag or an immediate
// beyond 17 bits, no longer than a.
[[gnu::noinline]] Handle DivLimbs(Handle a, Handle b, DivMode mode) {
  bool aneg = HR(a)->type == TIntNeg, bneg = IsNegInt(b);
  Limb *u, *v;
  size_t nu = LimbsOf(a, 0, u), nv = LimbsOf(b, 1, v);
  Limb *q = Scratch(2, nu - nv + 1), *r = Scratch(3, nv);
  if (nv == 1) {
    r[0] = mode == Quo ? mpn_divrem_1(q, 0, u, mp_size_t(nu), v[0]) : mpn_mod_1(u, mp_size_t(nu), v[0]);
  } else {
    mpn_tdiv_qr(q, r, 0, u, mp_size_t(nu), v, mp_size_t(nv));
  }
  if (mode == Quo) return IntFromLimbs(q, nu - nv + 1, aneg != bneg);
  Handle rem = IntFromLimbs(r, nv, aneg);
  return mode == Mod && rem != INT_0 && aneg ? AddAbs(rem, b) : rem;
}

// Division of a bag a by a bag or by an immediate beyond 17 bits.
Handle LongDiv(Handle a, Handle b, DivMode mode) {
  u16 own[4];
  if (b & 1) StoreGroup(own, AbsSmall(HdToInt(b)));
  uint32_t ga = NrGroups(a), gb = (b & 1) ? 1 : NrGroups(b);
  bool aneg = HR(a)->type == TIntNeg, bneg = IsNegInt(b);
  if (ga < gb) {
    if (mode == Quo) return INT_0;
    return mode == Mod && aneg ? AddAbs(a, b) : a;
  }
  if (ga <= 2) {
    // Both magnitudes fit 128 bits: one machine division.
    const u16 *x = Digits(a), *y = (b & 1) ? own : Digits(b);
    u128 u = Group(x, 0) | (ga == 2 ? u128(Group(x, 1)) << 64 : 0);
    u128 v = Group(y, 0) | (gb == 2 ? u128(Group(y, 1)) << 64 : 0);
    if (mode == Quo) return IntFromMag128(u / v, aneg != bneg);
    u128 r = u % v;
    if (mode == Mod) return IntFromMag128(aneg && r != 0 ? v - r : r, false);
    return IntFromMag128(r, aneg);
  }
  if (ga >= IntCrossover.div) return DivLimbs(a, b, mode);
  Handle rem = NewBag(aneg ? TIntNeg : TIntPos, 8 * (ga + 1));
  Handle quo = mode == Quo ? NewBag(aneg == bneg ? TIntPos : TIntNeg, 8 * (ga + 1 - gb)) : 0;
  u16 *u = Digits(rem);
  std::memcpy(u, Digits(a), 8 * size_t(ga));
  const u16 *v = (b & 1) ? own : Digits(b);
  DivGroups(u, SignificantGroups(u, ga), v, SignificantGroups(v, gb), quo ? Digits(quo) : nullptr);
  if (mode == Quo) return NormInt(quo);
  Handle r = NormInt(rem);
  return mode == Mod && r != INT_0 && aneg ? AddAbs(r, b) : r;
}

// The three divisions share their dispatch over immediates and bags.
Handle Divide(Handle a, Handle b, DivMode mode) {
  if (a & b & 1) {
    int64_t x = HdToInt(a), y = HdToInt(b);
    if (y == 0) return Error(ZeroDivisor);
    if (mode == Quo) {
      int64_t q = x / y;
      return FitsSmallInt(q) ? IntToHd(int32_t(q)) : IntFromMag64(u64(q), false);
    }
    if (mode == Rem) return IntToHd(int32_t(x % y));
    int64_t m = y < 0 ? -y : y;
    return IntToHd(int32_t(x >= 0 ? x % m : (m - (-x) % m) % m));
  }
  a = CanonInt(a);
  b = CanonInt(b);
  if (a & b & 1) return Divide(a, b, mode);
  if (a & 1) {
    // |a| <= 2^28 <= |b|: only -2^28 and the bag 2^28 meet.
    bool meet = a == IntToHd(SmallIntMin) && IsBag2To28(b);
    if (mode == Quo) return meet ? IntToHd(-1) : INT_0;
    if (meet) return INT_0;
    return mode == Mod && int32_t(a) < 0 ? AddAbs(a, b) : a;
  }
  if (b & 1) {
    int32_t d = HdToInt(b);
    if (d == 0) return Error(ZeroDivisor);
    if (IsShortDivisor(d)) return ShortDiv(a, d, mode);
  }
  return LongDiv(a, b, mode);
}

// The greatest common divisor of two nonzero 64-bit words: the binary
// algorithm, which needs no division.
u64 GcdWords(u64 x, u64 y) {
  if (x == 0 || y == 0) return x | y;
  int k = std::countr_zero(x | y);
  x >>= std::countr_zero(x);
  do {
    y >>= std::countr_zero(y);
    if (x > y) std::swap(x, y);
    y -= x;
  } while (y != 0);
  return x << k;
}

// Takes the factor 2^t out of the n significant limbs at p, in place, and
// answers t; n is updated.  The value must not be zero.
uint64_t TakeTwos(Limb *p, size_t &n) {
  size_t zl = 0;
  while (p[zl] == 0) zl++;
  if (zl > 0) std::memmove(p, p + zl, 8 * (n - zl));
  n -= zl;
  int zb = std::countr_zero(p[0]);
  if (zb > 0) {
    mpn_rshift(p, p, mp_size_t(n), unsigned(zb));
    if (p[n - 1] == 0) n--;
  }
  return 64 * uint64_t(zl) + zb;
}

// The greatest common divisor by GMP.  Both operands are made odd (the
// common factor 2^t is put back at the end) and the larger goes first, as
// GMP's gcd asks.
[[gnu::noinline]] Handle GcdLimbs(Handle a, Handle b) {
  Limb *x, *y;
  size_t nx = LimbsOf(a, 0, x), ny = LimbsOf(b, 1, y);
  if (nx == 0 || ny == 0) return nx == 0 ? IntFromLimbs(y, ny, false) : IntFromLimbs(x, nx, false);
  uint64_t t = std::min(TakeTwos(x, nx), TakeTwos(y, ny));
  if (nx < ny || (nx == ny && mpn_cmp(x, y, mp_size_t(nx)) < 0)) {
    std::swap(x, y);
    std::swap(nx, ny);
  }
  size_t zl = t / 64;
  Limb *g = Scratch(2, ny), *r = Scratch(3, zl + ny + 1);
  size_t ng;
  if (ny == 1) {
    g[0] = mpn_gcd_1(x, mp_size_t(nx), y[0]);
    ng = 1;
  } else {
    ng = size_t(mpn_gcd(g, x, mp_size_t(nx), y, mp_size_t(ny)));
  }
  std::memset(r, 0, 8 * zl);
  if (t % 64 != 0) {
    r[zl + ng] = mpn_lshift(r + zl, g, mp_size_t(ng), unsigned(t % 64));
    ng++;
  } else {
    std::memcpy(r + zl, g, 8 * ng);
  }
  return IntFromLimbs(r, zl + ng, false);
}

// Evaluates the two arguments of a built-in, first to last; false (after
// setting result to what Error returns) when one is not an integer.
bool TwoIntArgs(Handle call, const char *usage, Handle &a, Handle &b, Handle &result) {
  if (NrArgs(call) != 2) {
    result = Error(usage);
    return false;
  }
  a = EvalArg(call, 1);
  if (a == 0 || !IsIntType(BagType(a))) {
    result = Error(usage);
    return false;
  }
  b = EvalArg(call, 2);
  if (b == 0 || !IsIntType(BagType(b))) {
    result = Error(usage);
    return false;
  }
  return true;
}

}  // namespace

Handle QuoInt(Handle a, Handle b) { return Divide(a, b, Quo); }
Handle RemInt(Handle a, Handle b) { return Divide(a, b, Rem); }
Handle ModInt(Handle a, Handle b) { return Divide(a, b, Mod); }

Handle GcdInt(Handle a, Handle b) {
  if (a & b & 1) {
    u32 g = EuclidWords(AbsSmall(HdToInt(a)), AbsSmall(HdToInt(b)));
    return g == (1u << 28) ? IntFromMag64(g, false) : IntToHd(int32_t(g));
  }
  a = CanonInt(a);
  b = CanonInt(b);
  if (a & b & 1) return GcdInt(a, b);
  if ((a | b) & 1) {
    Handle im = (a & 1) ? a : b, bag = (a & 1) ? b : a;
    int32_t m = HdToInt(im);
    if (IsShortDivisor(m)) {
      if (m == 0) return HR(bag)->type == TIntNeg ? CopyMag(bag, false) : bag;
      u32 am = AbsSmall(m);
      return IntToHd(int32_t(EuclidWords(am, ModSmall(bag, am))));
    }
  }
  uint32_t ga = (a & 1) ? 1 : NrGroups(a), gb = (b & 1) ? 1 : NrGroups(b);
  if (ga == 1 && gb == 1) {
    // Two magnitudes of one group each: binary gcd on 64-bit words.
    Mag x, y;
    View(x, a);
    View(y, b);
    return IntFromMag64(GcdWords(Group(x.d, 0), Group(y.d, 0)), false);
  }
  if (std::max(ga, gb) >= IntCrossover.gcd) return GcdLimbs(a, b);
  // Euclid on working copies, each one group longer than its operand, with
  // the remainder taken in place; machine words finish once the divisor
  // has a single digit or both operands fit one group.
  Handle hu = NewBag(TIntPos, 8 * (ga + 1));
  Handle hv = NewBag(TIntPos, 8 * (gb + 1));
  {
    Mag x, y;
    View(x, a);
    View(y, b);
    std::memcpy(Digits(hu), x.d, 8 * size_t(ga));
    std::memcpy(Digits(hv), y.d, 8 * size_t(gb));
  }
  u16 *u = Digits(hu), *v = Digits(hv);
  uint32_t nu = SignificantGroups(u, ga), nv = SignificantGroups(v, gb);
  for (;;) {
    if (nv == 0) return NormInt(hu);
    if (nv == 1 && Group(v, 0) <= 0xFFFF) {
      u32 d = v[0];
      return IntToHd(int32_t(EuclidWords(d, ModDigits(u, 4 * nu, d))));
    }
    if (nu == 1 && nv == 1) {
      // Both fit one group: Euclid ends on 64-bit words.
      u64 x = Group(u, 0), y = Group(v, 0);
      while (y != 0) {
        u64 t = x % y;
        x = y;
        y = t;
      }
      return IntFromMag64(x, false);
    }
    if (nu >= nv) {
      DivGroups(u, nu, v, nv, nullptr);
      nu = SignificantGroups(u, nv);
    }
    std::swap(u, v);
    std::swap(nu, nv);
    std::swap(hu, hv);
  }
}

Handle FunQuo(Handle call) {
  Handle a, b, result;
  if (!TwoIntArgs(call, "usage: QuoInt( <int>, <int> )", a, b, result)) return result;
  return QuoInt(a, b);
}

Handle FunRem(Handle call) {
  Handle a, b, result;
  if (!TwoIntArgs(call, "usage: RemInt( <int>, <int> )", a, b, result)) return result;
  return RemInt(a, b);
}

Handle FunGcdInt(Handle call) {
  Handle a, b, result;
  if (!TwoIntArgs(call, "usage: GcdInt( <int>, <int> )", a, b, result)) return result;
  return GcdInt(a, b);
}
