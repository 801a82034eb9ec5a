// Korvel, the storage manager: the type tables, the workspace, bags, levels of
// the root list and the compacting collector.
//
// Workspace layout (offsets from WsBase, all 32-bit):
//   [HandleStart, HandleEnd)    handle records, 12 bytes each
//   [HandleEnd, FirstBag - 4)   a gap of less than one record
//   [FirstBag - 4, free data)   the bags, each a back-pointer word + padded data;
//                               the root list is the first
//   the free bag                always last, its data all zero up to WsSize
#include "kernel/korvel.h"

#include <cassert>
#include <cstdlib>

#include "system/system.h"

// ---- the type tables -------------------------------------------------------

const char *const NameType[NrTypes] = {
    "void",
    "integer",
    "integer (> 2^28)",
    "integer (< -2^28)",
    "rational",
    "cyclotomic",
    "unknown",
    "finite field element",
    "permutation",
    "permutation",
    "word",
    "sparse word",
    "agword",
    "boolean",
    "character",
    "function",
    "internal function",
    "list",
    "set",
    "vector",
    "finite field vector",
    "boolean list",
    "string",
    "range",
    "record",
    "matrix (extended)",
    "matffe (extended)",
    "list (extended)",
    "variable",
    "autoread variable",
    "var assignment",
    "list element",
    "list element",
    "sublist",
    "sublist",
    "list assignment",
    "list assignment",
    "list assignment",
    "list assignment",
    "record element",
    "record assignment",
    "+",
    "-",
    "*",
    "/",
    "mod",
    "^",
    "commutator",
    "not",
    "and",
    "or",
    "=",
    "<>",
    "<",
    ">=",
    "<=",
    ">",
    "in",
    "function call",
    "statement sequence",
    "if statement",
    "for loop",
    "while loop",
    "repeat loop",
    "return statement",
    "var permutation",
    "var function",
    "var list",
    "var string",
    "var range",
    "var record",
    "cycle",
    "finite field",
    "abstract generator",
    "aggroup",
    "polycyclic presentation",
    "ag exponent vector",
    "ag exponent/generator",
    "record name",
    "stack frame",
    "free bag",
};

