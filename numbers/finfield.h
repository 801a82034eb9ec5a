// Finite fields GF(q), 2 <= q <= 65536, and their elements.
//
// A field element is one unsigned 16-bit value v of its field: 0 is zero and
// v in 1..q-1 is z^(v-1), z the field's primitive root (so 1 is one and 2 is
// z).  The exponent of a nonzero value is v - 1, taken modulo q - 1.
//
// TFF, the field bag: q 16-bit words without handles.  Word 0 holds q - 1;
// word v (1 <= v <= q-1) holds the successor of v, the value of z^(v-1) + 1,
// which is 0 exactly for the value of -1.  There is one field bag per q, built
// on first use by RootFiniteField and kept alive by HdFields, so two fields
// are the same field exactly when their handles are identical.  The roots of
// the fields of one characteristic are compatible: the root of GF(p^d) raised
// to (p^d-1)/(p^k-1) is the root of GF(p^k) for every k dividing d.
//
// TFFE, an element: the handle of its field bag, then its 16-bit value
// (6 bytes).  Every operation makes a new element bag; elements are never
// changed once made.  An element lies in the field its bag names, which need
// not be the smallest field holding it; it prints and compares as an element
// of that smallest field.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/korvel.h"

// ---- fields and elements ---------------------------------------------------

inline uint16_t *SuccFF(Handle fld) { return reinterpret_cast<uint16_t *>(BagData(fld)); }
inline uint32_t SizeFF(Handle fld) { return uint32_t(SuccFF(fld)[0]) + 1; }

inline Handle FldFFE(Handle ffe) { return PtrBag(ffe)[0]; }
inline uint32_t ValFFE(Handle ffe) {
  uint16_t v;
  std::memcpy(&v, BagData(ffe) + 4, 2);
  return v;
}
// A new element of the field fld with the value v.
Handle NewFFE(Handle fld, uint32_t v);

// The characteristic of GF(q): 2 for even q, else its least odd divisor.
uint32_t CharFF(uint32_t q);
// The degree over GF(p) of the smallest subfield of GF(q) that holds the value
// v: the least k with p^k - 1 dividing q - 1 and (q-1)/(p^k-1) dividing v - 1;
// 1 for zero.
int DegreeFFV(uint32_t q, uint32_t p, uint32_t v);
// True when GF(p^u) has more than 65536 elements.  The test is a ladder over
// p and u, so p^u is never formed for a degree that is too large.
bool TooLargeFF(uint32_t p, int u);
// True when GF(qs) is a subfield of GF(q) (sizes of one characteristic or not).
inline bool IsSubfieldFF(uint32_t qs, uint32_t q) { return q % qs == 0 && q % (qs - 1) <= 1; }
// Re-encodes the value v of GF(q) in GF(Q), either field holding the other
// and the element lying in both.  The product reaches 2^32 - 1, so 64 bits.
inline uint32_t LiftFFV(uint32_t v, uint32_t q, uint32_t Q) {
  return v == 0 ? 0 : uint32_t(uint64_t(v - 1) * (Q - 1) / (q - 1) + 1);
}

// ---- value arithmetic within one field (q1 = q - 1) ----------------------

inline uint32_t ProdFFV(uint32_t a, uint32_t b, uint32_t q1) {
  if (a == 0 || b == 0) return 0;
  uint32_t c = a + b - 1;
  return c > q1 ? c - q1 : c;
}
// a / b for a nonzero b.
inline uint32_t QuoFFV(uint32_t a, uint32_t b, uint32_t q1) {
  if (a == 0) return 0;
  return a >= b ? a - b + 1 : a + q1 - b + 1;
}
inline uint32_t NegFFV(uint32_t v, uint32_t q1) {
  if (v == 0 || (q1 & 1) != 0) return v;  // characteristic 2: -v = v
  uint32_t h = q1 / 2;
  return v <= h ? v + h : v - h;
}
// The Zech sum with the successor table s of the field.
inline uint32_t SumFFV(uint32_t a, uint32_t b, const uint16_t *s) {
  if (a == 0) return b;
  if (b == 0) return a;
  if (a < b) {
    uint32_t t = a;
    a = b;
    b = t;
  }
  uint32_t c = s[a - b + 1];
  return c == 0 ? 0 : ProdFFV(b, c, s[0]);
}

// ---- the interface of the fields ---------------------------------------------

// The root element of GF(q), building the field on first use; 0 when q < 2,
// q > 65536 or q is not a prime power.  The root has the value 2 (z), and 1 in
// GF(2), whose root is one.  A second call returns the identical element.
Handle RootFiniteField(int64_t q);
// The field bag of the smallest field holding both elements; 0 for different
// characteristics, the marker 1 (no handle) when it would have more than 65536
// elements.
Handle CommonFF(Handle a, Handle b);
// Characteristic of an element's field, and the degree of the smallest field
// holding the element (1 for zero).
int CharFFE(Handle ffe);
int DegreeFFE(Handle ffe);
// Prints the value v of the field fld as an element of its smallest field:
// 0*Z(p), Z(p)^k, Z(p^d) and Z(p^d)^k.
void PrFF(Handle fld, uint32_t v);
// For 2 <= q <= 65536 a prime power: the plain list of length q whose entry
// v+1 is the integer k in 0..p-1 with v = k * one, unbound where v lies
// outside the prime field.  Tables are built once and cached.
Handle ConvTabIntFFE(int q);
// The value of n * one in the field fld.
uint32_t IntFFV(int32_t n, Handle fld);

extern Handle HdFields;   // the root elements of all fields built, in order
extern Handle HdIntFFEs;  // the tables of ConvTabIntFFE

// ---- elements in the evaluator's tables --------------------------------------
Handle EvFFE(Handle h);
Handle SumFFE(Handle a, Handle b);
Handle DiffFFE(Handle a, Handle b);
Handle ProdFFE(Handle a, Handle b);
Handle QuoFFE(Handle a, Handle b);
Handle PowFFE(Handle a, Handle e);
Handle EqFFE(Handle a, Handle b);
Handle LtFFE(Handle a, Handle b);
void PrFFE(Handle h);
void InitFF();
