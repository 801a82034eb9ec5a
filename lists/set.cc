// Sets.  A TSet bag has the plain-list layout: word 0 the length n as an
// immediate integer, words 1..n the entries, spare words up to the capacity
// 0.  Its entries are dense, strictly increasing by TabLt, and immutable
// (codes up to 16); membership is a binary search and the set operations are
// merges.  Any assignment into a set makes it a plain list; IsSet makes a
// sorted list a set again.
//
// The comparisons of entries may run code of the language (the operations of
// a record), which may collect garbage and even change the lists at hand, so
// every loop here reads lengths and entries afresh after each comparison and
// never keeps a data pointer across one.
#include "lists/set.h"

#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"

// The scratch bag of UniteSet: a TSet of length 0 whose words are 0 between
// calls.  It grows by the plain growth rule and never shrinks.
static Handle HdUnion;
// Set while a union is merged into HdUnion; a union reached from a
// comparison of that merge uses a bag of its own.
static bool UnionBusy = false;

// ---- reading lists whose representation may change ------------------------------

static inline bool PlainLayout(Handle l) {
  int t = HR(l)->type;
  return t == TList || t == TSet || t == TVector;
}

// The length of a list, and its entry i (0 for a hole or beyond the end).
static inline int Len(Handle l) { return PlainLayout(l) ? LenPlist(l) : LEN_LIST(l); }
static inline Handle Entry(Handle l, int i) {
  if (PlainLayout(l)) return i <= LenPlist(l) ? PtrBag(l)[i] : 0;
  return i <= LEN_LIST(l) ? ELMF_LIST(l, i) : 0;
}

// Makes a list that the set functions write into plain-layout again, should
// code run by a comparison have changed its representation.
static inline void KeepPlainLayout(Handle l) {
  if (!PlainLayout(l)) PLAIN_LIST(l);
}

// A new bag of the list's type holding exactly its n entries.
static Handle CopyPlainLayout(Handle l) {
  int n = LenPlist(l);
  Handle c = NewBag(HR(l)->type, 4 * (uint32_t(n) + 1));
  std::memcpy(PtrBag(c), PtrBag(l), 4 * (size_t(n) + 1));
  return c;
}

// ---- the set column of the list tables ------------------------------------------

static int LenSet(Handle set) { return LenPlist(set); }

static Handle ElmSet(Handle set, int pos) {
  if (pos > LenPlist(set)) return Error("List Element: <list>[%d] must have a value", pos);
  return PtrBag(set)[pos];
}

static Handle ElmfSet(Handle set, int pos) { return PtrBag(set)[pos]; }

static Handle ElmsSet(Handle set, Handle poss) {
  int n = LenPlist(set);
  if (BagType(poss) == TRange) {
    auto [m, f, d, beyond] = RangePositionsOf(poss, n);
    if (beyond != 0) return Error("List Elements: <list>[%d] must have a value", beyond);
    Handle res = NewBag(d > 0 ? TSet : TList, 4 * (uint32_t(m) + 1));
    Handle *src = PtrBag(set), *dst = PtrBag(res);
    dst[0] = IntToHd(m);
    for (int i = 1, p = f; i <= m; ++i, p += d) dst[i] = src[p];
    return res;
  }
  int m = LenList(poss);
  Handle res = NewBag(BagType(poss) == TSet ? TSet : TList, 4 * (uint32_t(m) + 1));
  SetLenPlist(res, m);
  for (int i = 1; i <= m; ++i) {
    int p = HdToInt(ELMF_LIST(poss, i));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    PtrBag(res)[i] = PtrBag(set)[p];
  }
  return res;
}

static Handle AssSet(Handle set, int pos, Handle val) {
  Retype(set, TList);
  return AssPlist(set, pos, val);
}

static Handle AsssSet(Handle set, Handle poss, Handle vals) {
  Retype(set, TList);
  return TabAsssList[TList](set, poss, vals);
}