const SizeRow Size[NrTypes] = {
    {0, 0, "voi"},    // TVoid
    {0, 0, "123"},    // TInt
    {0, -1, "+12"},   // TIntPos
    {0, -1, "-12"},   // TIntNeg
    {8, 0, "1/2"},    // TRat
    {-4, -2, "cyc"},  // TCyc
    {0, 4, "unk"},    // TUnknown
    {4, 2, "ffe"},    // TFFE
    {0, -1, "prm"},   // TPerm16
    {0, -1, "prm"},   // TPerm32
    {-4, 0, "wrd"},   // TWord
    {4, -1, "swd"},   // TSword
    {4, -1, "agw"},   // TAgWord
    {0, 0, "bol"},    // TBool
    {0, 1, "chr"},    // TChar
    {-4, 4, "-> "},   // TFunction
    {0, 4, "fni"},    // TFuncInt
    {-4, 0, "[1]"},   // TList
    {-4, 0, "{1}"},   // TSet
    {-4, 0, "vec"},   // TVector
    {4, -1, "vff"},   // TVecFFE
    {4, -1, "bli"},   // TBlist
    {0, -1, "str"},   // TString
    {8, 0, "ran"},    // TRange
    {-4, 0, "rec"},   // TRec
    {-4, 0, "max"},   // TMatrix
    {-4, 0, "mfx"},   // TMatFFE
    {-4, 0, "lsx"},   // TListX
    {4, -1, "var"},   // TVar
    {4, -1, "aut"},   // TVarAuto
    {8, 0, "v:="},    // TVarAss
    {8, 0, "l[]"},    // TListElm
    {8, 4, "l[]"},    // TListElmLevel
    {8, 0, "l{}"},    // TListElms
    {8, 4, "l{}"},    // TListElmsLevel
    {8, 0, "l:="},    // TListAss
    {8, 4, "l:="},    // TListAssLevel
    {8, 0, "l:="},    // TListAsss
    {8, 4, "l:="},    // TListAsssLevel
    {8, 0, "r.e"},    // TRecElm
    {8, 0, "r:="},    // TRecAss
    {8, 0, "+  "},    // TSum
    {8, 0, "-  "},    // TDiff
    {8, 0, "*  "},    // TProd
    {8, 0, "/  "},    // TQuo
    {8, 0, "mod"},    // TMod
    {8, 0, "^  "},    // TPow
    {8, 0, "com"},    // TComm
    {4, 0, "not"},    // TNot
    {8, 0, "and"},    // TAnd
    {8, 0, "or "},    // TOr
    {8, 0, "=  "},    // TEq
    {8, 0, "<> "},    // TNe
    {8, 0, "<  "},    // TLt
    {8, 0, ">= "},    // TGe
    {8, 0, "<= "},    // TLe
    {8, 0, ">  "},    // TGt
    {8, 0, "in "},    // TIn
    {-4, 0, "f()"},   // TFunccall
    {-4, 0, ";;;"},   // TStatseq
    {-4, 0, "if "},   // TIf
    {12, 0, "for"},   // TFor
    {8, 0, "whi"},    // TWhile
    {8, 0, "rep"},    // TRepeat
    {-4, 0, "ret"},   // TReturn
    {-4, 0, "mpr"},   // TMakePerm
    {-4, 4, "mfu"},   // TMakeFunc
    {-4, 0, "mls"},   // TMakeList
    {0, -1, "mst"},   // TMakeString
    {-4, 0, "mrn"},   // TMakeRange
    {-4, 0, "mre"},   // TMakeRec
    {-4, 0, "cyc"},   // TCycle
    {0, -1, "ff "},   // TFF
    {4, -1, "gen"},   // TAgen
    {-4, 0, "agp"},   // TAgGroup
    {-4, 0, "pcp"},   // TPcPres
    {0, -1, "age"},   // TAgExp
    {0, -1, "agl"},   // TAgList
    {0, -1, "rnm"},   // TRecName
    {-4, 0, "stk"},   // TFrame
    {0, -1, "fre"},   // TFree
};

int NrHandles(int type, uint32_t size) {
  if (type < 0 || type >= NrTypes) return 0;
  int64_t h = Size[type].handles, d = Size[type].data;
  if (h >= 0) return int(h / 4);
  if (d >= 0) {
    int64_t n = (int64_t(size) - d) / 4;
    return n > 0 ? int(n) : 0;
  }
  return int(int64_t(size) * h / (h + d) / 4);
}

// ---- state ------------------------------------------------------------------

char *WsBase = nullptr;
Handle HdFree, HdNewHandles, HdResize;
Pin *Pins = nullptr;
uint32_t FirstBag;
uint32_t FreeHandle;
int32_t NrFreeHandles;
int32_t NrNewHandles;
int32_t KorvelStatTotal[NrTypes], KorvelStatAlive[NrTypes];
int32_t KorvelStatTSize[NrTypes], KorvelStatASize[NrTypes];
uint64_t WsLimit = uint64_t(0xFFFFFC00u);
int lastType;
uint32_t lastSize;
uint32_t BagHeader[NrTypes];
void (*DropGarbageHandles)() = nullptr;

namespace {

constexpr uint32_t HandleStart = 4;  // offset 0 is never a record
constexpr uint32_t RecordSize = sizeof(HandleRecord);
constexpr uint32_t RootListSize = 16384;
constexpr int32_t EnoughFreeHandles = 20000;

uint32_t HandleEnd;   // end of the last handle record
uint64_t WsSize;      // bytes obtained from SyGetmem so far
bool IsResizeCall;

inline uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }
inline uint32_t &Word(uint64_t off) { return *reinterpret_cast<uint32_t *>(WsBase + off); }
inline HandleRecord *FreeRec() { return HR(HdFree); }

