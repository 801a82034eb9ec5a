// Finite-field vectors and matrices.
//
// TVecFFE (20): data word 0 the handle of the field bag (the only handle word
// of the bag), then one unsigned 16-bit finite-field value per entry (0 zero,
// v the power z^(v-1) of the field's primitive root z, numbers/finfield.h).
// The size is exactly 4 + 2n bytes for n entries: no spare capacity, no
// holes.  A vector with no entries is possible (a sublist at no positions).
//
// TMatFFE (26) is a dispatch kind only: a plain list or set of at least one
// row in which every row is a TVecFFE of one length over the identical field.
// The recogniser packs and re-encodes the rows in place; the outer list keeps
// its type.
//
// The common field of operands over different fields: their characteristic
// p must agree; d is the least common multiple of the degrees of the smallest
// fields holding them (DegreeFFE of an element, DegreeVecFFE of a vector);
// p^d must not pass 65536; the field is the first candidate field (in the
// order the operation names) that contains GF(p^d), else RootFiniteField's.
// A value v of GF(q) is re-encoded in GF(Q) as (Q-1)(v-1)/(q-1) + 1 (0 stays
// 0), exact for every element that lies in both fields.
#pragma once

#include <cstdint>

#include "kernel/korvel.h"
#include "numbers/finfield.h"

// ---- the layout --------------------------------------------------------------

inline Handle FldVecFFE(Handle v) { return PtrBag(v)[0]; }
inline void SetFldVecFFE(Handle v, Handle fld) { PtrBag(v)[0] = fld; }
inline int LenVecFFE(Handle v) { return int((BagSize(v) - 4) / 2); }
// The values: entry i (from 1) is element i - 1.  Stale after any allocation.
inline uint16_t *ValsVecFFE(Handle v) { return reinterpret_cast<uint16_t *>(BagData(v) + 4); }
inline uint32_t ValVecFFE(Handle v, int i) { return ValsVecFFE(v)[i - 1]; }
inline void SetValVecFFE(Handle v, int i, uint32_t x) { ValsVecFFE(v)[i - 1] = uint16_t(x); }
// A new vector of n zero values over the field fld.
Handle NewVecFFE(Handle fld, int n);
// Gives v exactly n entries; new entries are zero.
inline void ResizeVecFFE(Handle v, int n) { Resize(v, 4 + 2 * uint32_t(n)); }

// ---- characteristic, degree and the common field -----------------------------

// The characteristic of the vector's field; of row 1 of a finite-field matrix.
int CharVecFFE(Handle v);
int CharMatFFE(Handle m);
// The degree over GF(p) of the smallest field holding every entry (1 for a
// vector with no nonzero entry); the least common multiple over the rows.
int DegreeVecFFE(Handle v);
int DegreeMatFFE(Handle m);
// The degree of GF(q) over its prime field GF(p).
inline int FullDegreeFF(uint32_t q, uint32_t p) {
  int d = 0;
  for (uint32_t x = q; x > 1; x /= p) d++;
  return d;
}
// The largest degree d with p^d <= 65536.
int MaxDegreeFF(uint32_t p);
// p^d, for d up to MaxDegreeFF(p).
uint32_t PowerFF(uint32_t p, int d);
inline int LcmFF(int a, int b) {
  int x = a, y = b;
  while (y != 0) {
    int t = x % y;
    x = y;
    y = t;
  }
  return a / x * b;
}
// True when GF(q) contains GF(Q), both of one characteristic.
inline bool ContainsFF(uint32_t q, uint32_t Q) { return (q - 1) % (Q - 1) == 0; }

// The recognisers: 1 when h is (or is packed in place into) a finite-field
// vector, respectively a finite-field matrix (its rows packed and re-encoded
// into one field), else 0.  A refusal leaves h unchanged, apart from matrix
// rows already packed.
int IsXTypeVecFFE(Handle h);
int IsXTypeMatFFE(Handle h);

// ---- the scratch elements ------------------------------------------------------

// The left and right unchecked entries of a finite-field vector are written
// into these two element bags: a fetched entry is used before the next fetch
// on the same side and never stored.  The record operations hand a fresh
// element to the functions of the language in their place (FreshFFE).
extern Handle HdVecFFEL, HdVecFFER;
inline bool IsScratchFFE(Handle h) { return h != 0 && (h == HdVecFFEL || h == HdVecFFER); }
inline Handle FreshFFE(Handle h) { return IsScratchFFE(h) ? NewFFE(FldFFE(h), ValFFE(h)) : h; }

// ---- the integers of the prime field --------------------------------------------

// IntVecFFE by extended type: (vector, position or 0) -> an integer, or a
// list of integers for position 0.
extern Handle (*TabIntVecFFE[NrOpTypes])(Handle vec, int pos);

// ---- the arithmetic ---------------------------------------------------------------

Handle SumFFEVecFFE(Handle l, Handle r);
Handle SumVecFFEFFE(Handle l, Handle r);
Handle SumVecFFEVecFFE(Handle l, Handle r);
Handle DiffFFEVecFFE(Handle l, Handle r);
Handle DiffVecFFEFFE(Handle l, Handle r);
Handle DiffVecFFEVecFFE(Handle l, Handle r);
Handle ProdFFEVecFFE(Handle l, Handle r);
Handle ProdVecFFEFFE(Handle l, Handle r);
Handle ProdVecFFEVecFFE(Handle l, Handle r);
Handle SumVectorFFE(Handle l, Handle r);
Handle SumFFEVector(Handle l, Handle r);
Handle DiffVectorFFE(Handle l, Handle r);
Handle DiffFFEVector(Handle l, Handle r);
Handle ProdVectorFFE(Handle l, Handle r);
Handle ProdFFEVector(Handle l, Handle r);
Handle ProdVecFFEMatFFE(Handle v, Handle m);
Handle PowMatFFEInt(Handle m, Handle e);

void InitVecFFE();
// The operation-table cells of the arithmetic (ffvectors/vecffe_arith.cc).
void InstVecFFEArith();
