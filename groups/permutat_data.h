// What the files of the permutation module share: typed access to the
// entries of a permutation bag and to the scratch bag HdPerm.
//
// Entry type T is uint16_t for TPerm16 and uint32_t for TPerm32.  A pointer
// to the entries is stale after anything that may allocate; every function
// takes its pointers after its last allocation, or again after each one.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "groups/permutat.h"
#include "kernel/korvel.h"

template <class T>
inline constexpr int PermType = sizeof(T) == 2 ? TPerm16 : TPerm32;

template <class T>
inline T *PermEntries(Handle p) {
  return reinterpret_cast<T *>(BagData(p));
}

// The entry type of a two-operand result: 16-bit only when both operands are.
template <class L, class R>
using PermOut = std::conditional_t<sizeof(L) == 2 && sizeof(R) == 2, uint16_t, uint32_t>;

// Grows the scratch bag to at least `bytes` bytes (it never shrinks).
inline void GrowScratch(uint32_t bytes) {
  if (BagSize(HdPerm) < bytes) Resize(HdPerm, bytes);
}

// The scratch bag as an array of words of width T.
template <class T>
inline T *Scratch() {
  return reinterpret_cast<T *>(BagData(HdPerm));
}
// Sets the first n words of the scratch bag, in width T, back to zero.
template <class T>
inline void ClearScratch(uint32_t n) {
  std::memset(BagData(HdPerm), 0, size_t(n) * sizeof(T));
}

// Marks the cycle of p through i (counted from 0) in mark, the scratch bag,
// and answers its length.
template <class T>
inline uint32_t MarkCycle(const T *p, T *mark, uint32_t i) {
  uint32_t len = 1;
  mark[i] = 1;
  for (uint32_t j = p[i]; j != i; j = p[j]) {
    mark[j] = 1;
    len++;
  }
  return len;
}

// A new permutation bag of degree n in width T holding the identity.
template <class T>
inline Handle NewIdentity(uint32_t n) {
  Handle p = NewBag(PermType<T>, n * uint32_t(sizeof(T)));
  T *e = PermEntries<T>(p);
  for (uint32_t i = 0; i < n; i++) e[i] = T(i);
  return p;
}

// Calls f.template operator()<T>() with the entry type of permutation p.
template <class F>
inline auto ByWidth(Handle p, F &&f) {
  if (HR(p)->type == TPerm16) return f.template operator()<uint16_t>();
  return f.template operator()<uint32_t>();
}

// Installed by the printing and built-in part of the module.
void InitPermutatFuncs();
