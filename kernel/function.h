// Functions, frames, calls, return and quit, tracing and call profiling.
#pragma once

#include "kernel/korvel.h"

// The current frame, 0 at top level.  Only a closure (EvMakefunc) keeps a
// frame in a bag: calls that made none reuse their frames (function.cc).
extern Handle HdExec;
extern Handle HdReturn;  // the signal object of return and quit

void ChangeEnv(Handle frame);
Handle EvFunccall(Handle call);
void PrintFunction(Handle f);
void InitFunc();

// Argument and local counts from a function bag's trailer (the last 4 bytes:
// a signed 16-bit n, then a signed 16-bit m).
inline int16_t FuncNrArgs(Handle f) {
  int16_t v;
  std::memcpy(&v, BagData(f) + BagSize(f) - 4, 2);
  return v;
}
inline int16_t FuncNrLocals(Handle f) {
  int16_t v;
  std::memcpy(&v, BagData(f) + BagSize(f) - 2, 2);
  return v;
}
inline void SetFuncCounts(Handle f, int16_t n, int16_t m) {
  std::memcpy(BagData(f) + BagSize(f) - 4, &n, 2);
  std::memcpy(BagData(f) + BagSize(f) - 2, &m, 2);
}
