// Cyclotomic numbers: elements of the fields Q(E(n)), E(n) = e^(2 pi i/n),
// held in Zumbroich's basis of the smallest such field.
//
// A TCyc bag of k terms has 6(k+1) bytes: k+1 handles (the order n as an
// immediate, then the nonzero integer or rational coefficients c_1..c_k),
// then k+1 unsigned 16-bit words (word 0 is 0, then the exponents
// e_1 < ... < e_k, basis exponents for n).  The value is the sum of the
// c_i E(n)^e_i.  n >= 3 is the conductor, never 2 mod 4, at most 65536; a
// value in Q is always an integer or a rational, never a TCyc bag.
#pragma once

#include <cstdint>

#include "kernel/korvel.h"

constexpr int MaxCycOrder = 65536;  // exponents are 16-bit

inline int CycOrder(Handle c) { return HdToInt(PtrBag(c)[0]); }
inline int CycTerms(Handle c) { return int(BagSize(c) / 6) - 1; }
// Coefficients 1..k (slot 0 holds the order).
inline Handle *CycCoefs(Handle c) { return PtrBag(c); }
// Exponents 1..k (word 0 pairs with the order).
inline uint16_t *CycExps(Handle c) {
  return reinterpret_cast<uint16_t *>(BagData(c) + 4 * (BagSize(c) / 6));
}

// The working vector: a TList bag used as a raw array of handles with no
// length slot; entry e is the coefficient of E(n)^e.  Every entry is the
// immediate 0 between operations, and it is at least as long as the largest
// order of any cyclotomic built so far.
extern Handle HdResult;
// The last result of E(n) for n >= 3 (in slot 0 of a one-slot TList bag),
// and that n (0 before the first).
extern Handle CycLastE;
extern int CycLastN;

// Makes the working vector at least n entries long; a growth sets all of
// its entries to 0.
void GrowResult(int n);
// Rewrites entries 0..n-1 of the working vector into the basis for n.
void ConvertToBase(Handle vector, int n);
// Reads entries 0..n-1 (in the basis for n), clears them, and returns the
// value in its smallest field: a rational or a new TCyc.  No odd prime that
// divides known is tried for removal.
Handle Cyclotomic(Handle vector, int n, int known);

Handle EvCyc(Handle h);
Handle SumCyc(Handle a, Handle b);
Handle DiffCyc(Handle a, Handle b);
Handle ProdCyc(Handle a, Handle b);
Handle ProdCycI(Handle a, Handle b);
Handle QuoCyc(Handle a, Handle b);
Handle PowCyc(Handle a, Handle e);
Handle EqCyc(Handle a, Handle b);
Handle LtCyc(Handle a, Handle b);
void PrCyc(Handle h);
void InitCyc();
