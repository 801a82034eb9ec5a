// Records and operations records.
#pragma once

#include "kernel/korvel.h"

extern Handle HdRnOp;
extern Handle HdCallSum, HdCallDiff, HdCallProd, HdCallQuo, HdCallMod, HdCallPow, HdCallComm,
    HdCallEq, HdCallLt, HdCallIn, HdCallPrint;

Handle MakeRec(Handle parent, int index, Handle literal);
// The value of the first component of the record bag rec named rn, or 0.
inline Handle RecComponent(Handle rec, Handle rn) {
  uint32_t k = BagSize(rec) / 8;
  const Handle *p = PtrBag(rec);
  for (uint32_t i = 0; i < k; i++)
    if (p[2 * i] == rn) return p[2 * i + 1];
  return 0;
}
Handle InRec(Handle element, Handle record);
// The component name of a record element node or literal pair: a TRecName
// word directly, otherwise the value of the expression made into a name (a
// string, or a small integer >= 0 by its digits).  When the value names no
// component the error "<rec>.(<name>) <name> must be a string" is reported and
// 0 is answered, with the value Error returned in *errval.
Handle RecNameOf(Handle nameword, Handle *errval);
void InitRec();
