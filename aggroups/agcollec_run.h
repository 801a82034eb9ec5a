// What the collect routines share: stack entries that designate a pair are
// 32-bit workspace offsets (nothing allocates while a routine runs, so no
// bag moves under them), and the check of each relation entry as it is
// taken.
#pragma once

#include <algorithm>

#include "aggroups/agcollec.h"

inline uint32_t AgOff(const int16_t *p) {
  return uint32_t(reinterpret_cast<const char *>(p) - WsBase);
}
inline const int16_t *AgAt(uint32_t off) { return reinterpret_cast<const int16_t *>(WsBase + off); }

// The pairs of a relation entry taken while generator h is moved: an agword
// of g whose generators lie above h and below n; nullptr for a trivial one.
inline const int16_t *AgEntry(Handle e, Handle g, bool pcp, int h, int n) {
  if (e == 0 || IsSmallInt(e)) AgCorrupt(g);
  const HandleRecord *r = HR(e);
  if ((r->type != TAgWord && !(pcp && r->type == TSword)) || r->size < 6 ||
      *reinterpret_cast<const Handle *>(WsBase + r->data) != g)
    AgCorrupt(g);
  if (r->size == 6) return nullptr;
  const int16_t *p = reinterpret_cast<const int16_t *>(WsBase + r->data + 4);
  if (p[0] <= h || p[(r->size - 6) / 2 - 2] >= n) AgCorrupt(g);
  return p;
}

// The smallest number of entries over the stacks of a group (pair 12), whose
// types the check of the record has seen.
inline int64_t AgStackCapacity(Handle g) {
  Handle stacks = AgVal(g, AgStacks);
  int count = HdToInt(PtrBag(stacks)[0]);
  int64_t cap = INT64_MAX;
  for (int k = 1; k <= count; k++) {
    Handle s = PtrBag(stacks)[k];
    cap = std::min<int64_t>(cap, BagSize(s) / (HR(s)->type == TIntNeg ? 2 : 4));
  }
  return count > 0 ? cap : 0;
}

inline void *AgStack(Handle g, int k) { return BagData(PtrBag(AgVal(g, AgStacks))[k + 1]); }

// True for a list in plain layout whose entries lie inside its bag.
bool AgIsPlainList(Handle h);