// Handle words the collector scans: never more than the bag holds.
inline uint32_t ScanWords(int type, uint32_t size) {
  uint32_t n = uint32_t(NrHandles(type, size));
  return n <= size / 4 ? n : size / 4;
}

[[noreturn]] void Fatal(const char *what, int type, uint32_t size) {
  SyFputs("Korvel: ", 3);
  SyFputs(what, 3);
  SyFputs(" for a bag of type ", 3);
  SyFputs(Size[type].tag, 3);
  SyFputs(" and size ", 3);
  SyFputs(asStr(size), 3);
  SyFputs(".\n", 3);
  SyExit(1);
}

void CheckFreeBag() {
  if (BackPtr(HdFree) != HdFree) {
    SyFputs("Korvel: last bag of type ", 3);
    SyFputs(Size[lastType].tag, 3);
    SyFputs(" and size ", 3);
    SyFputs(asStr(lastSize), 3);
    SyFputs(" has overwritten the free bag.\n", 3);
    SyExit(1);
  }
}

// Asks for n more bytes behind the workspace; they are zero.
bool GetMore(uint64_t n) {
  if (n == 0 || WsSize + n > WsLimit) return false;
  char *p = SyGetmem(int64_t(n));
  if (p == reinterpret_cast<char *>(-1) || p != WsBase + WsSize) return false;
  WsSize += n;
  return true;
}

inline uint64_t Round1024(uint64_t n) { return (n + 1023) & ~uint64_t(1023); }

// After a collection run by NewBag: makes the free bag hold at least need
// bytes, or ends the program.  A collection that leaves less than a quarter
// of the bytes in use free grows the workspace as well, by the same request,
// so that the next collection is an allocation of that quarter away;
// otherwise a workspace nearly full of live data would be collected (all of
// it marked and slid) after every few allocations.  That growth is not
// needed for the bag at hand: when it cannot be had, nothing else is asked.
void GrowSpace(uint64_t need, int type, uint32_t size) {
  uint64_t free = FreeRec()->size;
  uint64_t inUse = FreeRec()->data;
  if (free >= need && free >= inUse / 4) return;
  uint64_t shortfall = need > free ? need - free : 0;
  uint64_t ask = Round1024((inUse + size) / 4 + shortfall);
  if (!GetMore(ask)) {
    if (shortfall == 0) return;
    ask = Round1024(shortfall);
    if (!GetMore(ask)) Fatal("has no space", type, size);
  }
  FreeRec()->size += uint32_t(ask);
}

// After a collection for want of a handle that left 20000 handles or more:
// true when they are fewer than one for every 32 bytes of bags, so that the
// handle area should grow all the same.  Each collection marks all live
// data: with few free handles beside much of it, collections would follow
// each other after a few allocations and mark it all again each time, as
// GrowSpace says for the space.
bool FewHandlesForLiveData() {
  uint64_t bagBytes = FreeRec()->data - FirstBag;
  return uint64_t(NrFreeHandles) * 32 < bagBytes;
}

// Grows the handle area by about its own size, sliding every bag up.  A
// growth that is not needed for the bag at hand (optional) is left out when
// it cannot get its space.
void GrowHandles(int type, uint32_t size, bool optional = false) {
  uint64_t g = FirstBag;
  uint64_t free = FreeRec()->size;
  if (free < g) {
    uint64_t ask = g;
    if (!GetMore(ask)) {
      ask = Round1024(g - free);
      if (!GetMore(ask)) {
        if (optional) return;
        Fatal("has no handle", type, size);
      }
    }
    FreeRec()->size += uint32_t(ask);
  }
  uint32_t from = FirstBag - 4;
  uint32_t upto = FreeRec()->data;  // just behind the free bag's back-pointer
  memmove(WsBase + from + g, WsBase + from, upto - from);
  for (uint32_t h = HandleStart; h < HandleEnd; h += RecordSize)
    if (HR(h)->type != TFreeHandle) HR(h)->data += uint32_t(g);
  FreeRec()->size -= uint32_t(g);
  FirstBag += uint32_t(g);

  uint32_t start = HandleEnd;
  uint32_t stop = FirstBag - 4;
  memset(WsBase + start, 0, stop - start);
  uint32_t n = (stop - start) / RecordSize;
  if (n == 0) return;
  uint32_t last = start + (n - 1) * RecordSize;
  for (uint32_t h = start; h < last; h += RecordSize) {
    HR(h)->type = TFreeHandle;
    HR(h)->data = h + RecordSize;
  }
  HR(last)->type = TFreeHandle;
  HR(last)->data = FreeHandle;
  FreeHandle = start;
  NrFreeHandles += int32_t(n);
  HandleEnd = start + n * RecordSize;
}

