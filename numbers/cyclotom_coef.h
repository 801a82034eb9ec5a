// Coefficient arithmetic shared by the files of the cyclotomic module: two
// immediates are combined on machine words when the result is immediate,
// anything else goes through the operation tables, which hold the integer
// and rational routines.  Every table call may allocate, so callers take
// data pointers again after each of these.
#pragma once

#include "kernel/eval.h"

namespace cyc {

inline Handle CoefSum(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) + HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return SUM(a, b);
}

inline Handle CoefDiff(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t s = int64_t(HdToInt(a)) - HdToInt(b);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return DIFF(a, b);
}

inline Handle CoefProd(Handle a, Handle b) {
  if (a & b & 1) {
    int64_t p = int64_t(HdToInt(a)) * HdToInt(b);
    if (FitsSmallInt(p)) return IntToHd(int32_t(p));
  }
  return PROD(a, b);
}

inline Handle CoefNeg(Handle a) { return CoefDiff(INT_0, a); }

inline bool CoefEq(Handle a, Handle b) { return a == b || EQ(a, b) == HdTrue; }

inline Handle *ResultEntries(Handle vector) { return PtrBag(vector); }

}  // namespace cyc
