// Unknowns: placeholders for numbers that are not known.  A TUnknown bag
// holds one signed 32-bit number (>= 1); two unknowns are equal exactly when
// their numbers are.
#pragma once

#include "kernel/korvel.h"

// The highest number handed out or asked for so far; it only grows.
extern int32_t LargestUnknown;

Handle NewUnknown();
Handle EvUnknown(Handle h);
Handle SumUnknown(Handle a, Handle b);
Handle DiffUnknown(Handle a, Handle b);
Handle ProdUnknown(Handle a, Handle b);
Handle QuoUnknown(Handle a, Handle b);
Handle PowUnknown(Handle a, Handle e);
Handle EqUnknown(Handle a, Handle b);
Handle LtUnknown(Handle a, Handle b);
void PrUnknown(Handle h);
void InitUnknown();
