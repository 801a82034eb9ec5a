// Rationals: TRat bags of two handles, the numerator and the denominator.
// The numerator is a nonzero integer and carries the sign, the denominator an
// integer greater than 1, and the two are coprime; a value whose denominator
// would be 1 is the integer itself, never a TRat bag.
#pragma once

#include "kernel/korvel.h"

Handle EvRat(Handle h);
Handle SumRat(Handle a, Handle b);
Handle DiffRat(Handle a, Handle b);
Handle ProdRat(Handle a, Handle b);
Handle QuoRat(Handle a, Handle b);
Handle ModRat(Handle a, Handle m);
Handle PowRat(Handle a, Handle e);
Handle EqRat(Handle a, Handle b);
Handle LtRat(Handle a, Handle b);
void PrRat(Handle h);
void InitRat();

// An integer or a rational (types 1 to 4).
inline bool IsRatType(int type) { return type >= TInt && type <= TRat; }
