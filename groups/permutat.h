// Permutations of the positive integers, stored by their lists of images:
// TPerm16 with unsigned 16-bit entries (degree at most 65536) and TPerm32
// with unsigned 32-bit entries.  Entry i holds the image of point i+1, less
// one; points above the degree (the number of entries) are fixed, and
// trailing fixed points are kept by all arithmetic.
#pragma once

#include <cstdint>

#include "kernel/korvel.h"

// The module's scratch bag (a TPerm16 bag of at least 2000 bytes): marks or
// the inverse of an operand while one operation runs; all of its words are
// zero between operations.
extern Handle HdPerm;

inline bool IsPermType(int type) { return type == TPerm16 || type == TPerm32; }
inline bool IsPerm(Handle h) { return !IsSmallInt(h) && IsPermType(HR(h)->type); }
// The number of entries of a permutation bag.
inline uint32_t DegPerm(Handle p) { return HR(p)->type == TPerm16 ? BagSize(p) / 2 : BagSize(p) / 4; }

// The image of every entry of a list in plain layout under a permutation, as
// a new plain list of the same length; a hole stays a hole.
Handle OnTuplesPerm(Handle list, Handle perm);
// The set of the images of a set's entries under a permutation: a set when
// every image is a small integer, otherwise a sorted plain list without
// duplicates.
Handle OnSetsPerm(Handle set, Handle perm);

Handle EvMakeperm(Handle literal);
void InitPermutat();