void GrowRoots() {
  uint32_t size = BagSize(HdNewHandles);
  uint64_t want = uint64_t(size) * 2;
  if (want > 0xFFFFFFF0u) want = 0xFFFFFFF0u;
  Resize(HdNewHandles, uint32_t(want));
}

#if ZEM_GC_STRESS
unsigned StressCount;
#endif

}  // namespace

// ---- the consistency check ---------------------------------------------------

namespace {

// Reports a fault of the heap (with the type of the bag concerned, if any)
// and aborts, so that a debugger stops right here.
[[noreturn]] void CheckFailed(const char *what, uint32_t where, int type = -1) {
  SyFputs("Korvel: heap check failed: ", 3);
  SyFputs(what, 3);
  if (type >= 0) {
    SyFputs(" ", 3);
    SyFputs(type < NrTypes ? NameType[type] : "(marked)", 3);
  }
  SyFputs(" at ", 3);
  char buf[16];
  int i = 15;
  buf[i] = 0;
  do {
    buf[--i] = char('0' + where % 10);
    where /= 10;
  } while (where);
  SyFputs(buf + i, 3);
  SyFputs("\n", 3);
  abort();
}

inline bool IsRecord(uint32_t h) {
  return h >= HandleStart && h < HandleEnd && (h - HandleStart) % RecordSize == 0;
}

}  // namespace

