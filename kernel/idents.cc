// Identifier and record-name tables, and the reader's scope stack.
//
// Both tables are TList bags used as plain arrays of slots (no length word),
// hashed by name with linear probing.  The tables and the scope stack are
// made at start-up and are therefore permanent; they keep every variable and
// every record name alive.

#include "kernel/idents.h"

#include <cstring>
#include <vector>

Handle HdIdenttab = 0, HdRectab = 0, HdStack = 0;
int NrIdenttab = 0, NrRectab = 0;
int TopStack = 0;
int IsUndefinedGlobal = 0;

namespace {

constexpr uint32_t InitialSlots = 997;

// Pushes refused because the scope stack was full; the matching pops only
// count them down, so pushes and pops stay paired for the caller.
int overflowPushes = 0;

uint32_t HashName(const char *name, size_t len) {
  uint32_t h = 0;
  for (size_t i = 0; i < len; i++) h = h * 65599u + uint32_t(int32_t(int8_t(name[i])));
  return h;
}

size_t BoundedLength(const char *text, int max) {
  size_t n = 0;
  while (n < size_t(max) && text[n] != '\0') n++;
  return n;
}

uint32_t NrSlots(Handle table) { return BagSize(table) / 4; }

// The name held by a table entry: variables keep it behind their value word.
inline const char *EntryName(Handle entry, bool isVar) {
  return isVar ? BagData(entry) + 4 : BagData(entry);
}

// Slot of name in table: the entry with that name, or the empty slot where
// probing stopped.
uint32_t Probe(Handle table, const char *name, size_t len, bool isVar) {
  uint32_t n = NrSlots(table);
  uint32_t i = HashName(name, len) % n;
  const Handle *slot = PtrBag(table);
  while (slot[i] != 0) {
    const char *entry = EntryName(slot[i], isVar);
    if (std::strncmp(entry, name, len) == 0 && entry[len] == '\0') break;
    i = (i + 1 == n) ? 0 : i + 1;
  }
  return i;
}

// Doubles the table (2n+1 slots) once it is two thirds full and enters every
// entry again by its hash.
void GrowIfFull(Handle table, int count, bool isVar) {
  uint32_t n = NrSlots(table);
  if (uint64_t(3) * uint64_t(count) / 2 < n) return;
  // Resize first, while the old slots still hold the entries, so that a
  // collection during the resize finds them.
  Resize(table, (2 * n + 1) * 4);
  Handle *slot = PtrBag(table);
  std::vector<Handle> old(slot, slot + n);
  std::memset(slot, 0, size_t(2 * n + 1) * 4);
  for (Handle entry : old) {
    if (entry == 0) continue;
    const char *name = EntryName(entry, isVar);
    uint32_t i = Probe(table, name, std::strlen(name), isVar);
    PtrBag(table)[i] = entry;
  }
}

Handle FindInTable(Handle table, int &count, const char *name, bool isVar, int *isUndefined) {
  size_t len = std::strlen(name);
  uint32_t i = Probe(table, name, len, isVar);
  Handle found = PtrBag(table)[i];
  if (found != 0) {
    if (isUndefined && PtrBag(found)[0] == 0 && TopStack > 0) *isUndefined = 1;
    return found;
  }
  if (isUndefined && TopStack > 0) *isUndefined = 1;
  Handle entry;
  if (isVar) {
    entry = NewVar(name);
  } else {
    entry = NewBag(TRecName, uint32_t(len + 1));
    std::memcpy(BagData(entry), name, len + 1);
  }
  // The new bag may have moved the table's data, never its slot numbers.
  PtrBag(table)[i] = entry;
  count++;
  GrowIfFull(table, count, isVar);
  return entry;
}

// Signed-byte comparison, a shorter string being smaller.
int CompareSigned(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = int8_t(*a), cb = int8_t(*b);
    if (*a == '\0' || *b == '\0' || ca != cb) {
      if (*a == '\0' && *b == '\0') return 0;
      if (*a == '\0') return -1;
      if (*b == '\0') return 1;
      return ca < cb ? -1 : 1;
    }
  }
}

}  // namespace

