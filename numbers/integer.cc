// Integers of any size: representation, sum, difference, product, powers,
// comparison, printing and the registration of the module.
//
// Two immediates are handled on machine words first and allocate only when
// the result leaves the immediate range.  The digit loops work a group of
// four digits (one 64-bit number) per pass with 128-bit intermediates.
// Products, powers and decimal conversions of large operands are GMP's
// (integer_digits.h says how the operands reach it).
#include "numbers/integer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "numbers/integer_digits.h"
#include "system/system.h"

using namespace zint;

namespace zint {

Handle IntFromMag64(u64 mag, bool neg) {
  if (neg ? mag <= (u64(1) << 28) : mag < (u64(1) << 28))
    return IntToHd(neg ? int32_t(-int64_t(mag)) : int32_t(mag));
  Handle h = NewBag(neg ? TIntNeg : TIntPos, 8);
  SetGroup(Digits(h), 0, mag);
  return h;
}

Handle NormInt(Handle h) {
  const u16 *d = Digits(h);
  uint32_t nd = SignificantDigits(d, BagSize(h) / 2);
  bool neg = HR(h)->type == TIntNeg;
  if (nd <= 2) {
    u32 mag = u32(d[0]) | (u32(d[1]) << 16);
    if (neg ? mag <= (1u << 28) : mag < (1u << 28))
      return IntToHd(neg ? int32_t(-int64_t(mag)) : int32_t(mag));
  }
  uint32_t groups = (nd + 3) / 4;
  if (groups < NrGroups(h)) Resize(h, 8 * groups);
  return h;
}

Handle CanonIntSlow(Handle h) {
  uint32_t g = NrGroups(h);
  if (g == 0) return INT_0;
  Handle r = NewBag(HR(h)->type, 8 * g);
  std::memcpy(Digits(r), Digits(h), 8 * size_t(g));
  return NormInt(r);
}

Handle CopyMag(Handle h, bool neg) {
  uint32_t size = BagSize(h);
  Handle r = NewBag(neg ? TIntNeg : TIntPos, size);
  std::memcpy(Digits(r), Digits(h), size);
  return r;
}

Crossovers IntCrossover = {
    .mul = 8, .sqr = 4, .div = 3, .shortDiv = 3, .gcd = 2, .print = 2, .pow = 2};

Limb *Scratch(int slot, size_t n) {
  struct Buffer {
    Limb *p;
    size_t cap;
  };
  static Buffer buffers[4];
  Buffer &b = buffers[slot];
  if (n > b.cap) {
    size_t cap = std::max({n, 2 * b.cap, size_t(64)});
    std::free(b.p);
    b.p = static_cast<Limb *>(std::malloc(cap * sizeof(Limb)));
    if (b.p == nullptr) {
      SyFputs("zem: cannot get memory for integer arithmetic\n", 3);
      SyExit(1);
    }
    b.cap = cap;
  }
  return b.p;
}

size_t LimbsOf(Handle h, int slot, Limb *&p) {
  if (h & 1) {
    int32_t v = HdToInt(h);
    p = Scratch(slot, 2);
    p[0] = v < 0 ? Limb(-int64_t(v)) : Limb(v);
    return p[0] != 0;
  }
  size_t n = NrGroups(h);
  p = Scratch(slot, n + 1);  // a spare limb above: the shifts and mpn_get_str want one
  ToLimbs(p, Digits(h), n);
  while (n > 0 && p[n - 1] == 0) n--;
  return n;
}

Handle NewIntBag(int type, uint64_t groups) {
  constexpr uint64_t Largest = 0xFFFFFFF8;  // the largest size of a whole number of groups
  return NewBag(type, groups <= Largest / 8 ? uint32_t(8 * groups) : uint32_t(Largest));
}

Handle IntFromLimbs(const Limb *p, size_t n, bool neg) {
  while (n > 0 && p[n - 1] == 0) n--;
  if (n <= 1) return IntFromMag64(n == 0 ? 0 : p[0], neg);
  Handle h = NewIntBag(neg ? TIntNeg : TIntPos, n);
  FromLimbs(Digits(h), p, n);
  return h;
}

}  // namespace zint

