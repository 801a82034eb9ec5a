// Agword arithmetic, the printers, profiling and the module's start-up.
//
// Two forms of each operation: the raw routines (AgProd, AgPow, AgSolution,
// ...) take agwords of one group, which the caller has made sure of, and
// abandon the operation by AgFail; the table cells (ProdAg, PowAgI, ...) check
// the groups and run the raw routine inside AgRun.  Code of other modules
// calls the raw routines inside its own AgRun.
#pragma once

#include <cstdint>

#include "aggroups/agcollec.h"

// ---- raw routines: u and v of one group ----------------------------------------

Handle AgProd(Handle u, Handle v);
Handle AgPow(Handle u, int64_t n);       // the exact power, also for large e * n
Handle AgSolution(Handle u, Handle v);   // x with u * x = v
Handle AgSolution2(Handle v, Handle w, Handle u);  // x with v * w * x = u * v
Handle AgQuo(Handle u, Handle v);        // u * v^-1
Handle AgLeftQuo(Handle u, Handle v);    // u^-1 * v
Handle AgConj(Handle u, Handle v);       // v^-1 * u * v
Handle AgComm(Handle u, Handle v);       // u^-1 * v^-1 * u * v

// ---- the table cells -------------------------------------------------------------

Handle EqAg(Handle u, Handle v);
Handle LtAg(Handle u, Handle v);
Handle ProdAg(Handle u, Handle v);
Handle QuoAg(Handle u, Handle v);
Handle ModAg(Handle u, Handle v);
Handle PowAgI(Handle u, Handle n);
Handle PowAgAg(Handle u, Handle v);
Handle CommAg(Handle u, Handle v);

// ---- agword profiling ---------------------------------------------------------------

// Profiling is on while RepTimes > 0: the eight cells hold timing wrappers
// that run each operation RepTimes times.
extern int RepTimes;
enum AgProfOp : int { PrfEqAg, PrfLtAg, PrfProdAg, PrfQuoAg, PrfModAg, PrfPowAgI, PrfPowAgAg,
                      PrfCommAg, PrfSumAg, PrfDiffAg, NrPrfOps };
extern int TimeAg[NrPrfOps], CallsAg[NrPrfOps];

Handle FunAgFpGroup(Handle call);
Handle FunAgProfile(Handle call);
Handle FunCollectorProfile(Handle call);

void InitAg();
