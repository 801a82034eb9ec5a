// Records and operations records.
#pragma once

#include "kernel/korvel.h"

extern Handle HdRnOp;
extern Handle HdCallSum, HdCallDiff, HdCallProd, HdCallQuo, HdCallMod, HdCallPow, HdCallComm,
    HdCallEq, HdCallLt, HdCallIn, HdCallPrint;

Handle MakeRec(Handle parent, int index, Handle literal);
Handle InRec(Handle element, Handle record);
// The component name of a record element node or literal pair: a TRecName
// word directly, otherwise the value of the expression made into a name (a
// string, or a small integer >= 0 by its digits).  When the value names no
// component the error "<rec>.(<name>) <name> must be a string" is reported and
// 0 is answered, with the value Error returned in *errval.
Handle RecNameOf(Handle nameword, Handle *errval);
void InitRec();
