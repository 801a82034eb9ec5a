// Korvel, the storage manager: type codes, handles, bags and the collector.
//
// A Handle is one 32-bit word.  Odd: an immediate small integer n stored as
// 4n+1, -2^28 <= n <= 2^28-1.  0: no object.  Otherwise the byte offset of a
// 12-byte handle record from WsBase, the start of the one reserved range that
// holds the whole workspace.  The record holds the type code, three tag bytes,
// the exact data size and the offset of the data.  A bag is a 4-byte
// back-pointer word (the handle) followed by the data padded to 4 bytes.
//
// Handles never move; bag data moves whenever a collection runs.  A data
// pointer is stale after anything that may allocate (NewBag, Resize,
// EnterKernel, CollectGarb and every routine that calls one of them).
#pragma once

#include <cstdint>
#include <cstring>

using Handle = uint32_t;

enum TypeCode : int {
  TVoid = 0, TInt, TIntPos, TIntNeg, TRat, TCyc, TUnknown, TFFE, TPerm16, TPerm32,
  TWord, TSword, TAgWord, TBool, TChar, TFunction, TFuncInt,
  TList, TSet, TVector, TVecFFE, TBlist, TString, TRange, TRec,
  TMatrix, TMatFFE, TListX,
  TVar, TVarAuto, TVarAss,
  TListElm, TListElmLevel, TListElms, TListElmsLevel,
  TListAss, TListAssLevel, TListAsss, TListAsssLevel,
  TRecElm, TRecAss,
  TSum, TDiff, TProd, TQuo, TMod, TPow, TComm,
  TNot, TAnd, TOr, TEq, TNe, TLt, TGe, TLe, TGt, TIn,
  TFunccall, TStatseq, TIf, TFor, TWhile, TRepeat, TReturn,
  TMakePerm, TMakeFunc, TMakeList, TMakeString, TMakeRange, TMakeRec,
  TCycle, TFF, TAgen, TAgGroup, TPcPres, TAgExp, TAgList, TRecName, TFrame, TFree,
  TFreeHandle  // 81: a handle record on the free chain, no type of any bag
};
constexpr int NrTypes = 81;     // codes 0..80
constexpr int NrOpTypes = 28;   // codes 0..27 index the operation and list tables

// ---- the type tables -------------------------------------------------------
struct SizeRow {
  int32_t handles;  // handle part in bytes (negative: a ratio, see NrHandles)
  int32_t data;     // data part in bytes
  char tag[4];      // three printable characters and a NUL
};
extern const char *const NameType[NrTypes];
extern const SizeRow Size[NrTypes];
int NrHandles(int type, uint32_t size);

// ---- handles and bags ------------------------------------------------------
struct HandleRecord {
  uint8_t type;
  char tag[3];     // tag[2] doubles as the visit mark of Print and Copy
  uint32_t size;   // exact data size in bytes
  uint32_t data;   // offset of the data from WsBase; next free record on the free chain
};
static_assert(sizeof(HandleRecord) == 12);

extern char *WsBase;

inline HandleRecord *HR(Handle h) { return reinterpret_cast<HandleRecord *>(WsBase + h); }
inline bool IsSmallInt(Handle h) { return (h & 1) != 0; }
inline int BagType(Handle h) { return (h & 1) ? int(TInt) : int(HR(h)->type); }
inline uint32_t BagSize(Handle h) { return HR(h)->size; }
inline char *BagData(Handle h) { return WsBase + HR(h)->data; }
inline Handle *PtrBag(Handle h) { return reinterpret_cast<Handle *>(WsBase + HR(h)->data); }
// The word in front of a bag's data: normally the bag's own handle.
inline uint32_t &BackPtr(Handle h) { return reinterpret_cast<uint32_t *>(WsBase + HR(h)->data)[-1]; }
// Visit mark of Print and Copy: 0 while the bag is being printed or copied.
inline uint8_t &VisitMark(Handle h) { return reinterpret_cast<uint8_t &>(HR(h)->tag[2]); }

// ---- small integers --------------------------------------------------------
constexpr int32_t SmallIntMin = -(1 << 28);
constexpr int32_t SmallIntMax = (1 << 28) - 1;
inline bool FitsSmallInt(int64_t n) { return n >= SmallIntMin && n <= SmallIntMax; }
inline Handle IntToHd(int32_t n) { return (uint32_t(n) << 2) | 1u; }  // n must fit
inline int32_t HdToInt(Handle h) { return int32_t(h) >> 2; }
inline constexpr Handle INT_0 = 1;  // the immediate 0

// ---- the storage manager's interface ---------------------------------------
inline Handle NewBag(int type, uint32_t size);
void Resize(Handle h, uint32_t size);
inline void Retype(Handle h, int type) { HR(h)->type = uint8_t(type); }
inline void EnterKernel();
inline void ExitKernel(Handle h);  // h = 0: keep nothing; h = 2: back to the permanent part
void CollectGarb();
void InitKorvel();
const char *asStr(uint32_t n);

// Called at the start of every collection, those of the stress build
// included: code that keeps handles of garbage for reuse (they are valid
// until the next collection) drops them here.
extern void (*DropGarbageHandles)();

// Globals read by the introspection built-ins.
extern Handle HdFree, HdNewHandles, HdResize;
extern uint32_t FirstBag;       // offset of the first bag's data
extern uint32_t FreeHandle;     // head of the free chain
extern int32_t NrFreeHandles;
extern int32_t NrNewHandles;
extern int32_t KorvelStatTotal[NrTypes], KorvelStatAlive[NrTypes];
extern int32_t KorvelStatTSize[NrTypes], KorvelStatASize[NrTypes];

