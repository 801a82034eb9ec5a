// Statement sequences, if, for, while and repeat.
#pragma once

#include "kernel/eval.h"
#include "kernel/function.h"

extern Handle HdStat;        // the statement or condition being evaluated
extern const char *StrStat;  // the text Error prints in front of it

// Runs one statement of a body: true when it was, or ran, a return or quit
// (HdReturn holds the value).  A return statement is run here, as its
// evaluator would run it.
__attribute__((always_inline)) inline bool RunStatement(Handle stat) {
  StrStat = "";
  HdStat = stat;
  if (!IsSmallInt(stat)) {
    HandleRecord *r = HR(stat);
    if (r->type == TReturn) {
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
  }
  return EVAL(stat) == HdReturn;
}

// Runs a statement sequence: HdReturn after a return or quit, else HdVoid.
Handle EvStatseq(Handle body);
// Finishes an if statement whose first condition had the value v (HdStat and
// StrStat name it): HdReturn after a return or quit, else HdVoid.
Handle EvIfAfter(Handle hd, Handle v);

void InitStat();
