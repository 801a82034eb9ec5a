// Integers of any size: immediates for -2^28..2^28-1, otherwise TIntPos and
// TIntNeg bags of 16-bit digits, least significant first, in groups of four.
#pragma once

#include "kernel/korvel.h"

Handle EvInt(Handle h);
Handle SumInt(Handle a, Handle b);
Handle DiffInt(Handle a, Handle b);
Handle ProdInt(Handle a, Handle b);
Handle QuoInt(Handle a, Handle b);
Handle RemInt(Handle a, Handle b);
Handle ModInt(Handle a, Handle b);
Handle PowInt(Handle b, Handle e);
Handle GcdInt(Handle a, Handle b);
Handle EqInt(Handle a, Handle b);
Handle LtInt(Handle a, Handle b);
// Set once integer bags that are not in normal form can reach the user (the
// raw arrays of an ag group record that was handed out): their size need not
// be whole groups and their top groups may be zero.  From then on EqInt and
// LtInt compare every bag by the value of its whole groups, as the printer
// and the arithmetic read it; until then they need not look at the digits.
extern bool IntBagsNotNormal;
void PrInteger(Handle h);
void InitInt();

inline bool IsIntType(int type) { return type == TInt || type == TIntPos || type == TIntNeg; }

// The greatest common divisor of two words by Euclid's algorithm; gcd(x, 0) = x.
inline uint32_t EuclidWords(uint32_t x, uint32_t y) {
  while (y != 0) {
    uint32_t t = x % y;
    x = y;
    y = t;
  }
  return x;
}