namespace {

inline uint32_t GroupsOf(Handle h) { return (h & 1) ? 1 : NrGroups(h); }

// Top digit of the top group (0 for an immediate, whose magnitude has two).
inline u32 TopDigit(Handle h) { return (h & 1) ? 0 : Digits(h)[BagSize(h) / 2 - 1]; }

// |a| + |b| with the sign neg; at least one operand is a bag, so the result
// is never immediate and needs no normalising.
Handle AddMag(Handle a, Handle b, bool neg) {
  if (GroupsOf(a) < GroupsOf(b)) std::swap(a, b);
  uint32_t gl = GroupsOf(a), gs = GroupsOf(b);
  // A carry can leave the top group only when its top digit is nearly full.
  bool mayCarry = gl == gs ? TopDigit(a) + TopDigit(b) >= 0xFFFF : TopDigit(a) == 0xFFFF;
  Handle r = NewBag(neg ? TIntNeg : TIntPos, 8 * (gl + mayCarry));
  Mag x, y;
  View(x, a);
  View(y, b);
  u16 *rd = Digits(r);
  u64 c = 0;
  {
    const u16 *p = x.d, *q = y.d, *qe = y.d + 4 * size_t(gs);
    for (u16 *o = rd; q < qe; p += 4, q += 4, o += 4) {
      u128 t = u128(LoadGroup(p)) + LoadGroup(q) + c;
      StoreGroup(o, u64(t));
      c = u64(t >> 64);
    }
  }
  uint32_t i = gs;
  for (; c != 0 && i < gl; i++) {
    u64 t = Group(x.d, i) + 1;
    SetGroup(rd, i, t);
    c = t == 0;
  }
  if (i < gl) std::memcpy(rd + 4 * i, x.d + 4 * i, 8 * size_t(gl - i));
  if (c != 0)
    SetGroup(rd, gl, c);
  else if (mayCarry)
    Resize(r, 8 * gl);
  return r;
}

// sign(neg) * (|a| - |b|), normalised; at least one operand is a bag.
Handle SubMag(Handle a, Handle b, bool neg) {
  uint32_t ga = GroupsOf(a), gb = GroupsOf(b);
  uint32_t top;  // groups of the larger magnitude that can differ
  bool aLarger;
  {
    Mag x, y;
    View(x, a);
    View(y, b);
    if (ga != gb) {
      aLarger = ga > gb;
      top = std::max(ga, gb);
    } else {
      uint32_t k = ga;
      while (k > 0 && Group(x.d, k - 1) == Group(y.d, k - 1)) k--;
      if (k == 0) return INT_0;
      aLarger = Group(x.d, k - 1) > Group(y.d, k - 1);
      top = k;
    }
  }
  if (!aLarger) {
    std::swap(a, b);
    neg = !neg;
  }
  if (top == 1) {
    Mag x, y;
    View(x, a);
    View(y, b);
    return IntFromMag64(Group(x.d, 0) - Group(y.d, 0), neg);
  }
  Handle r = NewBag(neg ? TIntNeg : TIntPos, 8 * top);
  Mag x, y;
  View(x, a);
  View(y, b);
  uint32_t gs = std::min(GroupsOf(b), top);
  u16 *rd = Digits(r);
  u64 br = 0;
  {
    const u16 *p = x.d, *q = y.d, *qe = y.d + 4 * size_t(gs);
    for (u16 *o = rd; q < qe; p += 4, q += 4, o += 4) {
      u128 t = u128(LoadGroup(p)) - LoadGroup(q) - br;
      StoreGroup(o, u64(t));
      br = u64(t >> 64) & 1;
    }
  }
  uint32_t i = gs;
  for (; br != 0 && i < top; i++) {
    u64 g = Group(x.d, i);
    SetGroup(rd, i, g - 1);
    br = g == 0;
  }
  if (i < top) std::memcpy(rd + 4 * i, x.d + 4 * i, 8 * size_t(top - i));
  return NormInt(r);
}

// Schoolbook product r = a * b (r has na + nb groups), summed a column of
// the result at a time: every product of two groups that lands in a column
// goes into a three-word accumulator, whose low word is the column's group
// and whose rest carries into the next column.
void MulGroups(u16 *__restrict r, const u16 *__restrict a, uint32_t na, const u16 *__restrict b,
               uint32_t nb) {
  u128 acc = 0;  // the column's sum, below 2^192: acc + 2^128 * hi
  for (uint32_t k = 0; k + 1 < na + nb; k++) {
    uint32_t first = k + 1 > nb ? k + 1 - nb : 0, last = k < na ? k : na - 1;
    u64 hi = 0;
    const u16 *x = a + 4 * size_t(first), *xe = a + 4 * size_t(last), *y = b + 4 * size_t(k - first);
    for (; x <= xe; x += 4, y -= 4) {
      u128 p = u128(LoadGroup(x)) * LoadGroup(y);
      acc += p;
      hi += acc < p;
    }
    SetGroup(r, k, u64(acc));
    acc = (acc >> 64) | (u128(hi) << 64);
  }
  SetGroup(r, na + nb - 1, u64(acc));
}

// The square r = a * a (r has 2n groups), a column at a time: the products
// of two different groups once, doubled, plus the square of the middle one.
void SquareGroups(u16 *__restrict r, const u16 *__restrict a, uint32_t n) {
  u128 carry = 0;
  for (uint32_t k = 0; k + 1 < 2 * n; k++) {
    u128 acc = 0;
    u64 hi = 0;
    uint32_t first = k + 1 > n ? k + 1 - n : 0;
    const u16 *x = a + 4 * size_t(first), *y = a + 4 * size_t(k - first);
    for (; x < y; x += 4, y -= 4) {
      u128 p = u128(LoadGroup(x)) * LoadGroup(y);
      acc += p;
      hi += acc < p;
    }
    hi = (hi << 1) | u64(acc >> 127);
    acc <<= 1;
    if (k % 2 == 0) {
      u64 m = Group(a, k / 2);
      u128 p = u128(m) * m;
      acc += p;
      hi += acc < p;
    }
    acc += carry;
    hi += acc < carry;
    SetGroup(r, k, u64(acc));
    carry = (acc >> 64) | (u128(hi) << 64);
  }
  SetGroup(r, 2 * n - 1, u64(carry));
}

// The product of two bags by GMP: a square when both are the same bag.
[[gnu::noinline]] Handle ProdLimbs(Handle a, Handle b) {
  bool neg = HR(a)->type != HR(b)->type;
  Limb *x, *y, *z;
  size_t nx = LimbsOf(a, 0, x);
  if (a == b) {
    z = Scratch(2, 2 * nx);
    mpn_sqr(z, x, mp_size_t(nx));
    return IntFromLimbs(z, 2 * nx, neg);
  }
  size_t ny = LimbsOf(b, 1, y);
  if (nx < ny) {
    std::swap(x, y);
    std::swap(nx, ny);
  }
  z = Scratch(2, nx + ny);
  mpn_mul(z, x, mp_size_t(nx), y, mp_size_t(ny));
  return IntFromLimbs(z, nx + ny, neg);
}

// b^e for a machine-word exponent: right-to-left binary powering from 1.
Handle PowSmallExp(Handle b, u32 e) {
  Handle res = IntToHd(1), sq = b;
  for (;;) {
    if (e & 1) res = ProdInt(res, sq);
    e >>= 1;
    if (e == 0) return res;
    sq = ProdInt(sq, sq);
  }
}

// The integer of sign neg and magnitude 2^s.
Handle PowerOfTwo(uint64_t s, bool neg) {
  if (s < 64) return IntFromMag64(u64(1) << s, neg);
  Handle h = NewIntBag(neg ? TIntNeg : TIntPos, s / 64 + 1);
  SetGroup(Digits(h), uint32_t(s / 64), u64(1) << (s % 64));
  return h;
}

inline int BitLength(Limb x) { return 64 - std::countl_zero(x); }

// |b|^e (e >= 2) with the sign neg, by GMP: the factor 2^t of |b| is taken
// out and put back as a shift; the odd part o is powered from the left (a
// square for every bit of e below its top one, and a product with o for
// every bit that is set), in scratch limbs.
[[gnu::noinline]] Handle PowLimbs(Handle b, u32 e, bool neg) {
  Limb *o;
  size_t no = LimbsOf(b, 0, o);
  size_t zl = 0;
  while (o[zl] == 0) zl++;
  int zb = std::countr_zero(o[zl]);
  uint64_t t = 64 * uint64_t(zl) + zb;
  if (zl > 0) std::memmove(o, o + zl, 8 * (no - zl));
  no -= zl;
  if (zb > 0) {
    mpn_rshift(o, o, mp_size_t(no), unsigned(zb));
    if (o[no - 1] == 0) no--;
  }
  uint64_t oddBits = 64 * uint64_t(no - 1) + BitLength(o[no - 1]);
  // The result has at least (oddBits - 1) e + t e + 1 bits; one beyond the
  // largest bag goes straight to the storage manager, which has no space.
  uint64_t least = ((oddBits - 1) * e + t * e) / 64;
  if (least >= uint64_t(1) << 29) return NewIntBag(neg ? TIntNeg : TIntPos, least);
  size_t cap = size_t(oddBits * e / 64 + 3);
  Limb *r = Scratch(1, cap), *w = Scratch(2, cap);
  std::memcpy(r, o, 8 * no);
  size_t nr = no;
  for (int bit = 30 - std::countl_zero(e); bit >= 0; bit--) {
    mpn_sqr(w, r, mp_size_t(nr));
    nr = 2 * nr - (w[2 * nr - 1] == 0);
    std::swap(r, w);
    if (e >> bit & 1) {
      if (no == 1) {
        Limb c = mpn_mul_1(r, r, mp_size_t(nr), o[0]);
        if (c != 0) r[nr++] = c;
      } else {
        mpn_mul(w, r, mp_size_t(nr), o, mp_size_t(no));
        nr += no - (w[nr + no - 1] == 0);
        std::swap(r, w);
      }
    }
  }
  uint64_t shift = t * e, zeroGroups = shift / 64;
  if (shift % 64 != 0) {
    Limb c = mpn_lshift(w, r, mp_size_t(nr), unsigned(shift % 64));
    if (c != 0) w[nr++] = c;
    std::swap(r, w);
  }
  Handle h = NewIntBag(neg ? TIntNeg : TIntPos, zeroGroups + nr);
  FromLimbs(Digits(h) + 4 * zeroGroups, r, nr);
  return h;
}

// b^e for e >= 0.  A base whose magnitude is a power of two is a shift; a
// result that fits a machine word is powered in one, one of a few groups
// comes from the products of the module, a larger one from GMP.
Handle PowNonNegative(Handle b, u32 e) {
  if (e <= 1) return e == 0 ? IntToHd(1) : b;
  bool neg = IsNegInt(b) && (e & 1);
  uint64_t bits;
  if (b & 1) {
    int32_t x = HdToInt(b);
    u64 m = x < 0 ? u64(-int64_t(x)) : u64(x);
    if (m == 0) return b;
    if ((m & (m - 1)) == 0) return PowerOfTwo(uint64_t(std::countr_zero(m)) * e, neg);
    bits = uint64_t(BitLength(m));
    if (bits * e <= 64) {
      u64 r = 1;
      for (;;) {
        if (e & 1) r *= m;
        e >>= 1;
        if (e == 0) return IntFromMag64(r, neg);
        m *= m;
      }
    }
  } else {
    const u16 *d = Digits(b);
    uint32_t top = NrGroups(b);
    u64 hi = Group(d, top - 1);
    bits = 64 * uint64_t(top - 1) + BitLength(hi);
    if ((hi & (hi - 1)) == 0) {
      uint32_t low = 0;
      while (low < top - 1 && Group(d, low) == 0) low++;
      if (low == top - 1) return PowerOfTwo((bits - 1) * e, neg);
    }
  }
  if (bits * e < 64 * uint64_t(IntCrossover.pow)) return PowSmallExp(b, e);
  return PowLimbs(b, e, neg);
}

// Printer buffers: a working copy of the digits and the base-10000 digits.
uint16_t PrIntC[1000];
uint16_t PrIntD[1208];

Handle FunIsInt(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsInt( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == 0 || v == HdVoid) return Error("IsInt: function must return a value");
  return BoolHd(IsIntType(BagType(v)));
}

}  // namespace

