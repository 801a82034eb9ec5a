// The file, log and test built-ins: Print, PrintTo, AppendTo, READ, ReadTest,
// LogTo, LogInputTo and AUTO.
#include <string>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/string.h"
#include "system/system.h"

bool PrintObj(Handle v) {
  if (v == 0 || v == HdVoid) return false;
  // A value that passes IsString without being a TString bag is not printed raw; it goes on to the
  // type test below.
  if (IsString(v) && BagType(v) == TString) {
    PrintString(v);
    return true;
  }
  int t = BagType(v);
  if (t == TFunction || t == TMakeFunc)
    PrintFunction(v);
  else
    Print(v);
  return true;
}

Handle FunPrint(Handle call) {
  int n = NrArgs(call);
  for (int i = 1; i <= n; i++) {
    Handle v = EvalArg(call, i);
    // When a break loop returns from this Error, its value is dropped and the next argument is
    // printed. With a void second argument of three, the first is already out and the third still
    // follows.
    if (!PrintObj(v)) Error("function must return a value");
  }
  return HdVoid;
}

static Handle PrintToFile(Handle call, bool append) {
  const char *usage = append ? "usage: AppendTo( <file>, <obj>, <obj>... )"
                             : "usage: PrintTo( <file>, <obj>, <obj>... )";
  int n = NrArgs(call);
  if (n == 0) return Error(usage);
  std::string name;
  if (!StringValue(EvalArg(call, 1), name)) return Error(usage);
  if (!(append ? OpenAppend(name.c_str()) : OpenOutput(name.c_str())))
    return Error(append ? "AppendTo: can not open the file for appending"
                        : "PrintTo: can not open the file for writing");
  // The arguments are evaluated with the file already open, so whatever their evaluation prints
  // lands there too. A void argument prints nothing and, unlike in FunPrint, raises no error.
  for (int i = 2; i <= n; i++) PrintObj(EvalArg(call, i));
  if (!(append ? CloseAppend() : CloseOutput()))
    return Error(append ? "AppendTo: can not close output, this should not happen"
                        : "PrintTo: can not close output, this should not happen");
  return HdVoid;
}

Handle FunPrntTo(Handle call) { return PrintToFile(call, false); }
Handle FunAppendTo(Handle call) { return PrintToFile(call, true); }

// Reads and evaluates the statements of the current input at the top level
// up to its end.  A test file's values are also printed, as at the prompt,
// and time counts the milliseconds since the file was opened.
static void ReadFileStatements(const char *returnText, const char *quitText, bool test) {
  int start = SyTime();
  Handle caller = HdExec;
  // Without a current environment ErrorFmt skips its break loop, so an error at the top level of
  // the file unwinds straight to the main or start-up loop.
  ChangeEnv(0);
  while (Symbol != S_EOF) {
    EnterKernel();
    Handle hd = ReadIt();
    if (hd != 0) {
      Handle res = EvalStatement(hd);
      // A quit leaves HdReturn holding itself, a return leaves its value there.
      if (res == HdReturn) Error(PtrBag(HdReturn)[0] != HdReturn ? returnText : quitText);
      if (test) {
        // The start is taken once, before the loop: after statements of 30 and 20 ms, time reads
        // about 30, then 50.
        PtrBag(HdTime)[0] = IntToHd(SyTime() - start);
        if (res != 0 && BagType(res) != TVoid && *In != ';') {
          IsString(res);
          Print(res);
          Pr("\n");
        }
      }
    }
    // The value must be printed before this point, since the level is closed with no result to
    // keep.
    ExitKernel(0);
  }
  ChangeEnv(caller);
}

Handle FunREAD(Handle call) {
  std::string name;
  if (NrArgs(call) != 1 || !StringValue(EvalArg(call, 1), name))
    return Error("usage: READ( <filename> )");
  // A file that cannot be opened answers false instead of an error, so the caller can test for it.
  if (!OpenInput(name.c_str())) return HdFalse;
  ReadFileStatements("READ: 'return' must not be used here", "READ: 'quit' must not be used here", false);
  if (!CloseInput()) return Error("READ: can not close input, this should not happen");
  return HdTrue;
}

Handle FunReadTest(Handle call) {
  std::string name;
  if (NrArgs(call) != 1 || !StringValue(EvalArg(call, 1), name))
    return Error("usage: ReadTest( <filename> )");
  if (!OpenTest(name.c_str())) return Error("ReadTest: file '%s' must exist and be readable\n", name.c_str());
  ReadFileStatements("ReadTest: 'return' must not be used", "ReadTest: 'quit' must not be used", true);
  if (!CloseTest()) return Error("ReadTest: can not close input, this should not happen");
  return HdVoid;
}

// No argument closes the log, one opens it. With more, nothing is evaluated and the log stays as
// it is.
static Handle LogBuiltin(Handle call, bool input) {
  int n = NrArgs(call);
  if (n == 0) {
    if (!(input ? CloseInputLog() : CloseLog()))
      return Error(input ? "LogInputTo: can not close the logfile" : "LogTo: can not close the logfile");
    return HdVoid;
  }
  if (n > 1) return HdVoid;
  std::string name;
  if (!StringValue(EvalArg(call, 1), name))
    return Error(input ? "usage: LogInputTo() or LogTo( <string> )" : "usage: LogTo() or LogTo( <string> )");
  if (!(input ? OpenInputLog(name.c_str()) : OpenLog(name.c_str())))
    return Error(input ? "LogInputTo: cannot log to %s" : "LogTo: can not log to %s", name.c_str());
  return HdVoid;
}

Handle FunLogTo(Handle call) { return LogBuiltin(call, false); }
Handle FunLogInputTo(Handle call) { return LogBuiltin(call, true); }

Handle FunAUTO(Handle call) {
  int n = NrArgs(call);
  if (n < 2) return Error("usage: AUTO( <expr>, <var>, <var>... )");
  // The expression is taken unevaluated, and all the variables share this one bag.
  Handle expr = ArgExpr(call, 1);
  for (int i = 2; i <= n; i++) {
    Handle var = ArgExpr(call, i);
    if (IsSmallInt(var) || (BagType(var) != TVar && BagType(var) != TVarAuto))
      return Error("usage: AUTO( <expr>, <var>, <var>... )");
    // The type has to change along with the slot: RunStatement takes the slot of a TVar as its
    // finished value. A TVarAuto is accepted above, so a second AUTO replaces the expression.
    Retype(var, TVarAuto);
    PtrBag(var)[0] = expr;
  }
  return HdVoid;
}
