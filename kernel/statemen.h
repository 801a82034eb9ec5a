// Statement sequences, if, for, while and repeat.
#pragma once

#include "kernel/eval.h"
#include "kernel/function.h"

extern Handle HdStat;        // the statement or condition being evaluated
extern const char *StrStat;  // the text Error prints in front of it

// Runs one statement of a body: true when it was, or ran, a return or quit
// (HdReturn holds the value).  An assignment to a variable and a return
// statement are run here, as their evaluators would run them.
__attribute__((always_inline)) inline bool RunStatement(Handle stat) {
  StrStat = "";
  HdStat = stat;
  if (!IsSmallInt(stat)) {
    HandleRecord *r = HR(stat);
    int type = r->type;
    if (type == TVarAss) {
      // The right-hand side may allocate: the statement is read again after it.
      Handle val = EvalArith(*reinterpret_cast<Handle *>(WsBase + r->data + 4));
      if (val == HdVoid) [[unlikely]]
        return AssignedVoid() == HdReturn;
      PtrBag(PtrBag(stat)[0])[0] = val;
      return val == HdReturn;
    }
    if (type == TReturn) {
      // The value expression; HdVoid (return;) and HdReturn (quit) stand for
      // themselves, and no expression is of their types.
      Handle v = *reinterpret_cast<Handle *>(WsBase + r->data);
      if (!IsSmallInt(v)) {
        HandleRecord *e = HR(v);
        int t = e->type;
        if (t == TVar && *reinterpret_cast<Handle *>(WsBase + e->data) != 0)
          v = *reinterpret_cast<Handle *>(WsBase + e->data);
        else if (t != TVoid && t != TReturn)
          v = EvTab[t](v);
      }
      PtrBag(HdReturn)[0] = v;
      return true;
    }
    // A statement that is a variable is rare: its evaluator reads it.
    return EvTab[type](stat) == HdReturn;
  }
  return stat == HdReturn;
}

// Runs a statement sequence: HdReturn after a return or quit, else HdVoid.
Handle EvStatseq(Handle body);
// Finishes an if statement whose first condition had the value v (HdStat and
// StrStat name it): HdReturn after a return or quit, else HdVoid.
Handle EvIfAfter(Handle hd, Handle v);

void InitStat();
