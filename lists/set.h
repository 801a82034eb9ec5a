// Sets: lists in the plain layout (length word, entries, spare words 0) that
// are dense and strictly increasing by TabLt.  The type TSet marks such a
// list whose entries are all immutable, so that changing an entry cannot
// break the order; a sorted dense list with a mutable entry is a set to the
// set functions but keeps its own type.
#pragma once

#include "kernel/eval.h"
#include "kernel/korvel.h"

// An entry that may change in place, so that a list holding it never gets the
// set type: any bag whose type code is above the scalars (lists, records, and
// everything of code 28 or more).  Copy has its own, narrower rule.
inline bool IsMutableEntry(Handle e) { return e != 0 && !IsSmallInt(e) && HR(e)->type > TFuncInt; }

// The order and the equality of set entries, with two small integers
// compared inline; the comparisons may run code of the language.
inline bool LessEntries(Handle a, Handle b) {
  if (IsSmallInt(a) && IsSmallInt(b)) return int32_t(a) < int32_t(b);
  return LT(a, b) == HdTrue;
}
inline bool EqualEntries(Handle a, Handle b) {
  if (a == b) return true;
  if (IsSmallInt(a) && IsSmallInt(b)) return false;
  return EQ(a, b) == HdTrue;
}

// 1 if the value is a set, converting it in place: a set of immutable entries
// gets the type TSet, and a list that is examined at all is left in the plain
// layout (a list that begins with a hole is not examined).
int IsSet(Handle value);
// A new set (a sorted plain list when an entry is mutable) of the distinct
// entries of a list; the list is not changed.
Handle SetList(Handle list);
// Binary search in a set for the first position after start whose entry is
// not less than val; the length plus 1 when there is none.
int SearchSet(Handle set, Handle val, int start);
// Sorts the entries 1..k of a new plain-layout bag that nobody else holds,
// removes the duplicates, and gives the bag its set type (TSet unless mut,
// then TList), its length and, when entries went, exactly their size.
void SortSetBag(Handle bag, int k, bool mut);

void InitSet();