void KorvelCheck(bool full) {
  HandleRecord *f = FreeRec();
  uint32_t freeData = f->data;
  if (f->type != TFree) CheckFailed("the free bag's type", HdFree);
  if (uint64_t(freeData) + f->size != WsSize) CheckFailed("the free bag does not end the workspace", freeData);
  if (f->size % 4 != 0) CheckFailed("the free bag's size", f->size);
  if (BackPtr(HdFree) != HdFree) CheckFailed("the free bag's back-pointer", freeData - 4);

  // Every bag: a live record that points back at it, handle words that name
  // live records.
  uint64_t nrBags = 0;
  uint32_t p = FirstBag - 4, end = freeData - 4;
  while (p < end) {
    uint32_t w = Word(p);
    if ((w & 3) == 2) {  // a hole left by Resize
      uint64_t len = uint64_t(w) + 2;
      if (p + len > end) CheckFailed("a hole runs past the last bag", p);
      p += uint32_t(len);
      continue;
    }
    if (!IsRecord(w) || w == HdFree || w == HdResize) CheckFailed("a back-pointer names no handle", p);
    HandleRecord *r = HR(w);
    if (r->type == TFreeHandle) CheckFailed("a bag of a free handle", p);
    if (r->data != p + 4) CheckFailed("a handle does not point at its bag", w);
    uint64_t len = 4 + Pad4(r->size);
    if (p + len > end) CheckFailed("a bag runs into the free bag", p);
    uint32_t n = ScanWords(r->type, r->size);
    const uint32_t *d = reinterpret_cast<const uint32_t *>(WsBase + p + 4);
    for (uint32_t i = 0; i < n; i++) {
      uint32_t x = d[i];
      if (x == 0 || (x & 1)) continue;
      if (!IsRecord(x) || HR(x)->type == TFreeHandle || x == HdFree || x == HdResize)
        CheckFailed("a handle word that names no live handle in a bag of type", p + 4 + 4 * i, r->type);
    }
    nrBags++;
    p += uint32_t(len);
  }
  if (p != end) CheckFailed("the bags do not end at the free bag", p);

  // The first bytes of the free space must be zero (an overrun lands there).
  uint64_t check = full ? f->size : (f->size < 4096 ? f->size : 4096);
  const uint32_t *z = reinterpret_cast<const uint32_t *>(WsBase + freeData);
  for (uint64_t i = 0; i < check / 4; i++)
    if (z[i] != 0) CheckFailed("the free space is not zero", freeData + uint32_t(4 * i));

  uint32_t nrRoots = BagSize(HdNewHandles) / 4;
  if (NrNewHandles < 0 || uint32_t(NrNewHandles) > nrRoots) CheckFailed("the root list count", NrNewHandles);
  if (!full) return;

  const uint32_t *roots = PtrBag(HdNewHandles);
  for (uint32_t i = uint32_t(NrNewHandles); i < nrRoots; i++)
    if (roots[i] != 0) CheckFailed("a root slot above the count is not 0", i);

  // Every record: free, or the handle of a bag (the reserved ones apart).
  uint64_t nrFree = 0, nrUsed = 0;
  for (uint32_t h = HandleStart; h < HandleEnd; h += RecordSize) {
    HandleRecord *r = HR(h);
    if (r->type == TFreeHandle) {
      if (h != HdResize) nrFree++;
      continue;
    }
    if (h == HdFree || h == HdResize) continue;
    if (r->data < FirstBag || r->data > freeData) CheckFailed("a handle points outside the bags", h);
    if (BackPtr(h) != h) CheckFailed("a bag does not point back at its handle", h);
    nrUsed++;
  }
  if (nrUsed != nrBags) CheckFailed("handles and bags do not match", uint32_t(nrUsed));
  if (nrFree != uint64_t(NrFreeHandles)) CheckFailed("the free handle count", uint32_t(nrFree));
  uint64_t k = 0;
  for (uint32_t h = FreeHandle; h != 0; h = HR(h)->data) {
    if (!IsRecord(h) || HR(h)->type != TFreeHandle) CheckFailed("the free chain holds a used record", h);
    if (++k > nrFree) CheckFailed("the free chain is too long", h);
  }
  if (k != nrFree) CheckFailed("the free chain is too short", uint32_t(k));
}

// ---- the collector -----------------------------------------------------------

