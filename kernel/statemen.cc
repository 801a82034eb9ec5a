// Statement sequences, if, for, while and repeat.  Statements answer HdVoid,
// or HdReturn when a return or quit was evaluated inside them.
#include "kernel/statemen.h"

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "system/system.h"

Handle HdStat;
const char *StrStat = "";

// Runs the statements of a statement sequence.  This loop runs every body
// of every call; the time of a call was seen to change by a third with where
// the loop falls in the code, so the function starts a cache line.
__attribute__((aligned(64))) Handle EvStatseq(Handle body) {
  int n = int(BagSize(body) / 4);
  for (int i = 0; i < n; i++)
    if (RunStatement(PtrBag(body)[i])) return HdReturn;
  return HdVoid;
}

// Runs a body: a statement sequence or a single statement.  (The loop is a
// function of its own, so that the callers keep their registers for the
// single statement.)
__attribute__((always_inline)) static inline Handle RunBody(Handle body) {
  if (!IsSmallInt(body) && HR(body)->type == TStatseq) return EvStatseq(body);
  return RunStatement(body) ? HdReturn : HdVoid;
}

// Evaluates a condition, asking again through Error until it is a boolean.
static inline Handle Condition(Handle cond, const char *message) {
  Handle v = EvalCond(cond);
  while (v != HdTrue && v != HdFalse) v = Error(message);
  return v;
}

static inline void PollInterrupt() {
  if (SyIsIntr()) Error("user interrupt");
}


static const char IfText[] = "if: <expr> must evaluate to 'true' or 'false'";

// The pairs of an if from pair i on, and its else body.
__attribute__((noinline)) static Handle EvIfFrom(Handle hd, int i) {
  int n = int(BagSize(hd) / 4);
  for (; i + 1 < n; i += 2) {
    StrStat = i == 0 ? "if " : "elif ";
    Handle cond = PtrBag(hd)[i];
    HdStat = cond;
    if (Condition(cond, IfText) == HdTrue) return RunBody(PtrBag(hd)[i + 1]);
  }
  if (n % 2 == 1) return RunBody(PtrBag(hd)[n - 1]);
  return HdVoid;
}

Handle EvIfAfter(Handle hd, Handle v) {
  if (v == HdTrue) return RunBody(PtrBag(hd)[1]);
  if (v != HdFalse) {
    while (v != HdTrue && v != HdFalse) v = Error(IfText);
    if (v == HdTrue) return RunBody(PtrBag(hd)[1]);
  }
  if (BagSize(hd) == 8) return HdVoid;
  return EvIfFrom(hd, 2);
}

static Handle EvIf(Handle hd) {
  // The first condition here, the rest (elif, else, a condition that is no
  // boolean) in EvIfFrom.
  Handle cond = PtrBag(hd)[0];
  StrStat = "if ";
  HdStat = cond;
  Handle v = EvalCond(cond);
  if (v == HdTrue) return RunBody(PtrBag(hd)[1]);
  if (v == HdFalse && BagSize(hd) == 8) return HdVoid;
  return EvIfAfter(hd, v);
}

static Handle EvWhile(Handle hd) {
  Handle cond = PtrBag(hd)[0];
  StrStat = "while ";
  HdStat = cond;
  Handle v = Condition(cond, "while: <expr> must evalate to 'true' or 'false'");
  PollInterrupt();
  while (v == HdTrue) {
    int32_t level = OpenLevel();
    if (RunBody(PtrBag(hd)[1]) == HdReturn) {
      CloseLevel(level, HdReturn);
      return HdReturn;
    }
    cond = PtrBag(hd)[0];
    StrStat = "while ";
    HdStat = cond;
    v = Condition(cond, "while: <expr> must evaluate to 'true' or 'false'");
    PollInterrupt();
    CloseLevel(level, 0);
  }
  return HdVoid;
}

static Handle EvRepeat(Handle hd) {
  Handle v;
  do {
    int32_t level = OpenLevel();
    if (RunBody(PtrBag(hd)[1]) == HdReturn) {
      CloseLevel(level, HdReturn);
      return HdReturn;
    }
    Handle cond = PtrBag(hd)[0];
    StrStat = "until ";
    HdStat = cond;
    v = Condition(cond, "repeat: <expr> must evaluate to 'true' or 'false'");
    PollInterrupt();
    CloseLevel(level, 0);
  } while (v != HdTrue);
  return HdVoid;
}

