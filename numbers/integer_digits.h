// Digit access shared by the files of the integer module.
//
// A TIntPos or TIntNeg bag holds the magnitude as 16-bit digits, least
// significant first; its size is a multiple of 8, so it is a row of groups of
// four digits.  Bag data is only 4-byte aligned: single digits are read
// through 16-bit accesses, whole groups through memcpy as one 64-bit number
// (digit 0 lowest), never through a 64-bit pointer.
#pragma once

#include <gmp.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel/korvel.h"

namespace zint {

using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using u128 = unsigned __int128;

inline u16 *Digits(Handle h) { return reinterpret_cast<u16 *>(BagData(h)); }
inline uint32_t NrGroups(Handle h) { return BagSize(h) / 8; }

// A group of four digits as one number, read from and written to any address
// that holds 16-bit digits.
inline u64 LoadGroup(const void *p) {
  u64 g;
  std::memcpy(&g, p, 8);
  if constexpr (std::endian::native == std::endian::big)
    g = (g >> 48) | ((g >> 16) & 0xFFFF0000ull) | ((g << 16) & 0xFFFF00000000ull) | (g << 48);
  return g;
}
inline void StoreGroup(void *p, u64 g) {
  if constexpr (std::endian::native == std::endian::big)
    g = (g >> 48) | ((g >> 16) & 0xFFFF0000ull) | ((g << 16) & 0xFFFF00000000ull) | (g << 48);
  std::memcpy(p, &g, 8);
}
inline u64 Group(const u16 *d, uint32_t i) { return LoadGroup(d + 4 * size_t(i)); }
inline void SetGroup(u16 *d, uint32_t i, u64 g) { StoreGroup(d + 4 * size_t(i), g); }

// The magnitude of an integer operand as a row of groups.  An immediate is
// spread into the view's own group, so the view of an immediate survives any
// allocation; the view of a bag must be taken again after one.  A view
// points into itself: it is never copied.
struct Mag {
  u16 own[4];
  const u16 *d;
  uint32_t groups;
  bool neg;
};

inline void View(Mag &m, Handle h) {
  if (h & 1) {
    int32_t v = HdToInt(h);
    u64 a = v < 0 ? u64(-int64_t(v)) : u64(v);
    StoreGroup(m.own, a);
    m.d = m.own;
    m.groups = 1;
    m.neg = v < 0;
  } else {
    m.d = Digits(h);
    m.groups = NrGroups(h);
    m.neg = HR(h)->type == TIntNeg;
  }
}

inline bool IsNegInt(Handle h) { return (h & 1) ? int32_t(h) < 0 : HR(h)->type == TIntNeg; }

// The positive bag 2^28, the one bag whose negation is immediate.
inline bool IsBag2To28(Handle h) {
  return !(h & 1) && HR(h)->type == TIntPos && BagSize(h) == 8 &&
         Group(Digits(h), 0) == (u64(1) << 28);
}

// Number of digits up to and including the top nonzero one (0 for zero).
inline uint32_t SignificantDigits(const u16 *d, uint32_t nrDigits) {
  while (nrDigits > 0 && d[nrDigits - 1] == 0) nrDigits--;
  return nrDigits;
}

// The integer of sign neg and magnitude mag: an immediate when it fits, else
// a bag of one group.
Handle IntFromMag64(u64 mag, bool neg);
// Normalises a fresh result bag: an immediate when the value fits, else the
// bag shrunk to the fewest whole groups.
Handle NormInt(Handle h);
// A fresh bag of the given sign holding the magnitude of h.
Handle CopyMag(Handle h, bool neg);

// An operand in normal form.  Every integer bag is, except the raw arrays of
// an ag group record, which are integer bags that AgGroupRecord hands to the
// user: their size need not be whole groups and their top digits may be
// zero.  Such a bag counts as the integer of its whole groups.
Handle CanonIntSlow(Handle h);
inline Handle CanonInt(Handle h) {
  if (h & 1) return h;
  uint32_t size = BagSize(h);
  if (size % 8 == 0 && size > 8 && Group(Digits(h), size / 8 - 1) != 0) return h;
  if (size == 8) {
    u64 m = Group(Digits(h), 0);
    if (HR(h)->type == TIntPos ? m >= (u64(1) << 28) : m > (u64(1) << 28)) return h;
  }
  return CanonIntSlow(h);
}

// Remainder of the digits d[0..nd-1] modulo m (1 <= m <= 65536), running
// from the top digit with a 32-bit window.
inline u32 ModDigits(const u16 *d, uint32_t nd, u32 m) {
  u32 r = 0;
  for (uint32_t i = nd; i-- > 0;) r = ((r << 16) | d[i]) % m;
  return r;
}

// ---- large operands through GMP's mpn functions -----------------------------
//
// A group is one 64-bit limb.  Bag data is only 4-byte aligned and moves at
// every allocation, so GMP never sees it: operands are copied into aligned
// scratch limbs outside the workspace, GMP works there, and the result is
// copied into a bag made afterwards.  No bag data address is held across an
// allocation, and GMP allocates nothing inside the workspace.
using Limb = mp_limb_t;
static_assert(GMP_NUMB_BITS == 64 && sizeof(Limb) == 8, "a group of four digits must be one limb");

// Sizes in groups from which GMP does the work; below them the digit loops of
// the module are faster.  The unit tests move them to run both ways on the
// same operands.
struct Crossovers {
  uint32_t mul;       // the smaller factor of a product of two bags
  uint32_t sqr;       // a square
  uint32_t div;       // the divisor of a long division
  uint32_t shortDiv;  // the dividend of a division by a divisor of one digit
  uint32_t gcd;       // the smaller operand of a gcd of two bags
  uint32_t print;     // the integer printed
  uint32_t pow;       // the result of a power
};
extern Crossovers IntCrossover;

// Scratch limbs of slot k (0 to 3) for at least n limbs; the slot keeps its
// buffer, so its contents are valid until the next call for the same slot.
Limb *Scratch(int slot, size_t n);

inline void ToLimbs(Limb *dst, const u16 *src, size_t groups) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(dst, src, 8 * groups);
  else
    for (size_t i = 0; i < groups; i++) dst[i] = LoadGroup(src + 4 * i);
}
inline void FromLimbs(u16 *dst, const Limb *src, size_t groups) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(dst, src, 8 * groups);
  else
    for (size_t i = 0; i < groups; i++) StoreGroup(dst + 4 * i, src[i]);
}

// The magnitude of an integer as limbs in scratch slot k: answers the number
// of significant limbs (0 for zero).
size_t LimbsOf(Handle h, int slot, Limb *&p);

// A fresh bag of the given integer type and number of groups.  A size that no
// bag can have goes to the storage manager as the largest request, which
// reports that it has no space.
Handle NewIntBag(int type, uint64_t groups);

// The integer of sign neg whose magnitude is the n limbs at p: immediate when
// it fits, else a fresh normalised bag.
Handle IntFromLimbs(const Limb *p, size_t n, bool neg);

}  // namespace zint

// Handlers of the built-ins QuoInt, RemInt and GcdInt, installed by InitInt.
Handle FunQuo(Handle call);
Handle FunRem(Handle call);
Handle FunGcdInt(Handle call);