Handle EvInt(Handle h) { return h; }

namespace {

using i128 = __int128;

// The value of an integer of at most one group (an immediate, or a bag of
// 8 bytes), or false for a longer one.
inline bool OneGroup(Handle h, i128 &v) {
  if (h & 1) {
    v = HdToInt(h);
    return true;
  }
  if (BagSize(h) != 8) return false;
  u64 m = Group(Digits(h), 0);
  v = HR(h)->type == TIntNeg ? -i128(m) : i128(m);
  return true;
}

// The integer v, |v| < 2^64, in its normal form.
inline Handle IntFrom128(i128 v) { return IntFromMag64(v < 0 ? u64(-v) : u64(v), v < 0); }

constexpr i128 Two64 = i128(1) << 64;

}  // namespace

Handle SumInt(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) + HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
    return IntFromMag64(s < 0 ? u64(-s) : u64(s), s < 0);
  }
  a = CanonInt(a);
  b = CanonInt(b);
  // Operands of one group each, as a counter that has left the immediates.
  i128 x, y;
  if (OneGroup(a, x) && OneGroup(b, y)) {
    i128 s = x + y;
    if (s > -Two64 && s < Two64) return IntFrom128(s);
  }
  bool na = IsNegInt(a);
  return na == IsNegInt(b) ? AddMag(a, b, na) : SubMag(a, b, na);
}

