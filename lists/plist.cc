// Plain lists: the general list representation, its column of the list
// tables, the growth rule, and the list literal with its reference "~" to the
// outermost literal under construction.
#include "lists/plist.h"

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/record.h"

Handle NewPlist(int n) {
  Handle l = NewBag(TList, 4 * (uint32_t(n) + 1));
  SetLenPlist(l, n);
  return l;
}

// Room for position p beyond the length: a jump far beyond the capacity gets
// exactly what it needs, anything nearer an eighth plus 4 more.
void GrowPlist(Handle l, int p) {
  int64_t c = CapPlist(l);
  int64_t more = c + c / 8 + 4;
  if (p > more)
    Resize(l, 4 * (uint32_t(p) + 1));
  else if (p > c)
    Resize(l, uint32_t(4 * (more + 1)));
  SetLenPlist(l, p);
}

static Handle ElmPlist(Handle list, int pos) {
  if (pos >= 1 && pos <= LenPlist(list)) {
    Handle e = PtrBag(list)[pos];
    if (e != 0) return e;
  }
  return Error("List Element: <list>[%d] must have a value", pos);
}

static Handle ElmfPlist(Handle list, int pos) { return PtrBag(list)[pos]; }

static Handle ElmsPlist(Handle list, Handle poss) {
  int n = LenPlist(list);
  if (BagType(poss) == TRange) {
    auto [m, f, d, beyond] = RangePositionsOf(poss, n);
    if (beyond != 0) return Error("List Elements: <list>[%d] must have a value", beyond);
    Handle res = NewPlist(m);
    Handle *src = PtrBag(list), *dst = PtrBag(res);
    for (int i = 1, p = f; i <= m; ++i, p += d) {
      if (src[p] == 0) return Error("List Elements: <list>[%d] must have a value", p);
      dst[i] = src[p];
    }
    return res;
  }
  int m = LenList(poss);
  Handle res = NewPlist(m);
  for (int i = 1; i <= m; ++i) {
    Handle hp = BagType(poss) == TList ? PtrBag(poss)[i] : ELMF_LIST(poss, i);
    int p = HdToInt(hp);
    Handle e = (p >= 1 && p <= n) ? PtrBag(list)[p] : 0;
    if (e == 0) return Error("List Elements: <list>[%d] must have a value", p);
    PtrBag(res)[i] = e;
  }
  return res;
}

Handle AssPlist(Handle list, int pos, Handle val) {
  if (pos > LenPlist(list)) GrowPlist(list, pos);
  PtrBag(list)[pos] = val;
  return val;
}

// A new plain list holding the entries of a plain list.
static Handle CopyPlist(Handle l) {
  int n = LenPlist(l);
  Handle c = NewPlist(n);
  std::memcpy(PtrBag(c) + 1, PtrBag(l) + 1, 4 * size_t(n));
  return c;
}

Handle AsssPlist(Handle list, Handle poss, Handle vals) {
  // The values are read while the list is written: when they are the list
  // itself, read them from a copy, so that l{[3, 2, 1]} := l reverses l.
  Handle result = vals;
  if (vals == list) vals = CopyPlist(list);
  int n = LenPlist(list);
  if (BagType(poss) == TRange) {
    int m = HdToInt(PtrBag(poss)[0]);
    int f = HdToInt(PtrBag(poss)[1]);
    int d = HdToInt(PtrBag(poss)[2]);
    int64_t last = int64_t(f) + int64_t(d) * (m - 1);
    int q = n;
    if (f > q) q = f;
    if (last > q) q = int(last);
    if (q > n) GrowPlist(list, q);
    for (int i = 1, p = f; i <= m; ++i, p += d) {
      Handle v = BagType(vals) == TList ? PtrBag(vals)[i] : ELMF_LIST(vals, i);
      PtrBag(list)[p] = v;
    }
    return result;
  }
  // The positions are read while the list is written: when they are the list
  // itself, read them from a copy.
  Handle ps = poss;
  int m = LenList(poss);
  if (poss == list) {
    ps = NewPlist(m);
    std::memcpy(PtrBag(ps) + 1, PtrBag(list) + 1, 4 * size_t(m));
  }
  int q = n;
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(BagType(ps) == TList ? PtrBag(ps)[i] : ELMF_LIST(ps, i));
    if (p > q) q = p;
  }
  if (q > n) GrowPlist(list, q);
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(BagType(ps) == TList ? PtrBag(ps)[i] : ELMF_LIST(ps, i));
    Handle v = BagType(vals) == TList ? PtrBag(vals)[i] : ELMF_LIST(vals, i);
    if (p >= 1 && p <= LenPlist(list)) PtrBag(list)[p] = v;
  }
  return result;
}

