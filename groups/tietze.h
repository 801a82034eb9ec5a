// Tietze transformation kernels: the inner loops of the library's Tietze
// programs, which work in place on one list, the Tietze stack.
//
// The stack is a plain list of exactly 20 entries; the kernels read 1 to 8,
// the rest belongs to the library:
//   1 n, the number of generators      2 r, the number of relators
//   3 the total length of the relators (all three small integers)
//   4 the generators: a TList or TSet of n words of one letter each (a sparse
//     word found there is replaced in place by the equal plain word)
//   5 the inverses: a TList or TVector of 2n+1 small integers from -n to n;
//     position n+1+k holds inv[k], the number of the inverse of generator k,
//     and inv[-k] serves as the new number of generator k when renaming
//   6 the relators: a TList or TSet of r relators
//   7 the lengths and 8 the flags: TVector or TList of r small integers
// A relator (and a Tietze word) is a list of plain layout (TList, TSet or
// TVector) of nonzero small integers from -n to n, k standing for generator
// k and -k for its inverse; relators are kept freely and cyclically reduced.
//
// Every kernel checks what it reads before it changes anything (only sparse
// generator words are made plain during the first check), and reads only
// what it has checked.  A failed check reports through Error, and the
// built-in returns what Error returned.
#pragma once

#include <cstdint>

#include "kernel/eval.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"

void InitTietze();

// ---- shared by the kernels ----------------------------------------------------------

// Thrown after a failed check has been reported: the value Error returned.
struct TzFail {
  Handle value;
};
[[noreturn]] void TzError(const char *text, PrArg a = 0, PrArg b = 0);

// The entries of a stack that passed the stack check.
struct TzStack {
  Handle stack;
  int n, r;
  int total;  // the stack's third entry
};

// Positions of the lists in the stack.
enum : int { TzGens = 4, TzInvs = 5, TzRels = 6, TzLens = 7, TzFlags = 8 };

// A value that is a bag of one of the plain-layout list types.
inline bool IsPlainKind(Handle h, bool list, bool set, bool vector) {
  if (h == 0 || IsSmallInt(h)) return false;
  int t = HR(h)->type;
  return (list && t == TList) || (set && t == TSet) || (vector && t == TVector);
}
inline bool IsRelatorKind(Handle h) { return IsPlainKind(h, true, true, true); }
inline int LenOf(Handle l) { return HdToInt(PtrBag(l)[0]); }
inline Handle StackList(const TzStack &s, int pos) { return PtrBag(s.stack)[pos]; }
// inv of the generator number held by the small-integer handle e: a handle.
inline Handle *InvTable(const TzStack &s) { return PtrBag(StackList(s, TzInvs)) + s.n + 1; }
inline Handle InvOf(const Handle *inv, Handle e) { return inv[HdToInt(e)]; }
// A relator entry in range: a nonzero small integer of absolute value at most n.
inline bool IsGenNumber(Handle e, int n) {
  if (!IsSmallInt(e) || e == IntToHd(0)) return false;
  int x = HdToInt(e);
  return x >= -n && x <= n;
}

// The checks, each with its message; see tietze.cc.
TzStack CheckStack(Handle stack);
void CheckRelators(const TzStack &s);
void CheckLengths(const TzStack &s);
void CheckFlags(const TzStack &s);
void CheckInverses(const TzStack &s);
// Every relator against its lengths entry; answers the sum of the lengths.
// withPos chooses the message that names the relator's position.
int64_t CheckRelatorLengths(const TzStack &s, bool withPos);
void CheckTotal(const TzStack &s, int64_t sum);

// A list about to be written into: a set stops being one, as it does on any
// assignment into it.
inline void MakeWritable(Handle l) {
  if (HR(l)->type == TSet) Retype(l, TList);
}
// Cuts a list of plain layout to length len and its bag to exactly that; an
// empty vector becomes an empty plain list.
void ShrinkList(Handle l, int len);
// A count as an integer, through the integer arithmetic beyond the immediates.
Handle CountHd(int64_t v);

Handle FunTzSearchC(Handle call);
