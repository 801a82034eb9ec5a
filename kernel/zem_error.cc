// Error, the break loop, the unwinding to the main loop, and the built-ins
// Error and Backtrace.
#include <vector>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "kernel/statemen.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/record.h"
#include "lists/string.h"
#include "system/system.h"

// The call nodes of the operations records; InitRec makes them.
Handle HdCallSum, HdCallDiff, HdCallProd, HdCallQuo, HdCallMod, HdCallPow, HdCallComm, HdCallEq,
    HdCallLt, HdCallIn, HdCallPrint;

// An error is often reported at the depth guard of the native stack.  While
// its message is printed the guard is moved down into the stack's reserve,
// so that printing the statement and the backtrace does not trip it again; an
// error raised while a message is being printed shows only its own message.
// A break loop entered at the guard gets a reserve of its own in the same way,
// so that the user can still look at values and leave it.
static bool PrintingMessage = false;
static bool BreakReserveInUse = false;
constexpr size_t MessageStackReserve = size_t(512) << 10;
constexpr size_t BreakLoopStackReserve = size_t(1) << 20;
static char *OriginalGuard = nullptr;
static int GuardLowered = 0;

static void LowerGuard(size_t n) {
  if (SyStackLimit == nullptr) return;
  if (GuardLowered++ == 0) OriginalGuard = SyStackLimit;
  SyStackLimit = SyStackOffset(SyStackLimit, -intptr_t(n));
}

static void RaiseGuard(size_t n) {
  if (SyStackLimit == nullptr) return;
  SyStackLimit = SyStackOffset(SyStackLimit, intptr_t(n));
  if (--GuardLowered == 0) SyStackLimit = OriginalGuard;
}

static void RestoreGuard() {
  if (GuardLowered != 0) SyStackLimit = OriginalGuard;
  GuardLowered = 0;
  PrintingMessage = false;
  BreakReserveInUse = false;
}

static void ClearScopeStack() {
  for (int i = TopStack; i >= 1; i--) PtrBag(HdStack)[i] = 0;
  TopStack = 0;
}

// Runs the break loop; answers true with the value to return when the user
// left it with a return statement, false when it ended by quit or the end of
// input.
static bool BreakLoop(Handle &value) {
  // Statements typed here may compute with the operands of the operations
  // that the error interrupted; that is no repetition of those operations.
  NestBarrierScope nestBarrier;
  // A break loop inside a break loop fills the scope stack anew; the outer
  // loop gets its own entries back when the inner one returns.
  std::vector<Handle> outer(PtrBag(HdStack) + 1, PtrBag(HdStack) + 1 + TopStack);
  auto restoreOuter = [&]() {
    ClearScopeStack();
    TopStack = int(outer.size());
    for (int i = 1; i <= TopStack; i++) PtrBag(HdStack)[i] = outer[i - 1];
  };
  bool reserve = !BreakReserveInUse && SyStackLow();
  if (reserve) {
    BreakReserveInUse = true;
    LowerGuard(BreakLoopStackReserve);
  }
  auto releaseReserve = [&]() {
    if (reserve) {
      BreakReserveInUse = false;
      RaiseGuard(BreakLoopStackReserve);
    }
  };
  // A statement typed here may run statements of its own, which leave
  // HdStat on a bag of this loop's storage level.  The suspended statement
  // is the one every later message names, here and after the return.
  Handle suspendedStat = HdStat;
  const char *suspendedStr = StrStat;
  auto restoreStat = [&]() {
    HdStat = suspendedStat;
    StrStat = suspendedStr;
  };
  int depth = 0;
  for (Handle f = HdExec; f != 0 && depth < MaxScopes; f = PtrBag(f)[4]) depth++;
  TopStack = depth;
  int slot = depth;
  for (Handle f = HdExec; f != 0 && slot >= 1; f = PtrBag(f)[4]) PtrBag(HdStack)[slot--] = PtrBag(f)[2];

  while (Symbol != S_EOF) {
    Prompt = "brk> ";
    EnterKernel();
    NrError = 0;
    Handle hd = ReadIt();
    if (hd != 0) {
      SyIsIntr();
      Handle res = EvalStatement(hd);
      restoreStat();
      if (res == HdReturn) {
        if (PtrBag(HdReturn)[0] != HdReturn) {
          restoreOuter();
          releaseReserve();
          // The level keeps the returned value itself: the next return
          // overwrites HdReturn while the interrupted operation still
          // computes with the value.
          value = PtrBag(HdReturn)[0];
          ExitKernel(IsSmallInt(value) ? 0 : value);
          return true;
        }
        res = HdVoid;
        Symbol = S_EOF;
      }
      if (res != 0 && BagType(res) != TVoid) {
        PtrBag(HdLast)[0] = res;
        if (*In != ';') {
          Print(res);
          Pr("\n");
        }
      }
    }
    ExitKernel(0);
  }
  restoreOuter();
  releaseReserve();
  return false;
}

