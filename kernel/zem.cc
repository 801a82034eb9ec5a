// Start-up and the main read-evaluate-print loop.
#include "kernel/zem.h"

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "lists/string.h"
#include "system/system.h"

const char *const VersionText = "1.0 (21-Dec-2026)";

Handle HdLast, HdLast2, HdLast3, HdTime;

Handle EvalStatement(Handle hd) {
  Handle exec = HdExec;
  try {
    return EVAL(hd);
  } catch (QuitSignal &) {
    // The calls that the signal passed through did not switch back: the
    // loop's own environment is made current again.
    ChangeEnv(exec);
    PtrBag(HdReturn)[0] = HdReturn;
    return HdReturn;
  }
}

// The built-ins of the main module, in their order of installation.
static void InstMainFuncs() {
  InstIntFunc("Ignore", FunIgnore);
  InstIntFunc("Error", FunError);
  InstIntFunc("Backtrace", FunBacktrace);
  InstIntFunc("WindowCmd", FunWindowCmd);
  InstIntFunc("READ", FunREAD);
  InstIntFunc("AUTO", FunAUTO);
  InstIntFunc("Print", FunPrint);
  InstIntFunc("PrintTo", FunPrntTo);
  InstIntFunc("AppendTo", FunAppendTo);
  InstIntFunc("LogTo", FunLogTo);
  InstIntFunc("LogInputTo", FunLogInputTo);
  InstIntFunc("ReadTest", FunReadTest);
  InstIntFunc("Help", FunHelp);
  InstIntFunc("Exec", FunExec);
  InstIntFunc("Runtime", FunRuntime);
  InstIntFunc("SizeScreen", FunSizeScreen);
  InstIntFunc("TmpName", FunTmpName);
  InstIntFunc("IsIdentical", FunIsIdentical);
  InstIntFunc("HANDLE", FunHANDLE);
  InstIntFunc("OBJ", FunOBJ);
  InstIntFunc("TYPE", FunTYPE);
  InstIntFunc("SIZE", FunSIZE);
  InstIntFunc("KORVEL", FunKORVEL);
  InstIntFunc("NUMBER_HANDLES", FunNUMBERHANDLES);
  InstIntFunc("SIZE_HANDLES", FunSIZEHANDLES);
  InstIntFunc("CoefficientsInt", FunCoefficients);
}

// Reads the start-up files statement by statement without printing.  An error
// in any of them abandons the rest.
static void ReadStartupFiles() {
  for (int i = 0; i < 16; i++) {
    if (SyInitfiles[i][0] == '\0') continue;
    if (!OpenInput(SyInitfiles[i])) Error("can't read from \"%s\"", SyInitfiles[i]);
    while (Symbol != S_EOF) {
      EnterKernel();
      Handle hd = ReadIt();
      if (hd != 0) {
        Handle res = EvalStatement(hd);
        if (res == HdReturn) {
          if (PtrBag(HdReturn)[0] != HdReturn) Error("Read: 'return' must not be used");
          Error("Read: 'quit' must not be used");
        }
      }
      ExitKernel(0);
    }
    CloseInput();
  }
}

void StartInterpreter(int argc, char **argv) {
  InitSystem(argc, argv);
  InitScanner();
  InitKorvel();
  InitIdents();
  try {
    InitEval();
    HdLast = FindIdent("last");
    HdLast2 = FindIdent("last2");
    HdLast3 = FindIdent("last3");
    HdTime = FindIdent("time");
    InstVar("VERSRC", NewString(VersionText));
    InstVar("VERSYS", NewString(SyFlags));
    InstVar("LIBNAME", NewString(SyLibname));
    InstVar("QUIET", SyQuiet ? HdTrue : HdFalse);
    InstVar("BANNER", SyBanner ? HdTrue : HdFalse);
    InstMainFuncs();
  } catch (ErrorUnwind &) {
    // A registration failed (a name bound twice): there is no way to go on.
    Pr("%c", 3);
    SyExit(1);
  }
}

static void InitZem(int argc, char **argv) {
  StartInterpreter(argc, argv);
  try {
    ReadStartupFiles();
  } catch (ErrorUnwind &) {
    // The remaining start-up files are abandoned.
  }
}

static void MainLoop() {
  while (Symbol != S_EOF) {
    Prompt = "zem> ";
    EnterKernel();
    NrError = 0;
    Handle hd = ReadIt();
    if (hd != 0) {
      SyIsIntr();
      int start = SyTime();
      Handle res = EVAL(hd);
      if (res == HdReturn) {
        if (PtrBag(HdReturn)[0] != HdReturn) Error("'return' must not be used in main loop");
        res = HdVoid;
        Symbol = S_EOF;
      }
      PtrBag(HdTime)[0] = IntToHd(SyTime() - start);
      if (res != 0 && BagType(res) != TVoid) {
        PtrBag(HdLast3)[0] = PtrBag(HdLast2)[0];
        PtrBag(HdLast2)[0] = PtrBag(HdLast)[0];
        PtrBag(HdLast)[0] = res;
        if (*In != ';') {
          IsString(res);
          Print(res);
          Pr("\n");
        }
      }
    }
    ExitKernel(0);
  }
}

int ZemMain(int argc, char **argv) {
  InitZem(argc, argv);
  for (;;) {
    try {
      MainLoop();
      break;
    } catch (ErrorUnwind &) {
      // An error came back to the main loop: go on with the next statement.
    } catch (QuitSignal &) {
      break;
    }
  }
  Pr("%c", 3);
  SyExit(0);
}
