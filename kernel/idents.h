// Identifier and record-name tables, and the scope stack of the reader.
//
// A variable (TVar) is a bag: word 0 its value (0 = unbound), then the name
// with a NUL.  A record name (TRecName) is the name with a NUL.
#pragma once

#include "kernel/korvel.h"

Handle FindIdent(const char *name);
Handle FindRecname(const char *name);
void PushFunction(Handle function);
void PopFunction();
int iscomplete(char *name, int len, int recnames);
int completion(char *name, int len, int recnames);
void InitIdents();

// A new variable that is not entered in the global table (arguments and
// locals of function literals).
Handle NewVar(const char *name);

inline const char *VarName(Handle var) { return BagData(var) + 4; }
inline const char *RecnameText(Handle rn) { return BagData(rn); }

constexpr int MaxScopes = 1023;  // slots 1..1023 of the scope stack
extern Handle HdIdenttab, HdRectab, HdStack;
extern int NrIdenttab, NrRectab;
extern int TopStack;
extern int IsUndefinedGlobal;