Handle DiffInt(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) - HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
    return IntFromMag64(s < 0 ? u64(-s) : u64(s), s < 0);
  }
  a = CanonInt(a);
  b = CanonInt(b);
  i128 x, y;
  if (OneGroup(a, x) && OneGroup(b, y)) {
    i128 s = x - y;
    if (s > -Two64 && s < Two64) return IntFrom128(s);
  }
  bool na = IsNegInt(a);
  return na != IsNegInt(b) ? AddMag(a, b, na) : SubMag(a, b, na);
}

Handle ProdInt(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t p = int64_t(HdToInt(a)) * HdToInt(b);
    if (FitsSmallInt(p)) return IntToHd(int32_t(p));
    return IntFromMag64(p < 0 ? u64(-p) : u64(p), p < 0);
  }
  a = CanonInt(a);
  b = CanonInt(b);
  if (a & b & 1) return ProdInt(a, b);
  if (b & 1) std::swap(a, b);
  if (a & 1) {
    // Immediate times bag.
    int32_t x = HdToInt(a);
    if (x == 0) return INT_0;
    if (x == 1) return b;
    bool neg = (x < 0) != (HR(b)->type == TIntNeg);
    if (x == -1) return IsBag2To28(b) ? IntToHd(SmallIntMin) : CopyMag(b, neg);
    u64 m = x < 0 ? u64(-int64_t(x)) : u64(x);
    uint32_t g = NrGroups(b);
    Handle r = NewBag(neg ? TIntNeg : TIntPos, 8 * (g + 1));
    const u16 *bd = Digits(b);
    u16 *rd = Digits(r);
    u64 c = 0;
    for (uint32_t i = 0; i < g; i++) {
      u128 t = u128(Group(bd, i)) * m + c;
      SetGroup(rd, i, u64(t));
      c = u64(t >> 64);
    }
    if (c != 0)
      SetGroup(rd, g, c);
    else
      Resize(r, 8 * g);
    return r;
  }
  uint32_t ga = NrGroups(a), gb = NrGroups(b);
  int type = HR(a)->type == HR(b)->type ? TIntPos : TIntNeg;
  if ((ga | gb) == 1) {
    // One group each: one 128-bit product, at least 2^56.
    u128 p = u128(Group(Digits(a), 0)) * Group(Digits(b), 0);
    u64 hi = u64(p >> 64);
    Handle r = NewBag(type, hi != 0 ? 16 : 8);
    SetGroup(Digits(r), 0, u64(p));
    if (hi != 0) SetGroup(Digits(r), 1, hi);
    return r;
  }
  if (a == b ? ga >= IntCrossover.sqr : std::min(ga, gb) >= IntCrossover.mul) return ProdLimbs(a, b);
  Handle r = NewBag(type, 8 * (ga + gb));
  u16 *rd = Digits(r);
  if (a == b)
    SquareGroups(rd, Digits(a), ga);
  else
    MulGroups(rd, Digits(a), ga, Digits(b), gb);
  if (Group(rd, ga + gb - 1) == 0) Resize(r, 8 * (ga + gb - 1));
  return r;
}