[[noreturn]] static void Unwind() {
  ExitKernel(2);
  ChangeEnv(0);
  while (CloseOutput()) {
  }
  while (CloseInput()) {
  }
  ClearScopeStack();
  RestoreGuard();
  // The loop that goes on reads the next statement, also when a quit in the
  // break loop left the end-of-input token behind in a test file.
  Symbol = 0;
  ResetReader();
  ResetOutputs();
  ResetPrintState();
  HdStat = 0;
  throw ErrorUnwind{};
}


Handle ErrorFmt(const char *format, PrArg a, PrArg b) {
  bool isFunError = SyStrcmp(format, "FunError") == 0;
  // In test mode "*errout*" and "*errin*" are opened without being pushed.
  bool pushedOutput = OpenOutput("*errout*") && TestInput == -1;

  bool nested = PrintingMessage;
  if (!nested) {
    PrintingMessage = true;
    LowerGuard(MessageStackReserve);
  }
  // The message is printed before anything may allocate, so its arguments
  // may point into bags.
  Pr("Error, ");
  if (isFunError) {
    Handle call = Handle(a);
    int n = int(BagSize(call) / 4) - 1;
    for (int i = 1; i <= n; i++) PrintObj(EVAL(PtrBag(call)[i]));
  } else {
    PrFmt(format, a, b);
  }
  if (HdExec != 0 && !nested) {
    if (!isFunError && HdStat != 0) {
      Pr(" at\n%s", StrStat);
      Print(HdStat);
      Pr(" ...");
    }
    Pr(" in\n");
    FunBacktrace(0);
  } else {
    Pr("\n");
  }
  if (!nested) {
    PrintingMessage = false;
    RaiseGuard(MessageStackReserve);
  }

  Handle tilde = PtrBag(HdTilde)[0];
  PtrBag(HdTilde)[0] = 0;

  if (HdExec != 0 && OpenInput("*errin*")) {
    bool pushedInput = TestInput == -1;
    Handle value = 0;
    bool returned = BreakLoop(value);
    if (returned) {
      PtrBag(HdTilde)[0] = tilde;
      if (pushedInput) CloseInput();
      if (pushedOutput) CloseOutput();
      return value;
    }
    if (pushedInput) CloseInput();
  }
  Unwind();
}

Handle FunError(Handle call) { return Error("FunError", call, 0); }

static const char *OperationText(Handle call) {
  if (call == 0) return nullptr;
  if (call == HdCallSum) return "<rec1> + <rec2> called from\n";
  if (call == HdCallDiff) return "<rec1> - <rec2> called from\n";
  if (call == HdCallProd) return "<rec1> * <rec2> called from\n";
  if (call == HdCallQuo) return "<rec1> / <rec2> called from\n";
  if (call == HdCallMod) return "<rec1> mod <rec2> called from\n";
  if (call == HdCallPow) return "<rec1> ^ <rec2> called from\n";
  if (call == HdCallComm) return "Comm(<rec1>,<rec2>) called from\n";
  if (call == HdCallEq) return "<rec1> = <rec2> called from\n";
  if (call == HdCallLt) return "<rec1> < <rec2> called from\n";
  if (call == HdCallIn) return "<elm> in <rec> called from\n";
  if (call == HdCallPrint) return "Print( <rec> ) called from\n";
  return nullptr;
}

Handle FunBacktrace(Handle call) {
  int level = 5;
  if (call != 0 && NrArgs(call) > 0) {
    if (NrArgs(call) != 1) return Error("usage: Backtrace( <level> )");
    Handle v = EvalArg(call, 1);
    if (!IsSmallInt(v)) return Error("usage: Backtrace( <level> )");
    level = int16_t(HdToInt(v));
  }
  if (HdExec == 0) {
    Pr("main loop\n");
    return HdVoid;
  }
  Handle frame = HdExec;
  while (frame != 0 && level != 0) {
    Handle callbag = PtrBag(frame)[3];
    const char *text = OperationText(callbag);
    if (level > 0) {
      if (text) {
        Pr("%s", text);
      } else {
        Print(callbag);
        Pr(" called from\n");
      }
      level--;
    } else {
      if (text) {
        Pr("%s", text);
      } else {
        Print(PtrBag(callbag)[0]);
        Pr("%>( %>");
        Handle f = PtrBag(frame)[2];
        int n = FuncNrArgs(f), m = FuncNrLocals(f);
        if (n == -1) n = 1;
        if (m < 0) m = ~m;
        for (int i = 1; i <= n; i++) {
          if (i > 1) Pr("%<, %>");
          Print(PtrBag(frame)[4 + n + m + i]);
        }
        Pr(" %2<) called from\n");
      }
      level++;
    }
    frame = PtrBag(frame)[4];
  }
  Pr(frame == 0 ? "main loop\n" : "...\n");
  return HdVoid;
}
