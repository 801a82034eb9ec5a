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

// The value of h when it needs no evaluator: h itself for an immediate, the
// value of a variable that has one; 0 otherwise.
inline Handle QuickValue(Handle h) {
  if (h & 1) return h;
  HandleRecord *r = HR(h);
  return r->type == TVar ? *reinterpret_cast<Handle *>(WsBase + r->data) : 0;
}

// The sum and difference of two immediates, computed on the tagged words:
// (4x+1) + (4y+1) - 1 = 4(x+y)+1 cannot overflow 32 bits, and is an immediate
// again when its two top bits are equal.
inline bool TaggedFits(uint32_t v) { return int32_t(v ^ (v << 1)) >= 0; }

// EVAL, with a sum or difference of two small integers (each an immediate or
// a variable's value) computed here: the commonest arguments and right-hand
// sides.  Anything else, a result that leaves the small integers included,
// goes to the evaluator, which reads the operands again.
// (Where the small integers are all that matters, as in the arguments of a
// call, Tables is false: other operands go to the evaluator, which keeps the
// caller's code short.)
template <bool Tables = true>
__attribute__((always_inline)) inline Handle EvalArith(Handle h) {
  if (h & 1) return h;
  HandleRecord *r = HR(h);
  const Handle *d = reinterpret_cast<Handle *>(WsBase + r->data);
  int t = r->type;
  if (t == TVar) {
    if (d[0] != 0) return d[0];
  } else if (t == TSum || t == TDiff) {
    Handle a = QuickValue(d[0]), b = QuickValue(d[1]);
    if (a & b & 1) {
      uint32_t v = t == TSum ? a + b - 1 : a - b + 1;
      if (TaggedFits(v)) return v;
    }
    // Operands that needed no evaluator are the values the evaluator would
    // find: the table is called with them at once.
    if (Tables && a != 0 && b != 0) return t == TSum ? SUM(a, b) : DIFF(a, b);
  }
  return EvTab[t](h);
}

// EVAL, with a comparison of two small integers (each an immediate or a
// variable's value) answered here: the commonest conditions.  The outcome of
// the comparison is a bit (1 less, 2 equal, 4 greater); each relation is the
// set of outcomes for which it holds.
inline constexpr uint8_t RelationHolds[] = {2, 5, 1, 6, 3, 4};  // TEq TNe TLt TGe TLe TGt
static_assert(TNe == TEq + 1 && TLt == TEq + 2 && TGe == TEq + 3 && TLe == TEq + 4 && TGt == TEq + 5);

__attribute__((always_inline)) inline Handle EvalCond(Handle h) {
  if (h & 1) return h;
  HandleRecord *r = HR(h);
  unsigned rel = unsigned(r->type) - TEq;
  if (rel <= TGt - TEq) {
    const Handle *d = reinterpret_cast<Handle *>(WsBase + r->data);
    Handle a = QuickValue(d[0]), b = QuickValue(d[1]);
    if (a & b & 1) {
      int32_t x = int32_t(a), y = int32_t(b);
      unsigned outcome = x < y ? 1 : x == y ? 2 : 4;
      return (RelationHolds[rel] & outcome) ? HdTrue : HdFalse;
    }
  }
  return EVAL(h);
}

// The error of an assignment whose right-hand side has no value; answers
// the value the break loop gives back, which is not assigned.
__attribute__((noinline)) Handle AssignedVoid();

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
// An argument's value, kept in the current storage level when it is a bag:
// the handler evaluates the other arguments and may run code of the language
// after it, which could rebind the variable that held it.
inline Handle EvalArg(Handle call, int i) {
  Handle v = EVAL(PtrBag(call)[i]);
  if (!(v & 1) && v != 0) AddToLevel(v);
  return v;
}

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
