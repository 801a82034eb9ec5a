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