int SearchSet(Handle set, Handle val, int start) {
  int lo = start, hi = Len(set) + 1;
  while (lo + 1 < hi) {
    int mid = lo + (hi - lo) / 2;
    Handle e = Entry(set, mid);
    if (e != 0 && LessEntries(e, val))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

static int PosSet(Handle set, Handle val, int start) {
  int hi = SearchSet(set, val, start);
  Handle e = hi >= 1 ? Entry(set, hi) : 0;
  return e != 0 && EqualEntries(e, val) ? hi : 0;
}

static void PlainSet(Handle set) {}

static int IsDenseSet(Handle set) { return 1; }

// Two sets hold immutable entries only, but comparing them may still
// allocate (rationals, say): the entries are read afresh each time.
static Handle EqSet(Handle a, Handle b) {
  int n = Len(a);
  if (n != Len(b)) return HdFalse;
  for (int i = 1; i <= n; ++i) {
    Handle x = Entry(a, i), y = Entry(b, i);
    if (x == 0 || y == 0 || !EqualEntries(x, y)) return HdFalse;
  }
  return HdTrue;
}

static Handle LtSet(Handle a, Handle b) {
  int na = Len(a), nb = Len(b);
  int n = na < nb ? na : nb;
  for (int i = 1; i <= n; ++i) {
    Handle x = Entry(a, i), y = Entry(b, i);
    if (x == 0 || y == 0) return BoolHd(x == 0 && y != 0);
    if (EqualEntries(x, y)) continue;
    x = Entry(a, i), y = Entry(b, i);
    if (x == 0 || y == 0) return BoolHd(x == 0 && y != 0);
    return LT(x, y);
  }
  return BoolHd(na < nb);
}

// ---- IsSet, SetList and the sort -------------------------------------------------

int IsSet(Handle value) {
  if (value == 0 || TabIsList[ListCol(value)] == 0) return 0;
  int t = HR(value)->type;
  if (t == TSet) return 1;
  if (t == TRange) {
    if (HdToInt(PtrBag(value)[2]) <= 0) return 0;
    PLAIN_LIST(value);
    Retype(value, TSet);
    return 1;
  }
  if (LEN_LIST(value) == 0) {
    PLAIN_LIST(value);
    Retype(value, TSet);
    return 1;
  }
  if (ELMF_LIST(value, 1) == 0) return 0;
  PLAIN_LIST(value);
  Handle prev = PtrBag(value)[1];
  bool mut = IsMutableEntry(prev);
  for (int i = 2;; ++i) {
    // Code run by a comparison may have changed the list; a list that lost
    // the plain layout is no longer examined.
    if (!PlainLayout(value)) return 0;
    if (i > LenPlist(value)) break;
    Handle e = PtrBag(value)[i];
    if (e == 0) return 0;
    if (IsMutableEntry(e)) mut = true;
    if (!LessEntries(prev, e)) return 0;
    if (!PlainLayout(value) || i > LenPlist(value)) return 0;
    prev = PtrBag(value)[i];
  }
  // Without a mutable entry no comparison ran code of the language, so the
  // list is exactly what was walked.
  if (!mut) Retype(value, TSet);
  return 1;
}

// Shell sort with the distances 1, 4, 13, 40, ... of the raw words of small
// integers, whose order as signed numbers is the order of the integers.  For
// each distance h every chain of entries h apart is sorted by insertion: an
// entry moves down past the larger entries of its chain.

// One pass, an entry at a time.
static void InsertionPass(int32_t *w, int k, int h, int from) {
  for (int i = from; i <= k; ++i) {
    int32_t v = w[i];
    int j = i;
    while (j > h && v < w[j - h]) {
      w[j] = w[j - h];
      j -= h;
    }
    w[j] = v;
  }
}

// One pass for h >= 4, four entries at a time: the entries i .. i+3 lie in
// four different chains, and each lane of a vector moves its entry down its
// own chain, all four in step, so that the compare-and-move needs no
// branch; a lane that has found its place keeps what its row holds.  The
// chains receive their entries in the same order as one at a time, so every
// pass gives the same words.
typedef int32_t Lanes __attribute__((vector_size(16)));
static inline Lanes LoadLanes(const int32_t *p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
static inline void StoreLanes(int32_t *p, Lanes v) { std::memcpy(p, &v, sizeof v); }
static inline bool AnyLane(Lanes m) {
  uint64_t half[2];
  std::memcpy(half, &m, sizeof half);
  return (half[0] | half[1]) != 0;
}

static void InsertionPass4(int32_t *w, int k, int h) {
  int i = h + 1;
  for (; i + 3 <= k; i += 4) {
    Lanes v = LoadLanes(w + i), cur = v, moving = {-1, -1, -1, -1};
    int p = i;
    for (;;) {
      if (p - h < 1) {
        // The lowest lane has reached the start of its chain: the lanes
        // still moving go on one at a time.
        for (int l = 0; l < 4; ++l) {
          if (moving[l] == 0) continue;
          int32_t x = v[l];
          int j = p + l;
          while (j > h && x < w[j - h]) {
            w[j] = w[j - h];
            j -= h;
          }
          w[j] = x;
        }
        break;
      }
      Lanes r = LoadLanes(w + p - h);
      Lanes down = moving & (v < r);
      StoreLanes(w + p, (down & r) | (~down & ((moving & v) | (~moving & cur))));
      moving = down;
      p -= h;
      if (!AnyLane(moving)) break;
      cur = LoadLanes(w + p);
    }
  }
  InsertionPass(w, k, h, i);
}

static void SortSmallInts(int32_t *w, int k) {
  int h = 1;
  while (9 * h + 4 < k) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    if (h >= 4)
      InsertionPass4(w, k, h);
    else
      InsertionPass(w, k, h, h + 1);
  }
}

void SortSetBag(Handle bag, int k, bool mut) {
  bool small = !mut;
  for (int i = 1; small && i <= k; ++i) small = IsSmallInt(PtrBag(bag)[i]);
  int kept = k > 0 ? 1 : 0;
  if (small) {
    int32_t *w = reinterpret_cast<int32_t *>(PtrBag(bag));
    SortSmallInts(w, k);
    for (int i = 2; i <= k; ++i)
      if (w[i] != w[kept]) w[++kept] = w[i];
  } else {
    // The same sort through TabLt.  An entry moves down by swaps, so that it
    // stays in the bag (and alive) while the comparisons run.
    int h = 1;
    while (9 * h + 4 < k) h = 3 * h + 1;
    for (; h > 0; h /= 3)
      for (int i = h + 1; i <= k; ++i)
        for (int j = i; j > h; j -= h) {
          Handle x = PtrBag(bag)[j], y = PtrBag(bag)[j - h];
          if (!LessEntries(x, y)) break;
          Handle *p = PtrBag(bag);
          p[j - h] = p[j];
          p[j] = y;
        }
    for (int i = 2; i <= k; ++i) {
      Handle x = PtrBag(bag)[kept], y = PtrBag(bag)[i];
      if (!EqualEntries(x, y)) PtrBag(bag)[++kept] = PtrBag(bag)[i];
    }
  }
  for (int i = kept + 1; i <= k; ++i) PtrBag(bag)[i] = 0;
  Retype(bag, mut ? TList : TSet);
  if (kept < CapPlist(bag)) Resize(bag, 4 * (uint32_t(kept) + 1));
  SetLenPlist(bag, kept);
}

Handle SetList(Handle list) {
  int n = LenList(list);
  Handle res = NewBag(TSet, 4 * (uint32_t(n) + 1));
  int k = 0;
  bool mut = false;
  if (PlainLayout(list)) {
    const Handle *src = PtrBag(list);
    Handle *dst = PtrBag(res);
    for (int i = 1; i <= n; ++i) {
      Handle e = src[i];
      if (e == 0) continue;
      dst[++k] = e;
      mut |= IsMutableEntry(e);
    }
  } else {
    for (int i = 1; i <= n; ++i) {
      Handle e = ELMF_LIST(list, i);
      if (e == 0) continue;
      PtrBag(res)[++k] = e;
      mut |= IsMutableEntry(e);
    }
  }
  SortSetBag(res, k, mut);
  return res;
}

// ---- the built-ins -------------------------------------------------------------

static Handle FunSet(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: Set( <obj> )");
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error("Set: <list> must be a list");
  if (IsSet(list)) return CopyPlainLayout(list);
  return SetList(list);
}

static Handle FunIsSet(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsSet( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsSet: function must return a value");
  return BoolHd(IsSet(obj));
}

static Handle FunIsEqualSet(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: IsEqualSet( <set1>, <set2> )");
  Handle s1 = EvalArg(call, 1);
  if (!IS_LIST(s1)) return Error("IsEqualSet: <set1> must be a list");
  Handle s2 = EvalArg(call, 2);
  if (!IS_LIST(s2)) return Error("IsEqualSet: <set2> must be a list");
  if (!IsSet(s1)) s1 = SetList(s1);
  if (!IsSet(s2)) s2 = SetList(s2);
  int n = Len(s1);
  if (n != Len(s2)) return HdFalse;
  for (int i = 1; i <= n; ++i) {
    Handle a = Entry(s1, i), b = Entry(s2, i);
    if (a == 0 || b == 0 || !EqualEntries(a, b)) return HdFalse;
  }
  return HdTrue;
}

static Handle FunIsSubsetSet(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: IsSubsetSet( <set1>, <set2> )");
  Handle s1 = EvalArg(call, 1);
  if (!IS_LIST(s1)) return Error("IsSubsetSet: <set1> must be a list");
  Handle s2 = EvalArg(call, 2);
  if (!IS_LIST(s2)) return Error("IsSubsetSet: <set2> must be a list");
  if (!IsSet(s1)) s1 = SetList(s1);
  if (IsSet(s2)) {
    // Merge: each entry of set2 must be met while walking set1.
    int i = 1, j = 1;
    while (i <= Len(s2) && Len(s2) - i <= Len(s1) - j) {
      Handle b = Entry(s2, i), a = Entry(s1, j);
      if (a == 0 || b == 0) break;
      if (EqualEntries(a, b)) {
        ++i;
        ++j;
        continue;
      }
      b = Entry(s2, i), a = Entry(s1, j);
      if (a == 0 || b == 0 || !LessEntries(a, b)) break;
      ++j;
    }
    return BoolHd(i > Len(s2));
  }
  // Each bound entry of set2 is looked up in set1 by binary search.
  PLAIN_LIST(s2);
  for (int i = 1; i <= Len(s2); ++i) {
    Handle b = Entry(s2, i);
    if (b == 0) continue;
    int hi = SearchSet(s1, b, 0);
    Handle a = Entry(s1, hi);
    b = Entry(s2, i);
    if (a == 0 || b == 0 || !EqualEntries(a, b)) return HdFalse;
  }
  return HdTrue;
}

// Evaluates the two arguments of AddSet and RemoveSet: a proper set and a value.
static bool SetAndObj(Handle call, const char *usage, const char *notSet, const char *noValue,
                      Handle &set, Handle &obj, Handle &result) {
  if (NrArgs(call) != 2) {
    result = Error(usage);
    return false;
  }
  set = EvalArg(call, 1);
  obj = EvalArg(call, 2);
  if (!IsSet(set)) {
    result = Error(notSet);
    return false;
  }
  if (obj == HdVoid) {
    result = Error(noValue);
    return false;
  }
  return true;
}

static Handle FunAddSet(Handle call) {
  Handle set, obj, result;
  if (!SetAndObj(call, "usage: AddSet( <set>, <obj> )", "AddSet: <set> must be a proper set",
                 "AddSet: <obj> function must return a value", set, obj, result))
    return result;
  int hi = SearchSet(set, obj, 0);
  KeepPlainLayout(set);
  int n = LenPlist(set);
  if (hi > n + 1) hi = n + 1;
  if (hi <= n) {
    Handle e = PtrBag(set)[hi];
    if (e != 0 && EqualEntries(e, obj)) return HdVoid;
    KeepPlainLayout(set);
    n = LenPlist(set);
    if (hi > n + 1) hi = n + 1;
  }
  if (CapPlist(set) < n + 1) Resize(set, 4 * (uint32_t(n + n / 8 + 4) + 1));
  Handle *p = PtrBag(set);
  std::memmove(p + hi + 1, p + hi, 4 * size_t(n + 1 - hi));
  p[hi] = obj;
  p[0] = IntToHd(n + 1);
  // A set of another representation (a vector) becomes a plain list when it
  // receives an entry, as on any assignment.
  int t = HR(set)->type;
  if ((t == TSet && IsMutableEntry(obj)) || (t != TSet && t != TList)) Retype(set, TList);
  return HdVoid;
}

static Handle FunRemoveSet(Handle call) {
  Handle set, obj, result;
  if (!SetAndObj(call, "usage: RemoveSet( <set>, <obj> )", "RemoveSet: <set> must be a proper set",
                 "RemoveSet: <obj> function must return a value", set, obj, result))
    return result;
  int hi = SearchSet(set, obj, 0);
  Handle e = Entry(set, hi);
  if (e == 0 || !EqualEntries(e, obj)) return HdVoid;
  KeepPlainLayout(set);
  int n = LenPlist(set);
  if (hi > n) return HdVoid;
  Handle *p = PtrBag(set);
  std::memmove(p + hi, p + hi + 1, 4 * size_t(n - hi));
  p[n] = 0;
  p[0] = IntToHd(n - 1);
  return HdVoid;
}

// Evaluates the two arguments of UniteSet, IntersectSet and SubtractSet: a
// set, and a list that is made a set (a new one unless IsSet accepts it).
static bool TwoSets(Handle call, const char *usage, const char *notSet, const char *notList,
                    Handle &s1, Handle &s2, Handle &result) {
  if (NrArgs(call) != 2) {
    result = Error(usage);
    return false;
  }
  s1 = EvalArg(call, 1);
  s2 = EvalArg(call, 2);
  if (!IsSet(s1)) {
    result = Error(notSet);
    return false;
  }
  if (!IS_LIST(s2)) {
    result = Error(notList);
    return false;
  }
  if (!IsSet(s2)) s2 = SetList(s2);
  return true;
}

namespace {
// The bag a union is merged into: HdUnion, or a new bag when a union is
// already being merged there.  Whatever way the merge is left, HdUnion is
// handed back with its words cleared.
struct UnionBag {
  Handle bag;
  bool owner;
  int used = 0;  // words 1..used may be nonzero
  explicit UnionBag(int need) {
    owner = !UnionBusy;
    if (owner) {
      UnionBusy = true;
      bag = HdUnion;
      Room(need);
    } else {
      bag = NewBag(TSet, 4 * (uint32_t(need) + 1));
    }
  }
  void Room(int need) {
    if (need > CapPlist(bag)) {
      GrowPlist(bag, need);
      SetLenPlist(bag, 0);
    }
  }
  void Push(Handle e) {
    Room(used + 1);
    PtrBag(bag)[++used] = e;
  }
  ~UnionBag() {
    if (!owner) return;
    Handle *p = PtrBag(HdUnion);
    for (int i = 1; i <= used; ++i) p[i] = 0;
    p[0] = IntToHd(0);
    UnionBusy = false;
  }
};
}  // namespace

static Handle FunUniteSet(Handle call) {
  Handle s1, s2, result;
  if (!TwoSets(call, "usage: UniteSet( <set1>, <set2> )", "UniteSet: <set1> must be a set",
               "UniteSet: <set2> must be a list", s1, s2, result))
    return result;
  UnionBag u(Len(s1) + Len(s2));
  bool mut2 = false;
  int i = 1, j = 1;
  for (;;) {
    bool in1 = i <= Len(s1), in2 = j <= Len(s2);
    if (!in1 && !in2) break;
    Handle a = in1 ? Entry(s1, i) : 0, b = in2 ? Entry(s2, j) : 0;
    if (in1 && a == 0) {
      ++i;
      continue;
    }
    if (in2 && b == 0) {
      ++j;
      continue;
    }
    if (!in2) {
      u.Push(a);
      ++i;
    } else if (!in1) {
      u.Push(b);
      mut2 |= IsMutableEntry(b);
      ++j;
    } else if (EqualEntries(a, b)) {
      if ((a = Entry(s1, i)) != 0) u.Push(a);
      ++i;
      ++j;
    } else {
      a = Entry(s1, i), b = Entry(s2, j);
      if (a == 0 || b == 0) continue;
      bool less = LessEntries(a, b);
      if (less) {
        if ((a = Entry(s1, i)) != 0) u.Push(a);
        ++i;
      } else {
        if ((b = Entry(s2, j)) != 0) {
          u.Push(b);
          mut2 |= IsMutableEntry(b);
        }
        ++j;
      }
    }
  }
  int k = u.used;
  KeepPlainLayout(s1);
  int n = LenPlist(s1);
  if (k > CapPlist(s1)) GrowPlist(s1, k);
  Handle *dst = PtrBag(s1), *src = PtrBag(u.bag);
  for (int x = 1; x <= k; ++x) {
    dst[x] = src[x];
    src[x] = 0;
  }
  for (int x = k + 1; x <= n; ++x) dst[x] = 0;
  dst[0] = IntToHd(k);
  u.used = 0;
  int t = HR(s1)->type;
  if ((t == TSet && mut2) || (t != TSet && t != TList && k > n)) Retype(s1, TList);
  return HdVoid;
}

// The end of IntersectSet and SubtractSet: set1 keeps its first k entries,
// and a bag much larger than that is shrunk to exactly them.
static void KeepFirst(Handle s1, int k) {
  int cap = CapPlist(s1);
  Handle *p = PtrBag(s1);
  for (int x = k + 1; x <= cap; ++x) p[x] = 0;
  p[0] = IntToHd(k);
  if (cap > k + k / 8 + 4) Resize(s1, 4 * (uint32_t(k) + 1));
}

// Keeps entry i of set1 as its entry k + 1.
static void KeepEntry(Handle s1, int i, int &k) {
  KeepPlainLayout(s1);
  if (i > LenPlist(s1)) return;
  Handle *p = PtrBag(s1);
  p[++k] = p[i];
}

static Handle FunIntersectSet(Handle call) {
  Handle s1, s2, result;
  if (!TwoSets(call, "usage: IntersectSet( <set1>, <set2> )", "IntersectSet: <set1> must be a set",
               "IntersectSet: <set2> must be a list", s1, s2, result))
    return result;
  int i = 1, j = 1, k = 0;
  while (i <= Len(s1) && j <= Len(s2)) {
    Handle a = Entry(s1, i), b = Entry(s2, j);
    if (a == 0 || b == 0) break;
    if (EqualEntries(a, b)) {
      KeepEntry(s1, i, k);
      ++i;
      ++j;
      continue;
    }
    a = Entry(s1, i), b = Entry(s2, j);
    if (a == 0 || b == 0) break;
    if (LessEntries(a, b))
      ++i;
    else
      ++j;
  }
  KeepPlainLayout(s1);
  KeepFirst(s1, k);
  return HdVoid;
}

static Handle FunSubtractSet(Handle call) {
  Handle s1, s2, result;
  if (!TwoSets(call, "usage: SubtractSet( <set1>, <set2> )", "SubtractSet: <set1> must be a set",
               "SubtractSet: <set2> must be a list", s1, s2, result))
    return result;
  int j = 1, k = 0;
  for (int i = 1; i <= Len(s1); ++i) {
    bool equal = false;
    // Pass over the entries of set2 that are less than the entry of set1.
    while (j <= Len(s2)) {
      Handle a = Entry(s1, i), b = Entry(s2, j);
      if (a == 0 || b == 0 || LessEntries(a, b)) break;
      a = Entry(s1, i), b = Entry(s2, j);
      if (a == 0 || b == 0) break;
      if (EqualEntries(a, b)) {
        equal = true;
        break;
      }
      ++j;
    }
    if (equal)
      ++j;
    else
      KeepEntry(s1, i, k);
  }
  KeepPlainLayout(s1);
  KeepFirst(s1, k);
  return HdVoid;
}

// ---- start-up ----------------------------------------------------------------------

void InitSet() {
  TabIsList[TSet] = 1;
  TabLenList[TSet] = LenSet;
  TabElmList[TSet] = ElmSet;
  TabElmfList[TSet] = ElmfSet;
  TabElmlList[TSet] = ElmfSet;
  TabElmrList[TSet] = ElmfSet;
  TabElmsList[TSet] = ElmsSet;
  TabAssList[TSet] = AssSet;
  TabAsssList[TSet] = AsssSet;
  TabPosList[TSet] = PosSet;
  TabPlainList[TSet] = PlainSet;
  TabIsDenseList[TSet] = IsDenseSet;
  TabIsPossList[TSet] = IsPossPlist;
  InstEvFunc(TSet, EvList);
  InstPrFunc(TSet, PrList);
  TabEq[TSet][TSet] = EqSet;
  TabLt[TSet][TSet] = LtSet;

  InstIntFunc("Set", FunSet);
  InstIntFunc("IsSet", FunIsSet);
  InstIntFunc("IsEqualSet", FunIsEqualSet);
  InstIntFunc("IsSubsetSet", FunIsSubsetSet);
  InstIntFunc("AddSet", FunAddSet);
  InstIntFunc("RemoveSet", FunRemoveSet);
  InstIntFunc("UniteSet", FunUniteSet);
  InstIntFunc("IntersectSet", FunIntersectSet);
  InstIntFunc("SubtractSet", FunSubtractSet);

  HdUnion = NewBag(TSet, 4 * (1024 + 1));
  SetLenPlist(HdUnion, 0);
}