// ---- the common cases, inline -------------------------------------------------
// NewBag, EnterKernel and ExitKernel run on every call and loop iteration.
// Their common cases are inline: a bag from a free handle and the free space,
// a level that fits in the root list.  Everything else (a collection, growth
// of the root list, the handle area or the workspace, the overwrite message)
// is the out-of-line path.
extern int lastType;          // type and size of the previous NewBag, for
extern uint32_t lastSize;     // the overwrite message
extern uint32_t BagHeader[NrTypes];  // first word of a handle record: type code and tag
Handle NewBagSlow(int type, uint32_t size);
void EnterKernelSlow();
void ExitKernelAll();  // ExitKernel(2)

inline uint32_t &WsWord(uint32_t off) { return *reinterpret_cast<uint32_t *>(WsBase + off); }

// True while one more root slot fits without growing the root list.
inline bool RootSlotFree() { return uint64_t(NrNewHandles) * 4 + 4 < BagSize(HdNewHandles); }

void AddToLevelSlow(Handle h);

// A bag that only a local of the evaluator holds while code of the language
// may run (the next operand's call, a record's operation, a break loop), code
// that could rebind the variable that held it.  A Pin on the C stack makes
// it a root until the scope ends, an unwinding error included.
struct Pin;
extern Pin *Pins;
struct Pin {
  Handle h;
  Pin *prev;
  explicit Pin(Handle v) : h(v), prev(Pins) { Pins = this; }
  ~Pin() { Pins = prev; }
  Pin(const Pin &) = delete;
  Pin &operator=(const Pin &) = delete;
};

// Appends h, a bag made earlier, to the current level of the root list, as
// NewBag does with the bags it makes.
inline void AddToLevel(Handle h) {
  if (RootSlotFree())
    PtrBag(HdNewHandles)[NrNewHandles++] = h;
  else
    AddToLevelSlow(h);
}

inline Handle NewBag(int type, uint32_t size) {
#if !ZEM_GC_STRESS
  HandleRecord *f = HR(HdFree);
  uint32_t d = f->data;
  uint64_t step = 4 + ((uint64_t(size) + 3) & ~uint64_t(3));
  Handle h = FreeHandle;
  if (h != 0 && f->size >= step && WsWord(d - 4) == HdFree && RootSlotFree()) {
    HandleRecord *r = HR(h);
    FreeHandle = r->data;
    NrFreeHandles--;
    lastType = type;
    lastSize = size;
    std::memcpy(r, &BagHeader[type], 4);
    r->size = size;
    r->data = d;
    WsWord(d - 4) = h;
    uint32_t e = d + uint32_t(step);
    std::memcpy(f, &BagHeader[TFree], 4);
    f->data = e;
    f->size -= uint32_t(step);
    WsWord(e - 4) = HdFree;
    PtrBag(HdNewHandles)[NrNewHandles++] = h;
    return h;
  }
#endif
  return NewBagSlow(type, size);
}

inline void EnterKernel() {
  if (RootSlotFree())
    NrNewHandles++;  // the slot passed over is 0: it marks the level
  else
    EnterKernelSlow();
}

// A level whose first slot is known: OpenLevel opens it and answers that
// slot; CloseLevel(base, h) is ExitKernel(h) for it, without the search for
// the level's 0 slot.  The levels opened inside have all been closed by then
// (or reset, after an error): when the slots do not show the level as
// opened, ExitKernel decides.
inline int32_t OpenLevel() {
  EnterKernel();
  return NrNewHandles;
}

inline void CloseLevel(int32_t base, Handle h) {
  Handle *slot = PtrBag(HdNewHandles);
  int32_t n = NrNewHandles;
  if (n < base || slot[base - 1] != 0) {
    ExitKernel(h);
    return;
  }
  for (int32_t i = base; i < n; i++) {
    asm("" ::: "memory");
    slot[i] = 0;
  }
  if (h != 0) {
    slot[base - 1] = h;
    NrNewHandles = base;
  } else {
    NrNewHandles = base - 1;
  }
}

inline void ExitKernel(Handle h) {
  if (h == 2) {
    ExitKernelAll();
    return;
  }
  Handle *slot = PtrBag(HdNewHandles);
  int32_t n = NrNewHandles, m = n - 1;
  while (m >= 0 && slot[m] != 0) m--;
  if (m < 0) return;  // no level is open
  // A level holds a few slots: cleared in place (the empty asm keeps the
  // compiler from making this a call of memset).
  for (int32_t i = m + 1; i < n; i++) {
    asm("" ::: "memory");
    slot[i] = 0;
  }
  if (h != 0) slot[m++] = h;
  NrNewHandles = m;
}

// True when h names a live handle record (inside the handle area, aligned,
// not on the free chain).  The storage manager's own records (the free bag,
// the root list, the reserved handle of Resize) name no object and count as
// not live.
bool IsLiveHandle(uint32_t h);

// Most bytes the workspace may span, so that every offset fits in 32 bits.
// Tests lower it to reach the storage manager's failure paths.
extern uint64_t WsLimit;

// Checks the heap's consistency (bags and their handles, the free chain, the
// free bag last and zero) and aborts with a message on the first fault.
// full = false checks the bags and only the first bytes of the free space.
// The stress build runs it after every collection.
void KorvelCheck(bool full = true);