Handle PowInt(Handle b, Handle e) {
  b = CanonInt(b);
  e = CanonInt(e);
  if (e & 1) {
    int32_t n = HdToInt(e);
    if (n >= 0) return PowNonNegative(b, u32(n));
    if (b == INT_0) return Error("IntOps: 0 ^ %d is not defined", n);
    if (b == IntToHd(1)) return b;
    if (b == IntToHd(-1)) return (n & 1) ? b : IntToHd(1);
    // 1 / b^-n: the quotient of two integers is the rationals' business.
    Handle p = PowSmallExp(b, u32(-int64_t(n)));
    return TabQuo[TInt][BagType(p)](IntToHd(1), p);
  }
  bool eneg = HR(e)->type == TIntNeg;
  if (b == INT_0) return eneg ? Error("IntOps: 0 ^ <exponent> is not defined") : INT_0;
  if (b == IntToHd(1)) return b;
  if (b == IntToHd(-1)) return (Digits(e)[0] & 1) ? b : IntToHd(1);
  return Error("Integer operations: <exponent> is to large");
}

bool IntBagsNotNormal = false;

// The order of two integers of which either may not be in normal form, by
// the values of their whole groups: -1, 0 or 1.  Comparisons allocate
// nothing, so no bag is made for it.
static int CmpIntAny(Handle a, Handle b) {
  Mag x, y;
  View(x, a);
  View(y, b);
  while (x.groups > 0 && Group(x.d, x.groups - 1) == 0) x.groups--;
  while (y.groups > 0 && Group(y.d, y.groups - 1) == 0) y.groups--;
  int sx = x.groups == 0 ? 0 : x.neg ? -1 : 1, sy = y.groups == 0 ? 0 : y.neg ? -1 : 1;
  if (sx != sy) return sx < sy ? -1 : 1;
  int c = 0;
  if (x.groups != y.groups) {
    c = x.groups < y.groups ? -1 : 1;
  } else {
    for (uint32_t i = x.groups; i-- > 0 && c == 0;) {
      u64 gx = Group(x.d, i), gy = Group(y.d, i);
      if (gx != gy) c = gx < gy ? -1 : 1;
    }
  }
  return sx < 0 ? -c : c;
}

