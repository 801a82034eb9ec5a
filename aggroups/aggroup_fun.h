// The agword built-ins, the operations fallback that lets them work for
// records of the language, and the kernels they share with the polycyclic
// presentations.
//
// The fallback: a built-in whose argument is not an agword looks for a
// record whose component operations is a record holding a function under
// the built-in's record name, and calls that function instead.  Calls go
// through the shared call bags HdCallOop1 and HdCallOop2 (slots 0 between
// uses); a call made while the shared bag is in use takes a fresh bag, and
// the slots are emptied when the call ends, also when an error unwinds it.
#pragma once

#include "aggroups/aggroup.h"

extern Handle HdCallOop1, HdCallOop2;

// Calls a's operations function named rn with a, or Error(message).
Handle EvalOop(Handle a, Handle rn, const char *message);
// The same with a and b, a's operations record tried first, then b's.
Handle EvalOop2(Handle a, Handle b, Handle rn, const char *message);
// Evaluates a copy of call with a's operations function named rn in slot 0:
// the arguments are evaluated again.  Error(message) when there is none.
Handle EvalOopN(Handle a, Handle rn, Handle call, const char *message);

// ---- kernels: agwords (or presentation elements) of the group g -----------------
// Abandon the operation through AgFail; the caller runs them inside AgRun
// after EnsureAgGroup(g) and the checks of its operands.

// Exponents (v's + w's) mod p_i, zeros dropped; profiled as SumAg.
Handle SumAgWord(Handle g, Handle v, Handle w);
// Exponents (v's - w's) mod p_i in 0 .. p_i - 1; profiled as DiffAg.
Handle DifferenceAgWord(Handle g, Handle v, Handle w);
// A new vector of the exponents of the generators s .. e (from 1) of w.
Handle IntExponentsAgWord(Handle w, int s, int e);
// The same as a finite-field vector over the field of the element z.
Handle FFExponentsAgWord(Handle w, int s, int e, Handle z);
// The factor group of g on its first a generators (a <= n): the new group
// record, with the collector of g (the single collector when the central
// weights of a combinatorial group cannot be computed again).
Handle FactorAgGroupRecord(Handle g, int a);

// ---- start-up, called by InitAg at the places of its order ----------------------

void InitAgFallback();     // the two call bags
void InitAgDump();         // DUMP_LONG and the record names of the fallback
void InstAgWordFuncs();    // SumAgWord .. NormalizeIgs
void InstAgGroupFuncs();   // FactorAgWord, FactorAgGroup, AgGroupRecord