namespace {

// An ordinary collection reports its figures; the extra ones of the stress
// build stay silent, so that output is the same in both builds.
void Collect(bool ordinary) {
  CheckFreeBag();
  if (DropGarbageHandles != nullptr) DropGarbageHandles();
  bool verbose = ordinary && SyKorvel;
  if (verbose) SyFputs("#G  collect garbage, ", 3);

  // Mark, breadth first; the queue runs through the back-pointer words, each
  // queued bag's word holding the next queued handle (0 at the tail).
  uint64_t live = 0;
  Handle head = HdNewHandles, tail = HdNewHandles;
  BackPtr(head) = 0;
  for (const Pin *p = Pins; p != nullptr; p = p->prev) {
    Handle w = p->h;
    if (w == 0 || (w & 1) || BackPtr(w) != w) continue;
    BackPtr(tail) = w;
    BackPtr(w) = 0;
    tail = w;
  }
  while (head != 0) {
    HandleRecord *r = HR(head);
    uint32_t *d = reinterpret_cast<uint32_t *>(WsBase + r->data);
    // The root list's slots from NrNewHandles up are 0: no need to scan them.
    uint32_t n = head == HdNewHandles ? uint32_t(NrNewHandles) : ScanWords(r->type, r->size);
    for (uint32_t i = n; i-- > 0;) {
      // Long runs of immediates and holes (a list of small integers) are
      // passed over 64 words at a time: a word names a bag when it is even
      // and not 0.
      if ((i & 63) == 63) {
        const uint32_t *b = d + i - 63;
        uint32_t bags = 0;
        for (int k = 0; k < 64; k++) bags |= uint32_t(b[k] != 0) & ~b[k];
        if ((bags & 1) == 0) {
          i -= 63;
          continue;
        }
      }
      Handle w = d[i];
      if (w == 0 || (w & 1)) continue;
#if ZEM_GC_STRESS
      if (!IsRecord(w) || HR(w)->type == TFreeHandle)
        CheckFailed("a handle word that names no live handle in a bag of type", r->data + 4 * i, r->type);
#endif
      uint32_t &bp = BackPtr(w);
      if (bp != w) continue;  // marked or queued already
      BackPtr(tail) = w;
      bp = 0;
      tail = w;
    }
    Handle next = d[-1];
    d[-1] = head + 1;
    head = next;
    live++;
  }
  if (ordinary) SyPinfo(1, int64_t(live));
  if (verbose) {
    SyFputs(asStr(uint32_t(live)), 3);
    SyFputs(" used, ", 3);
  }

  // Compact: slide the live bags down, free the handles of the dead ones.
  uint64_t dead = 0;
  uint32_t oldFree = FreeRec()->data;
  uint32_t p = FirstBag - 4, dst = p, end = oldFree - 4;
  uint32_t freeHandle = FreeHandle;  // the free chain, kept here while the walk runs
  uint32_t step = 0;                 // the size of the last dead bag, with its back-pointer
  while (p < end) {
    uint32_t w = Word(p);
    switch (w & 3) {
      case 0: {
        // The step to the next bag depends on a load from the handle record;
        // taken from the previous dead bag when it is the same (the numbers
        // a loop made come in runs of one size), the walk need not wait for
        // that load.  The empty asm keeps the compiler from undoing this.
        HandleRecord *r = HR(w);
        uint32_t real = 4 + uint32_t(Pad4(r->size));
        if (real != step) {
          step = real;
          asm volatile("" : "+r"(step));
        }
        p += step;
        r->type = TFreeHandle;
        r->data = freeHandle;
        freeHandle = w;
        dead++;
        break;
      }
      case 1: {
        Handle h = w - 1;
        HandleRecord *r = HR(h);
        uint32_t len = 4 + uint32_t(Pad4(r->size));
        Word(dst) = h;
        r->data = dst + 4;
        if (dst != p) memmove(WsBase + dst + 4, WsBase + p + 4, len - 4);
        dst += len;
        p += len;
        break;
      }
      case 2:
        p += w + 2;
        break;
      default:
        SyFputs("Korvel: is caught off base by a bag with tag 3.\n", 3);
        SyExit(1);
    }
  }
  FreeHandle = freeHandle;
  NrFreeHandles += int32_t(dead);
  if (ordinary) SyPinfo(2, int64_t(dead));
  if (verbose) {
    SyFputs(asStr(uint32_t(dead)), 3);
    SyFputs(" dead, ", 3);
  }

  // The reclaimed bytes join the free bag, zeroed.
  memset(WsBase + dst, 0, oldFree - dst);
  HandleRecord *f = FreeRec();
  f->size += oldFree - (dst + 4);
  f->data = dst + 4;
  Word(dst) = HdFree;
  uint64_t free = f->size, total = uint64_t(f->data) + f->size;
  if (ordinary) {
    SyPinfo(3, int64_t(free));
    SyPinfo(4, int64_t(total));
  }
  if (verbose) {
    SyFputs(asStr(uint32_t(free / 1024)), 3);
    SyFputs(" KB free, ", 3);
    SyFputs(asStr(uint32_t(total / 1024)), 3);
    SyFputs(" KB total\n", 3);
  }
#if ZEM_GC_STRESS
  KorvelCheck(ordinary || ++StressCount % 64 == 0);
#endif
}

}  // namespace

void CollectGarb() { Collect(true); }

// ---- bags ----------------------------------------------------------------------

