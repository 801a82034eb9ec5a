// Plain lists: word 0 the length as an immediate integer, words 1..n the
// entries (0 for a hole); the bag's size is 4(c+1) for a capacity c >= n and
// the words beyond the length are 0.
#pragma once

#include "kernel/korvel.h"

inline int LenPlist(Handle l) { return HdToInt(PtrBag(l)[0]); }
inline void SetLenPlist(Handle l, int n) { PtrBag(l)[0] = IntToHd(n); }
inline int CapPlist(Handle l) { return int(BagSize(l) / 4) - 1; }

// A new plain list of length n (all holes) and capacity n.
Handle NewPlist(int n);
// Makes room for position p > length by the growth rule and sets the length to p.
void GrowPlist(Handle l, int p);
Handle AssPlist(Handle list, int pos, Handle val);
Handle AsssPlist(Handle list, Handle poss, Handle vals);
Handle MakeList(Handle parent, int index, Handle literal);
// Whether every entry of a list in the plain layout (plain lists, sets,
// vectors) is a positive small integer.
int IsPossPlist(Handle list);
void InitPlist();
Handle EqPlist(Handle l, Handle r);
Handle LtPlist(Handle l, Handle r);
