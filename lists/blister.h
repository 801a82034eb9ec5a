// Boolean lists: a list of true and false packed 32 entries to a word.  Data
// word 0 holds the length n as an immediate integer, the only handle word of
// the bag; then exactly ceil(n/32) blocks.  Entry i is bit (i-1) mod 32 of
// block (i-1)/32, a set bit meaning true.  The bits of the last block beyond
// the length are 0, so whole blocks can be compared, counted and combined;
// the bag has no spare capacity.
#pragma once

#include <cstdint>

#include "kernel/korvel.h"

inline int LenBlist(Handle b) { return HdToInt(PtrBag(b)[0]); }
inline void SetLenBlist(Handle b, int n) { PtrBag(b)[0] = IntToHd(n); }
inline int NrBlocks(int n) { return int((uint32_t(n) + 31) / 32); }
// The data size of a boolean list of length n.
inline uint32_t BytesBlist(int n) { return 4 + 4 * uint32_t(NrBlocks(n)); }
inline uint32_t *BlocksBlist(Handle b) { return reinterpret_cast<uint32_t *>(PtrBag(b) + 1); }
inline bool BitBlist(Handle b, int i) { return (BlocksBlist(b)[(i - 1) / 32] >> ((i - 1) % 32)) & 1u; }
inline void SetBitBlist(Handle b, int i) { BlocksBlist(b)[(i - 1) / 32] |= 1u << ((i - 1) % 32); }
inline void ClearBitBlist(Handle b, int i) { BlocksBlist(b)[(i - 1) / 32] &= ~(1u << ((i - 1) % 32)); }

// A new boolean list of length n, all false.
Handle NewBlist(int n);
// 1 if the value is a list of booleans (the empty list included), packing it
// into a boolean list in place; 0, converting nothing, otherwise.
int IsBlist(Handle value);
void InitBlist();
