// Identifier and record-name tables, and the scope stack of the reader.
//
// A variable (TVar) is a bag: word 0 its value (0 = unbound), then the name
// with a NUL.  A record name (TRecName) is the name with a NUL.
#pragma once

#include "kernel/korvel.h"

Handle FindIdent(const char *name);
Handle FindRecname(const char *name);
// Pushes a function bag on the scope stack.  Answers false, and pushes
// nothing, when the stack is full (MaxScopes entries): the reader then
// reports "sorry, can not read more than 1023 nested functions".  Call
// PopFunction once for every PushFunction, refused or not: the pop of a
// refused push leaves the stack alone.
bool PushFunction(Handle function);
void PopFunction();
// 1 when the first len characters of name are exactly an identifier
// (recnames = 0) or a record name (recnames = 1).
int iscomplete(char *name, int len, int recnames);
// Replaces name by the smallest name of the table that begins with its first
// len characters and is greater than its whole text (signed bytes, a shorter
// text being smaller); 1 when it did, 0 when there is none.  Names that do
// not fit the buffer's size bytes (the NUL included) are passed over; the
// three-argument form takes a buffer of CompletionBufferSize bytes.
int completion(char *name, int len, int recnames, int size);
int completion(char *name, int len, int recnames);
constexpr int CompletionBufferSize = 1024;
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