// Every NewBag that the inline path does not finish: the reserved handle of
// Resize, a collection, growth of the root list, the overwrite message.
Handle NewBagSlow(int type, uint32_t size) {
  assert(type >= 0 && type < NrTypes);
  CheckFreeBag();
#if ZEM_GC_STRESS
  Collect(false);  // quiet: the message stays that of the ordinary collections
#endif

  // A handle, then the space; the handle is taken off the chain only when
  // both are there, so that a collection for space sees a sound chain.
  uint64_t need = uint64_t(size) + 4;
  if (!IsResizeCall && FreeHandle == 0) {
    CollectGarb();
    if (NrFreeHandles < EnoughFreeHandles)
      GrowHandles(type, size);
    else if (FewHandlesForLiveData())
      GrowHandles(type, size, true);
    GrowSpace(need, type, size);
  }
  if (FreeRec()->size < need) {
    CollectGarb();
    GrowSpace(need, type, size);
  }
  Handle h;
  if (IsResizeCall) {
    h = HdResize;
  } else {
    h = FreeHandle;
    FreeHandle = HR(h)->data;
    NrFreeHandles--;
  }

  lastType = type;
  lastSize = size;
  HandleRecord *r = HR(h);
  std::memcpy(r, &BagHeader[type], 4);
  r->size = size;
  HandleRecord *f = FreeRec();
  uint32_t d = f->data;
  uint32_t step = 4 + uint32_t(Pad4(size));
  r->data = d;
  Word(d - 4) = h;
  f->data = d + step;
  f->size -= step;
  std::memcpy(f, &BagHeader[TFree], 4);
  Word(d + step - 4) = HdFree;

  if (!IsResizeCall) {
    PtrBag(HdNewHandles)[NrNewHandles++] = h;
    if (uint64_t(NrNewHandles) * 4 >= BagSize(HdNewHandles)) GrowRoots();
  }
  return h;
}

void Resize(Handle h, uint32_t size) {
  assert(h != 0 && !(h & 1));
  if (h == 0 || (h & 1)) return;
  HandleRecord *r = HR(h);
  uint32_t o = r->size;
  int type = r->type;
  uint64_t po = Pad4(o), ps = Pad4(size);

  if (ps <= po) {
    char *d = BagData(h);
    if (ps < po) {
      uint32_t ko = ScanWords(type, o), ks = ScanWords(type, size);
      if (ks < ko) {
        uint64_t len = ps - 4 * uint64_t(ks), have = po - 4 * uint64_t(ko);
        memmove(d + 4 * ks, d + 4 * ko, len < have ? len : have);
      }
      Word(r->data + ps) = uint32_t(po - ps - 2);  // the rest becomes a hole
    }
    // Bytes dropped from the end read as zero if the bag grows again.
    if (size < o) memset(d + size, 0, ps - size);
    r->size = size;
    return;
  }

  uint32_t ko = ScanWords(type, o), ks = ScanWords(type, size);
#if !ZEM_GC_STRESS
  // The last bag grows into the free bag when that has the room and its raw
  // data stays where it is: nothing is copied and no hole is left, so a list
  // that grows one entry at a time, alone, needs no collection.  (The stress
  // build always moves the bag, so that a data pointer kept across Resize is
  // caught.)
  HandleRecord *f = FreeRec();
  if (r->data + po + 4 == f->data && ps - po <= f->size && (ks == ko || po == 4 * uint64_t(ko))) {
    CheckFreeBag();
    uint32_t step = uint32_t(ps - po);
    Word(r->data + po) = 0;  // the free bag's back-pointer word becomes data
    f->data += step;
    f->size -= step;
    Word(f->data - 4) = HdFree;
    r->size = size;
    lastType = type;
    lastSize = size;
    return;
  }
#endif
  IsResizeCall = true;
  Handle n = NewBagSlow(type, size);
  IsResizeCall = false;
  r = HR(h);
  char *od = BagData(h), *nd = BagData(n);
  memcpy(nd, od, 4 * uint64_t(ko));
  uint64_t len = po - 4 * uint64_t(ko), room = ps - 4 * uint64_t(ks);
  memcpy(nd + 4 * ks, od + 4 * ko, len < room ? len : room);
  Word(r->data - 4) = uint32_t(po + 2);  // the old bag becomes a hole
  r->data = HR(n)->data;
  r->size = size;
  BackPtr(h) = h;
}

