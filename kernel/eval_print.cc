// Print, the one entry through which any object is printed, with the "~"
// paths of objects met again while they are being printed; Copy, the
// structural copy that keeps sharing and cycles; ShallowCopy.
#include <vector>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "system/system.h"

// The objects whose visit mark Print has cleared and not yet restored, so
// that an error that unwinds out of a printer can restore them.
static std::vector<Handle> PrintMarked;

static bool MarkedByPrint(int t) { return t == TPerm16 || t == TPerm32 || (t >= TList && t <= TListX); }
static bool Mutable(int t) { return t >= TList && t <= TListX; }

// Prints the path from the outermost object ("~~") to h, found by a
// depth-first search through plain lists, sets and records.
static void PrintPath(Handle h) {
  constexpr int MaxLevels = 256;
  struct Level {
    Handle bag;
    uint32_t index;
  };
  Level st[MaxLevels];
  int top = 0;
  st[0] = {HdTildePr, 0};
  auto onStack = [&](Handle b) {
    for (int i = 0; i <= top; i++)
      if (st[i].bag == b) return true;
    return false;
  };
  for (;;) {
    Handle cand = PtrBag(st[top].bag)[st[top].index];
    if (cand == h) break;
    if (cand != 0 && !IsSmallInt(cand) && top + 1 < MaxLevels) {
      int t = BagType(cand);
      if ((t == TList || t == TSet || t == TRec) && BagSize(cand) != 0 && !onStack(cand)) {
        st[++top] = {cand, 0};
        continue;
      }
    }
    // Advance to the next word, popping finished levels.  The bottom level
    // is the value word of "~~" alone.
    for (;;) {
      uint32_t words = top == 0 ? 1 : BagSize(st[top].bag) / 4;
      if (st[top].index + 1 < words) {
        st[top].index++;
        break;
      }
      if (top == 0) {
        Pr("~");
        return;
      }
      top--;
    }
  }
  Pr("~");
  for (int i = 1; i <= top; i++) {
    Handle bag = st[i].bag;
    if (BagType(bag) == TRec) {
      Handle name = PtrBag(bag)[st[i].index - 1];
      Pr(".%s", BagData(name));
    } else {
      Pr("[%d]", st[i].index);
    }
  }
}

void Print(Handle h) {
  if (SyIsIntr()) {
    Pr("%c", 3);
    Error("user interrupt while printing");
  }
  if (h == 0) return;
  if (!IsSmallInt(h) && VisitMark(h) == 0) {
    PrintPath(h);
    return;
  }
  if (SyStackLow()) {
    Error("Print: <obj> nested too deeply");
    return;
  }
  Handle *tilde = PtrBag(HdTildePr);
  bool outermost = false;
  if (tilde[0] == 0) {
    tilde[0] = h;
    outermost = true;
  }
  int t = BagType(h);
  bool mark = !IsSmallInt(h) && MarkedByPrint(t);
  if (mark) {
    VisitMark(h) = 0;
    PrintMarked.push_back(h);
  }
  PrTab[t](h);
  if (mark) {
    VisitMark(h) = 1;
    PrintMarked.pop_back();
  }
  if (outermost && PtrBag(HdTildePr)[0] == h) PtrBag(HdTildePr)[0] = 0;
}

void ResetPrintState() {
  for (Handle h : PrintMarked) VisitMark(h) = 1;
  PrintMarked.clear();
  PtrBag(HdTildePr)[0] = 0;
  prPrec = 0;
}

// ---- Copy ---------------------------------------------------------------------
// Four passes over the mutable objects reachable from the source through
// mutable objects: make a zero-filled shadow of each (marking the source),
// forward each source's back-pointer word to its shadow, fill the shadows,
// then restore the back-pointers and marks.  Between the forwarding and the
// end of the clean-up nothing allocates: the collector relies on the
// back-pointer words.

static bool IsMutableBag(Handle h) { return h != 0 && !IsSmallInt(h) && Mutable(BagType(h)); }

// Clears the marks of a partly shadowed structure (after the depth guard fired).
static void CopyUnmark(Handle src) {
  VisitMark(src) = 1;
  int n = NrHandles(BagType(src), BagSize(src));
  for (int i = n - 1; i >= 0; i--) {
    Handle e = PtrBag(src)[i];
    if (IsMutableBag(e) && VisitMark(e) == 0) CopyUnmark(e);
  }
}

static Handle CopyShadow(Handle src, bool &tooDeep) {
  if (SyStackLow()) {
    tooDeep = true;
    return 0;
  }
  Handle dst = NewBag(BagType(src), BagSize(src));
  VisitMark(src) = 0;
  int n = NrHandles(BagType(src), BagSize(src));
  for (int i = n - 1; i >= 0 && !tooDeep; i--) {
    Handle e = PtrBag(src)[i];
    if (IsMutableBag(e) && VisitMark(e) != 0) {
      Handle c = CopyShadow(e, tooDeep);
      PtrBag(dst)[i] = c;
    }
  }
  return dst;
}

static void CopyForward(Handle src, Handle dst) {
  BackPtr(src) = dst;
  int n = NrHandles(BagType(src), BagSize(src));
  for (int i = n - 1; i >= 0; i--) {
    Handle s = PtrBag(src)[i], d = PtrBag(dst)[i];
    if (s != 0 && d != 0) CopyForward(s, d);
  }
}

static void CopyCopy(Handle src, Handle dst) {
  uint32_t size = BagSize(src);
  int n = NrHandles(BagType(src), size);
  if (size > 4u * n) std::memcpy(BagData(dst) + 4 * n, BagData(src) + 4 * n, size - 4 * n);
  for (int i = n - 1; i >= 0; i--) {
    Handle s = PtrBag(src)[i], d = PtrBag(dst)[i];
    if (s != 0 && d != 0) CopyCopy(s, d);
    PtrBag(dst)[i] = (s != 0 && !IsSmallInt(s)) ? Handle(BackPtr(s)) : s;
  }
}

static void CopyCleanup(Handle src) {
  BackPtr(src) = src;
  VisitMark(src) = 1;
  int n = NrHandles(BagType(src), BagSize(src));
  for (int i = n - 1; i >= 0; i--) {
    Handle e = PtrBag(src)[i];
    if (IsMutableBag(e) && VisitMark(e) == 0) CopyCleanup(e);
  }
}

Handle Copy(Handle h) {
  if (!IsMutableBag(h)) return h;
  EnterKernel();
  bool tooDeep = false;
  Handle copy = CopyShadow(h, tooDeep);
  if (tooDeep) {
    CopyUnmark(h);
    ExitKernel(0);
    return Error("Copy: <obj> nested too deeply");
  }
  CopyForward(h, copy);
  CopyCopy(h, copy);
  CopyCleanup(h);
  ExitKernel(copy);
  return copy;
}

static Handle FunCopy(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: Copy( <obj> )");
  return Copy(EvalArg(call, 1));
}

static Handle FunShallowCopy(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: ShallowCopy( <obj> )");
  Handle h = EvalArg(call, 1);
  if (!IsMutableBag(h)) return h;
  Handle c = NewBag(BagType(h), BagSize(h));
  std::memcpy(BagData(c), BagData(h), BagSize(h));
  return c;
}

void InitPrintCopy() {
  InstIntFunc("ShallowCopy", FunShallowCopy);
  InstIntFunc("Copy", FunCopy);
}