// Runs the body once for the loop variable's current value.
__attribute__((always_inline)) static inline bool ForIteration(Handle hd, Handle var) {
  int32_t level = OpenLevel();
  if (RunBody(PtrBag(hd)[2]) == HdReturn) {
    CloseLevel(level, HdReturn);
    return false;
  }
  StrStat = "for ";
  HdStat = var;
  PollInterrupt();
  CloseLevel(level, 0);
  return true;
}

static Handle EvFor(Handle hd) {
  Handle var = PtrBag(hd)[0];
  Handle listExpr = PtrBag(hd)[1];
  StrStat = "for <var>  in ";
  HdStat = listExpr;

  // A literal range of two bounds runs without making the range.
  if (!IsSmallInt(listExpr) && BagType(listExpr) == TMakeRange && BagSize(listExpr) == 8) {
    Handle low = EVAL(PtrBag(listExpr)[0]);
    while (!IsSmallInt(low)) low = Error("Range: <low> must be an integer");
    Handle high = EVAL(PtrBag(listExpr)[1]);
    while (!IsSmallInt(high)) high = Error("Range: <high> must be an integer");
    int32_t hi = HdToInt(high);
    for (int64_t v = HdToInt(low); v <= hi; v++) {
      PtrBag(var)[0] = IntToHd(int32_t(v));
      if (!ForIteration(hd, var)) return HdReturn;
    }
    return HdVoid;
  }

  Handle list = EVAL(listExpr);
  while (!IS_LIST(list)) list = Error("for: <list> must evaluate to a list");
  EnterKernel();
  ExitKernel(list);
  for (int i = 1; i <= LEN_LIST(list); i++) {
    Handle elm = ELMF_LIST(list, i);
    if (elm == 0) continue;
    PtrBag(var)[0] = elm;
    if (!ForIteration(hd, var)) return HdReturn;
  }
  return HdVoid;
}

// ---- printers -----------------------------------------------------------------

static void PrStatseq(Handle hd) {
  int n = int(BagSize(hd) / 4);
  for (int i = 0; i < n; i++) {
    Print(PtrBag(hd)[i]);
    if (i + 1 < n) Pr(";\n");
  }
}

static void PrIf(Handle hd) {
  int n = int(BagSize(hd) / 4);
  for (int i = 0; i + 1 < n; i += 2) {
    Pr(i == 0 ? "if%4> " : "elif%4> ");
    Print(PtrBag(hd)[i]);
    Pr("%2<  then%2>\n");
    Print(PtrBag(hd)[i + 1]);
    Pr(";%4<\n");
  }
  if (n % 2 == 1) {
    Pr("else%4>\n");
    Print(PtrBag(hd)[n - 1]);
    Pr(";%4<\n");
  }
  Pr("fi");
}

static void PrFor(Handle hd) {
  Pr("for%4> ");
  Print(PtrBag(hd)[0]);
  Pr("%2<  in%2> ");
  Print(PtrBag(hd)[1]);
  Pr("%2<  do%2>\n");
  Print(PtrBag(hd)[2]);
  Pr(";%4<\nod");
}

static void PrWhile(Handle hd) {
  Pr("while%4> ");
  Print(PtrBag(hd)[0]);
  Pr("%2<  do%2>\n");
  Print(PtrBag(hd)[1]);
  Pr(";%4<\nod");
}

static void PrRepeat(Handle hd) {
  Pr("repeat%4>\n");
  Print(PtrBag(hd)[1]);
  Pr(";%4<\nuntil%2> ");
  Print(PtrBag(hd)[0]);
  Pr("%2<");
}

void InitStat() {
  EvTab[TStatseq] = EvStatseq;
  EvTab[TIf] = EvIf;
  EvTab[TFor] = EvFor;
  EvTab[TWhile] = EvWhile;
  EvTab[TRepeat] = EvRepeat;
  PrTab[TStatseq] = PrStatseq;
  PrTab[TIf] = PrIf;
  PrTab[TFor] = PrFor;
  PrTab[TWhile] = PrWhile;
  PrTab[TRepeat] = PrRepeat;
}