Handle NewVar(const char *name) {
  size_t len = std::strlen(name);
  Handle var = NewBag(TVar, uint32_t(len + 5));
  PtrBag(var)[0] = 0;
  std::memcpy(BagData(var) + 4, name, len + 1);
  return var;
}

Handle FindIdent(const char *name) {
  IsUndefinedGlobal = 0;
  for (int s = TopStack; s >= 1; s--) {
    Handle func = PtrBag(HdStack)[s];
    if (func == 0) continue;
    // Words 1 .. n+m hold the variables; the count comes from the size
    // (body, variables, frame word, trailer), so functions taking any number
    // of arguments and traced functions are searched alike.
    uint32_t size = BagSize(func);
    uint32_t nvars = size >= 12 ? (size - 12) / 4 : 0;
    const Handle *words = PtrBag(func);
    for (uint32_t k = 1; k <= nvars; k++) {
      Handle var = words[k];
      if (var != 0 && !IsSmallInt(var) && std::strcmp(VarName(var), name) == 0) return var;
    }
  }
  return FindInTable(HdIdenttab, NrIdenttab, name, true, &IsUndefinedGlobal);
}

Handle FindRecname(const char *name) {
  return FindInTable(HdRectab, NrRectab, name, false, nullptr);
}

bool PushFunction(Handle function) {
  // A stack emptied from outside (the break loop, the unwinding of an error)
  // leaves no refused pushes behind.
  if (TopStack < MaxScopes) overflowPushes = 0;
  if (TopStack >= MaxScopes) {
    overflowPushes++;
    return false;
  }
  TopStack++;
  PtrBag(HdStack)[TopStack] = function;
  return true;
}

void PopFunction() {
  if (TopStack < MaxScopes) overflowPushes = 0;
  if (overflowPushes > 0) {
    overflowPushes--;
    return;
  }
  if (TopStack <= 0) return;
  PtrBag(HdStack)[TopStack] = 0;
  TopStack--;
}

int iscomplete(char *name, int len, int recnames) {
  if (len < 0) return 0;
  Handle table = recnames ? HdRectab : HdIdenttab;
  bool isVar = !recnames;
  uint32_t i = Probe(table, name, BoundedLength(name, len), isVar);
  return PtrBag(table)[i] != 0 ? 1 : 0;
}

int completion(char *name, int len, int recnames, int size) {
  if (len < 0 || size <= 0) return 0;
  len = int(BoundedLength(name, len));
  Handle table = recnames ? HdRectab : HdIdenttab;
  bool isVar = !recnames;
  uint32_t n = NrSlots(table);
  const Handle *slot = PtrBag(table);
  const char *best = nullptr;
  for (uint32_t i = 0; i < n; i++) {
    if (slot[i] == 0) continue;
    const char *cand = EntryName(slot[i], isVar);
    if (std::strncmp(cand, name, size_t(len)) != 0) continue;
    if (CompareSigned(cand, name) <= 0) continue;
    if (std::strlen(cand) + 1 > size_t(size)) continue;
    if (best == nullptr || CompareSigned(cand, best) < 0) best = cand;
  }
  if (best == nullptr) return 0;
  std::memcpy(name, best, std::strlen(best) + 1);
  return 1;
}

int completion(char *name, int len, int recnames) {
  return completion(name, len, recnames, CompletionBufferSize);
}

void InitIdents() {
  HdIdenttab = NewBag(TList, InitialSlots * 4);
  NrIdenttab = 0;
  HdRectab = NewBag(TList, InitialSlots * 4);
  NrRectab = 0;
  HdStack = NewBag(TList, (MaxScopes + 1) * 4);
  TopStack = 0;
  overflowPushes = 0;
  IsUndefinedGlobal = 0;
}
