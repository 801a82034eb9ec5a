// Digit access shared by the files of the integer module.
//
// A TIntPos or TIntNeg bag holds the magnitude as 16-bit digits, least
// significant first; its size is a multiple of 8, so it is a row of groups of
// four digits.  Bag data is only 4-byte aligned: single digits are read
// through 16-bit accesses, whole groups through memcpy as one 64-bit number
// (digit 0 lowest), never through a 64-bit pointer.
#pragma once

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

// Remainder of the digits d[0..nd-1] modulo m (1 <= m <= 65536), running
// from the top digit with a 32-bit window.
inline u32 ModDigits(const u16 *d, uint32_t nd, u32 m) {
  u32 r = 0;
  for (uint32_t i = nd; i-- > 0;) r = ((r << 16) | d[i]) % m;
  return r;
}

}  // namespace zint

// Handlers of the built-ins QuoInt, RemInt and GcdInt, installed by InitInt.
Handle FunQuo(Handle call);
Handle FunRem(Handle call);
Handle FunGcdInt(Handle call);