// ---- levels ----------------------------------------------------------------------

void AddToLevelSlow(Handle h) {
  PtrBag(HdNewHandles)[NrNewHandles++] = h;
  if (uint64_t(NrNewHandles) * 4 >= BagSize(HdNewHandles)) GrowRoots();
}

void EnterKernelSlow() {
  NrNewHandles++;
  if (uint64_t(NrNewHandles) * 4 >= BagSize(HdNewHandles)) GrowRoots();
}

void ExitKernelAll() {
  Handle *slot = PtrBag(HdNewHandles);
  int32_t n = NrNewHandles;
  int32_t p = 0;
  while (p < n && slot[p] != 0) p++;
  for (int32_t i = p; i < n; i++) slot[i] = 0;
  NrNewHandles = p;
}

// ---- start-up ----------------------------------------------------------------------

void InitKorvel() {
  int64_t want = SyMemory;
  if (want < 32768) want = 32768;
  uint64_t m = Round1024(uint64_t(want));
  SyMemory = int64_t(m);
  char *base = SyGetmem(int64_t(m));
  if (base == reinterpret_cast<char *>(-1) || base == nullptr || m > WsLimit) {
    SyFputs("Korvel: can not get memory for the initial workspace.\n", 3);
    SyExit(1);
  }
  WsBase = base;
  WsSize = m;
  for (int t = 0; t < NrTypes; t++) {
    HandleRecord head{};
    head.type = uint8_t(t);
    std::memcpy(head.tag, Size[t].tag, 3);
    std::memcpy(&BagHeader[t], &head, 4);
  }

  // The free bag takes the last three quarters; the handle area the first.
  HdFree = HandleStart;
  uint32_t freeSize = uint32_t((3 * m / 4 - 4) & ~uint64_t(3));
  uint32_t freeData = uint32_t(m - freeSize);
  HandleRecord *f = HR(HdFree);
  f->type = TFree;
  memcpy(f->tag, Size[TFree].tag, 3);
  f->size = freeSize;
  f->data = freeData;
  Word(freeData - 4) = HdFree;

  FreeHandle = 0;
  NrFreeHandles = 0;
  uint32_t h = HdFree + RecordSize;
  uint32_t last = 0;
  for (; h + RecordSize <= freeData - 4; h += RecordSize) {
    HR(h)->type = TFreeHandle;
    HR(h)->data = 0;
    if (last) HR(last)->data = h;
    else FreeHandle = h;
    last = h;
    NrFreeHandles++;
  }
  HandleEnd = h;

  // The root list, then the reserved handle of Resize.
  HdNewHandles = FreeHandle;
  FreeHandle = HR(HdNewHandles)->data;
  NrFreeHandles--;
  HandleRecord *rl = HR(HdNewHandles);
  rl->type = TList;
  memcpy(rl->tag, Size[TList].tag, 3);
  rl->size = RootListSize;
  rl->data = freeData;
  Word(freeData - 4) = HdNewHandles;
  FirstBag = freeData;
  f->data = freeData + RootListSize + 4;
  f->size = freeSize - (RootListSize + 4);
  Word(f->data - 4) = HdFree;

  HdResize = FreeHandle;
  FreeHandle = HR(HdResize)->data;
  NrFreeHandles--;
  HR(HdResize)->data = 0;
  IsResizeCall = false;
  NrNewHandles = 0;
  lastType = 0;
  lastSize = 0;
}

// ---- texts and queries ----------------------------------------------------------------

const char *asStr(uint32_t n) {
  static char buf[7];
  int i = 6;
  buf[6] = 0;
  do {
    buf[--i] = char('0' + n % 10);
    n /= 10;
  } while (n != 0 && i > 0);
  while (i > 0) buf[--i] = ' ';
  return buf;
}

bool IsLiveHandle(uint32_t h) {
  if (WsBase == nullptr) return false;
  if (h < HdFree + 3 * RecordSize || !IsRecord(h)) return false;  // the three reserved records
  return HR(h)->type != TFreeHandle;
}