// Out of line, so that the comparisons of bags in normal form need no frame.
[[gnu::noinline]] static Handle EqIntAny(Handle a, Handle b) { return BoolHd(CmpIntAny(a, b) == 0); }
[[gnu::noinline]] static Handle LtIntAny(Handle a, Handle b) { return BoolHd(CmpIntAny(a, b) < 0); }

// Bags in normal form compare by their types, sizes and digits.  Once bags
// that are not may be about, they compare by value.
Handle EqInt(Handle a, Handle b) {
  if ((a | b) & 1) return a == b || (a & b & 1) || !IntBagsNotNormal ? BoolHd(a == b) : EqIntAny(a, b);
  if (IntBagsNotNormal) return EqIntAny(a, b);
  uint32_t size = BagSize(a);
  return BoolHd(HR(a)->type == HR(b)->type && size == BagSize(b) &&
                std::memcmp(BagData(a), BagData(b), size) == 0);
}

Handle LtInt(Handle a, Handle b) {
  if (a & b & 1) return BoolHd(int32_t(a) < int32_t(b));
  if (IntBagsNotNormal) return LtIntAny(a, b);
  if (a & 1) return BoolHd(HR(b)->type == TIntPos);
  if (b & 1) return BoolHd(HR(a)->type == TIntNeg);
  int ta = HR(a)->type, tb = HR(b)->type;
  if (ta != tb) return BoolHd(ta == TIntNeg);
  bool pos = ta == TIntPos;
  uint32_t ga = NrGroups(a), gb = NrGroups(b);
  if (ga != gb) return BoolHd((ga < gb) == pos);
  const u16 *x = Digits(a), *y = Digits(b);
  for (uint32_t i = ga; i-- > 0;) {
    u64 gx = Group(x, i), gy = Group(y, i);
    if (gx != gy) return BoolHd((gx < gy) == pos);
  }
  return HdFalse;
}