static int PosPlist(Handle list, Handle val, int start) {
  for (int i = start + 1;; ++i) {
    if (BagType(list) != TList) {
      // The comparisons changed the list's representation: go on through its table.
      return POS_LIST(list, val, i - 1);
    }
    if (i > LenPlist(list)) return 0;
    Handle e = PtrBag(list)[i];
    if (e == 0) continue;
    if (e == val || EQ(e, val) == HdTrue) return i;
  }
}

static void PlainPlist(Handle list) {}

// Two plain lists compare as any two lists do.
Handle EqPlist(Handle l, Handle r) { return EqList(l, r); }
Handle LtPlist(Handle l, Handle r) { return LtList(l, r); }

static int IsDensePlist(Handle list) {
  int n = LenPlist(list);
  const Handle *p = PtrBag(list);
  for (int i = 1; i <= n; ++i)
    if (p[i] == 0) return 0;
  return 1;
}

int IsPossPlist(Handle list) {
  int n = LenPlist(list);
  const Handle *p = PtrBag(list);
  for (int i = 1; i <= n; ++i)
    if (!IsSmallInt(p[i]) || int32_t(p[i]) <= 1) return 0;
  return 1;
}

// ---- list literals -------------------------------------------------------------

// Builds the literal into a new list; with a parent, the new list is stored
// into word index of the parent before any entry is evaluated.
Handle MakeList(Handle parent, int index, Handle literal) {
  int n = HdToInt(PtrBag(literal)[0]);
  Handle list = NewPlist(n);
  if (parent != 0 && 4 * (uint32_t(index) + 1) <= BagSize(parent)) PtrBag(parent)[index] = list;
  for (int i = 1; i <= n; ++i) {
    Handle expr = PtrBag(literal)[i];
    if (expr == 0) continue;
    EnterKernel();
    int t = BagType(expr);
    // The entries built so far can be reached through "~", so code run by an
    // entry may have shortened the list or changed its representation; the
    // entry is then assigned like any other.
    bool inPlace = HR(list)->type == TList && i <= LenPlist(list);
    if (t == TMakeList && inPlace) {
      MakeList(list, i, expr);
    } else if (t == TMakeRec && inPlace) {
      MakeRec(list, i, expr);
    } else {
      Handle val;
      if (t == TMakeList)
        val = MakeList(0, 0, expr);
      else if (t == TMakeRec)
        val = MakeRec(0, 0, expr);
      else
        val = EVAL(expr);
      while (val == HdVoid || val == 0) val = Error("List: function must return a value");
      if (HR(list)->type == TList)
        AssPlist(list, i, val);
      else
        ASS_LIST(list, i, val);
    }
    ExitKernel(0);
  }
  return list;
}

namespace {
// Unbinds "~" when the outermost literal is done, also when an error or a
// quit leaves it early.
struct TildeBinding {
  ~TildeBinding() { PtrBag(HdTilde)[0] = 0; }
};
}  // namespace

static Handle EvMakeList(Handle literal) {
  if (PtrBag(HdTilde)[0] != 0) return MakeList(0, 0, literal);
  TildeBinding unbind;
  return MakeList(HdTilde, 0, literal);
}

static void PrMakeList(Handle literal) {
  int n = HdToInt(PtrBag(literal)[0]);
  Pr("%2>[ %2>");
  for (int i = 1; i <= n; ++i) {
    Handle e = PtrBag(literal)[i];
    if (e != 0) {
      if (i > 1) Pr("%<,%< %2>");
      Print(e);
    } else if (i > 1) {
      Pr("%2<,%2>");
    }
  }
  Pr(" %4<]");
}

void InitPlist() {
  TabIsList[TList] = 1;
  TabLenList[TList] = LenPlist;
  TabElmList[TList] = ElmPlist;
  TabElmfList[TList] = ElmfPlist;
  TabElmlList[TList] = ElmfPlist;
  TabElmrList[TList] = ElmfPlist;
  TabElmsList[TList] = ElmsPlist;
  TabAssList[TList] = AssPlist;
  TabAsssList[TList] = AsssPlist;
  TabPosList[TList] = PosPlist;
  TabPlainList[TList] = PlainPlist;
  TabIsDenseList[TList] = IsDensePlist;
  TabIsPossList[TList] = IsPossPlist;
  InstEvFunc(TList, EvList);
  InstPrFunc(TList, PrList);
  TabEq[TList][TList] = EqPlist;
  TabLt[TList][TList] = LtPlist;
  InstEvFunc(TMakeList, EvMakeList);
  InstPrFunc(TMakeList, PrMakeList);
}
