// Starts the interpreter's modules in a test program, in the order of the
// program's own start-up, once per program: the system layer quietly (no
// warning about the library, no per-user file), then up to the stage asked for.
#pragma once

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "system/system.h"

enum StartStage { UpToScanner = 1, UpToKorvel, UpToIdents, UpToEval };

inline void StartModules(int stage) {
  static int done = 0;
  static char arg0[] = "zem", arg1[] = "-q", arg2[] = "-r";
  static char *argv[] = {arg0, arg1, arg2, nullptr};
  if (done == 0) {
    InitSystem(3, argv);
    InitScanner();
    done = UpToScanner;
  }
  if (stage >= UpToKorvel && done < UpToKorvel) {
    InitKorvel();
    done = UpToKorvel;
  }
  if (stage >= UpToIdents && done < UpToIdents) {
    InitIdents();
    done = UpToIdents;
  }
  if (stage >= UpToEval && done < UpToEval) {
    InitEval();
    done = UpToEval;
  }
}
