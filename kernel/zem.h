// The main module: start-up, the main loop, Error with its break loop and
// backtrace, and the kernel built-ins.
#pragma once

#include "kernel/korvel.h"
#include "kernel/scanner.h"

// Error(format, a, b): reports a run-time error.  Returns only from the break
// loop, with the value the user returned there; otherwise it unwinds to the
// main loop (or the start-up file loop) by throwing ErrorUnwind.
Handle ErrorFmt(const char *format, PrArg a, PrArg b);
template <class A = PrArg, class B = PrArg>
inline Handle Error(const char *format, A a = 0, B b = 0) {
  return ErrorFmt(format, ToPrArg(a), ToPrArg(b));
}

// Thrown by Error once it has unwound the interpreter's state; caught only
// where the main loop and the start-up file loop arm their return points.
struct ErrorUnwind {};
// Thrown when a quit statement inside a function reaches an expression; it
// ends the enclosing read-eval loop as a quit statement at its prompt does.
struct QuitSignal {};

// Evaluates a statement read by one of the read-evaluate loops.  A quit that
// ends a function comes back as the quit signal object, like a quit statement.
Handle EvalStatement(Handle hd);

// Prints one value as the print built-ins do: a list of characters as the
// raw string, a function with its whole body, anything else by Print.
// Answers false (printing nothing) for a void value.
bool PrintObj(Handle v);

// Built-ins of the main module.
Handle FunError(Handle call);
Handle FunBacktrace(Handle call);
Handle FunREAD(Handle call);
Handle FunAUTO(Handle call);
Handle FunPrint(Handle call);
Handle FunPrntTo(Handle call);
Handle FunAppendTo(Handle call);
Handle FunLogTo(Handle call);
Handle FunLogInputTo(Handle call);
Handle FunReadTest(Handle call);
Handle FunIgnore(Handle call);
Handle FunWindowCmd(Handle call);
Handle FunHelp(Handle call);
Handle FunExec(Handle call);
Handle FunRuntime(Handle call);
Handle FunSizeScreen(Handle call);
Handle FunTmpName(Handle call);
Handle FunIsIdentical(Handle call);
Handle FunHANDLE(Handle call);
Handle FunOBJ(Handle call);
Handle FunTYPE(Handle call);
Handle FunSIZE(Handle call);
Handle FunKORVEL(Handle call);
Handle FunNUMBERHANDLES(Handle call);
Handle FunSIZEHANDLES(Handle call);
Handle FunCoefficients(Handle call);

extern Handle HdLast, HdLast2, HdLast3, HdTime;

// The version text bound to VERSRC.
extern const char *const VersionText;

// The start-up up to the start-up files: the system layer with the command
// line, the scanner, the workspace, the tables, every module, the start-up
// variables and the main module's built-ins.
void StartInterpreter(int argc, char **argv);

int ZemMain(int argc, char **argv);