void PrInteger(Handle h) {
  if (h & 1) {
    Pr("%>%d%<", HdToInt(h));
    return;
  }
  uint32_t nd = BagSize(h) / 2;
  if (nd >= 1000) {
    Pr("<<an integer too large to be printed>>");
    return;
  }
  bool neg = HR(h)->type == TIntNeg;
  // The raw arrays of an ag group record are integer bags too, and the user
  // reaches them through AgGroupRecord: their top digits may be zero, and so
  // may all of them, and a last group may be cut short.  The value is that
  // of the whole groups, as the arithmetic reads it.
  nd = SignificantDigits(Digits(h), 4 * NrGroups(h));
  if (nd == 0) {
    Pr("%>0%<");
    return;
  }
  if ((nd + 3) / 4 >= IntCrossover.print) {
    // GMP's conversion, into buffers of their own beside the two above.
    static Limb PrIntL[250];
    static unsigned char PrIntS[4830];
    size_t n = (nd + 3) / 4;
    ToLimbs(PrIntL, Digits(h), n);
    size_t len = mpn_get_str(PrIntS, 10, PrIntL, mp_size_t(n)), i = 0;
    while (i + 1 < len && PrIntS[i] == 0) i++;
    for (size_t k = i; k < len; k++) PrIntS[k] += '0';
    PrIntS[len] = 0;
    Pr(neg ? "%>-%s%<" : "%>%s%<", reinterpret_cast<const char *>(PrIntS + i));
    return;
  }
  std::memcpy(PrIntC, BagData(h), 2 * nd);
  nd = SignificantDigits(PrIntC, nd);
  uint32_t k = 0;
  while (nd > 0) {
    u32 r = 0;
    for (uint32_t i = nd; i-- > 0;) {
      u32 w = (r << 16) | PrIntC[i];
      PrIntC[i] = uint16_t(w / 10000);
      r = w % 10000;
    }
    PrIntD[k++] = uint16_t(r);
    nd = SignificantDigits(PrIntC, nd);
  }
  Pr(neg ? "%>-%d" : "%>%d", PrIntD[k - 1]);
  while (k-- > 1) Pr("%04d", PrIntD[k - 1]);
  Pr("%<");
}

void InitInt() {
  for (int t = TInt; t <= TIntNeg; t++) {
    InstEvFunc(t, EvInt);
    InstPrFunc(t, PrInteger);
  }
  for (int l = TInt; l <= TIntNeg; l++) {
    for (int r = TInt; r <= TIntNeg; r++) {
      TabSum[l][r] = SumInt;
      TabDiff[l][r] = DiffInt;
      TabProd[l][r] = ProdInt;
      TabMod[l][r] = ModInt;
      TabPow[l][r] = PowInt;
      TabEq[l][r] = EqInt;
      TabLt[l][r] = LtInt;
    }
  }
  InstIntFunc("IsInt", FunIsInt);
  InstIntFunc("QuoInt", FunQuo);
  InstIntFunc("RemInt", FunRem);
  InstIntFunc("GcdInt", FunGcdInt);
}
