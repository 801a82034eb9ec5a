// The evaluator's dispatch tables, registration routines and singletons, the
// kernel's operator, variable and boolean evaluators, and Print and Copy.
#pragma once

#include "kernel/korvel.h"

using EvFunc = Handle (*)(Handle);
using PrFunc = void (*)(Handle);
using BinFunc = Handle (*)(Handle, Handle);
using IntFunc = Handle (*)(Handle call);  // handler of an internal function

extern EvFunc EvTab[NrTypes];
extern PrFunc PrTab[NrTypes];
extern BinFunc TabSum[NrOpTypes][NrOpTypes], TabDiff[NrOpTypes][NrOpTypes],
    TabProd[NrOpTypes][NrOpTypes], TabQuo[NrOpTypes][NrOpTypes], TabMod[NrOpTypes][NrOpTypes],
    TabPow[NrOpTypes][NrOpTypes], TabComm[NrOpTypes][NrOpTypes], TabEq[NrOpTypes][NrOpTypes],
    TabLt[NrOpTypes][NrOpTypes];

extern Handle HdVoid, HdTrue, HdFalse;
extern Handle HdTildePr;  // the variable "~~": the outermost object of the current Print
extern Handle HdTilde;    // the variable "~": the outermost literal under construction

// Evaluating a handle: an immediate is its own value, any other bag goes
// through EvTab by its type.  A variable that has a value, the most common
// operand of all, is read here without the call of its evaluator.
inline Handle EVAL(Handle h) {
  if (h & 1) return h;
  HandleRecord *r = HR(h);
  if (r->type == TVar) {
    Handle v = *reinterpret_cast<Handle *>(WsBase + r->data);
    if (v != 0) return v;
  }
  return EvTab[r->type](h);
}

// Default entries.
Handle CantEval(Handle h);
void CantPrint(Handle h);
Handle CantSum(Handle l, Handle r);
Handle CantDiff(Handle l, Handle r);
Handle CantProd(Handle l, Handle r);
Handle CantQuo(Handle l, Handle r);
Handle CantMod(Handle l, Handle r);
Handle CantPow(Handle l, Handle r);
Handle CantComm(Handle l, Handle r);
Handle IsFalse(Handle l, Handle r);
Handle IsTrue(Handle l, Handle r);

// Two-operand dispatch.  Only codes 0..27 index the tables; a value of a
// higher code (a polycyclic presentation, say) gets the table's default.
#define ZEM_BINOP(NAME, TABLE, DEFAULT)                              \
  inline Handle NAME(Handle l, Handle r) {                           \
    int tl = BagType(l), tr = BagType(r);                            \
    if (tl < NrOpTypes && tr < NrOpTypes) return TABLE[tl][tr](l, r); \
    return DEFAULT;                                                  \
  }
ZEM_BINOP(SUM, TabSum, CantSum(l, r))
ZEM_BINOP(DIFF, TabDiff, CantDiff(l, r))
ZEM_BINOP(PROD, TabProd, CantProd(l, r))
ZEM_BINOP(QUO, TabQuo, CantQuo(l, r))
ZEM_BINOP(MOD, TabMod, CantMod(l, r))
ZEM_BINOP(POW, TabPow, CantPow(l, r))
ZEM_BINOP(COMM, TabComm, CantComm(l, r))
ZEM_BINOP(EQ, TabEq, HdFalse)
ZEM_BINOP(LT, TabLt, (tl < tr ? HdTrue : HdFalse))
#undef ZEM_BINOP

// Registration.
void InstEvFunc(int type, EvFunc f);
void InstPrFunc(int type, PrFunc f);
void InstBinOp(BinFunc table[NrOpTypes][NrOpTypes], int leftType, int rightType, BinFunc f);
void InstVar(const char *name, Handle value);
void InstIntFunc(const char *name, IntFunc handler);
void InitEval();
// Runs the start-up function of every module in the fixed order (kernel/modules.cc).
void RunModuleInits();

// A TFuncInt bag holds a 32-bit index into this table.
IntFunc HandlerOf(Handle funcint);

// Argument access for internal-function handlers: the call bag has the
// function expression in word 0 and the argument expressions behind it.
inline int NrArgs(Handle call) { return int(BagSize(call) / 4) - 1; }
inline Handle ArgExpr(Handle call, int i) { return PtrBag(call)[i]; }
inline Handle EvalArg(Handle call, int i) { return EVAL(PtrBag(call)[i]); }

// ---- printing and copying of values ----------------------------------------
void Print(Handle h);
Handle Copy(Handle h);
// Printing precedence of the enclosing operator (0 outside expressions).
extern int prPrec;
// After an error has unwound: clear the visit marks of the objects that were
// being printed and unbind "~~".
void ResetPrintState();

// Prints a variable or record-component name so that the scanner reads it
// back: a backslash before a keyword and before every character other than a
// letter, a digit or '_'.
void PrName(const char *name);

// Small helpers used by many modules.
inline bool IsBool(Handle h) { return h == HdTrue || h == HdFalse; }
inline Handle BoolHd(bool b) { return b ? HdTrue : HdFalse; }
