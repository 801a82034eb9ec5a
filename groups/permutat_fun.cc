// Permutations: the printers (cycle notation, and the literal with variable
// points), the built-in functions, and the two kernels through which the
// lists act with a permutation on tuples and sets.
//
// The built-ins that need marks use the words of HdPerm in the width of the
// permutation at hand and clear them before they return or call Error.
#include <algorithm>
#include <vector>

#include "groups/permutat.h"
#include "groups/permutat_data.h"
#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/integer.h"

// ---- printing -----------------------------------------------------------------------

// The field width of every point follows the degree: 1 up to degree 9, 2 up
// to 99, 3 up to 999, 4 up to 9999, else 5.
static int FieldWidth(uint32_t n) {
  if (n <= 9) return 1;
  if (n <= 99) return 2;
  if (n <= 999) return 3;
  if (n <= 9999) return 4;
  return 5;
}
static const char *const FirstPointFormat[6] = {"", "%>(%>%1d%<", "%>(%>%2d%<", "%>(%>%3d%<",
                                                "%>(%>%4d%<", "%>(%>%5d%<"};
static const char *const NextPointFormat[6] = {"", ",%>%1d%<", ",%>%2d%<", ",%>%3d%<", ",%>%4d%<",
                                               ",%>%5d%<"};

// Cycle notation: the cycles in the order of their smallest points, each
// beginning at its smallest point; "()" for the identity of any degree.  The
// points already printed are marked in a bit array of the printer's own, so
// that the first unmarked moved point met is the smallest of a new cycle:
// printing is linear in the degree and allocates nothing in the workspace.
template <class T>
static void PrPermT(Handle hp) {
  uint32_t n = DegPerm(hp);
  const char *first = FirstPointFormat[FieldWidth(n)];
  const char *next = NextPointFormat[FieldWidth(n)];
  std::vector<uint64_t> printed((n + 63) / 64);
  auto mark = [&](uint32_t i) { printed[i / 64] |= uint64_t(1) << (i % 64); };
  bool any = false;
  for (uint32_t i = 0; i < n; i++) {
    if (printed[i / 64] >> (i % 64) & 1) continue;
    uint32_t j = PermEntries<T>(hp)[i];
    if (j == i) continue;
    any = true;
    mark(i);
    Pr(first, int64_t(i) + 1);
    for (; j != i; j = PermEntries<T>(hp)[j]) {
      mark(j);
      Pr(next, int64_t(j) + 1);
    }
    Pr("%<)");
  }
  if (!any) Pr("()");
}

static void PrPermP(Handle hp) { PrPermT<uint16_t>(hp); }
static void PrPermQ(Handle hp) { PrPermT<uint32_t>(hp); }

// A literal with variable points, as it appears in a printed function.
static void PrMakeperm(Handle lit) {
  uint32_t ncycles = BagSize(lit) / 4;
  for (uint32_t c = 0; c < ncycles; c++) {
    Pr("%>(");
    uint32_t len = BagSize(PtrBag(lit)[c]) / 4;
    for (uint32_t j = 0; j < len; j++) {
      if (j > 0) Pr(",");
      Pr("%>");
      Print(PtrBag(PtrBag(lit)[c])[j]);
      Pr("%<");
    }
    Pr("%<)");
  }
}

// ---- cycles -------------------------------------------------------------------------

// n mod m for a nonnegative language integer n and 0 < m < 2^28.  ModInt
// may allocate: callers take their pointers again afterwards.
static uint32_t ModSmall(Handle n, uint32_t m) {
  if (IsSmallInt(n)) return uint32_t(HdToInt(n)) % m;
  return uint32_t(HdToInt(ModInt(n, IntToHd(int32_t(m)))));
}

// The inverse of a modulo m, for gcd(a, m) = 1 and m > 1.
static uint32_t InverseMod(uint32_t a, uint32_t m) {
  int64_t r0 = m, r1 = a % m, s0 = 0, s1 = 1;
  while (r1 != 0) {
    int64_t q = r0 / r1, t = r0 - q * r1;
    r0 = r1;
    r1 = t;
    t = s0 - q * s1;
    s0 = s1;
    s1 = t;
  }
  return uint32_t(((s0 % int64_t(m)) + int64_t(m)) % int64_t(m));
}

// The order: the least common multiple of the cycle lengths, as an integer
// of any size.
template <class T>
static Handle OrderPermT(Handle hp) {
  GrowScratch(BagSize(hp));
  uint32_t d = DegPerm(hp);
  Handle order = IntToHd(1);
  const T *p = PermEntries<T>(hp);
  T *mark = Scratch<T>();
  for (uint32_t i = 0; i < d; i++) {
    if (mark[i] || p[i] == i) continue;
    uint32_t len = MarkCycle(p, mark, i);
    uint32_t g = EuclidWords(len, ModSmall(order, len));
    if (len / g != 1) order = ProdInt(order, IntToHd(int32_t(len / g)));
    p = PermEntries<T>(hp);
    mark = Scratch<T>();
  }
  ClearScratch<T>(d);
  return order;
}

template <class T>
static Handle SignPermT(Handle hp) {
  GrowScratch(BagSize(hp));
  uint32_t d = DegPerm(hp);
  const T *p = PermEntries<T>(hp);
  T *mark = Scratch<T>();
  uint32_t even = 0;
  for (uint32_t i = 0; i < d; i++)
    if (!mark[i] && p[i] != i) even += (MarkCycle(p, mark, i) & 1) == 0;
  ClearScratch<T>(d);
  return IntToHd(even & 1 ? -1 : 1);
}

// The generator of the cyclic group spanned by p that is least in the order
// of permutations.  Cycle by cycle from the smallest point, the exponent x is
// kept modulo l, the least common multiple of the cycle lengths so far; on a
// cycle of length L the exponents still allowed are the h prime to L with
// h = x mod gcd(l, L), and the one that sends the cycle's smallest point
// furthest down is taken.  x then becomes the least x + t*l that is h modulo
// L, with t = ((h - x)/c) * (l/c)^-1 mod L/c for c = gcd(l, L).
template <class T>
static Handle SmallestGeneratorPermT(Handle hp) {
  GrowScratch(BagSize(hp));
  uint32_t d = DegPerm(hp);
  Handle hr = NewBag(PermType<T>, BagSize(hp));
  Handle x = INT_0, l = IntToHd(1);
  const T *p = PermEntries<T>(hp);
  T *mark = Scratch<T>();
  T *r = PermEntries<T>(hr);
  for (uint32_t i = 0; i < d; i++) {
    if (mark[i]) continue;
    uint32_t len = MarkCycle(p, mark, i);
    if (len == 1) {
      r[i] = T(i);
      continue;
    }
    uint32_t lm = ModSmall(l, len);
    uint32_t xm = ModSmall(x, len);
    uint32_t c = EuclidWords(len, lm), e = xm % c;
    p = PermEntries<T>(hp);
    mark = Scratch<T>();
    r = PermEntries<T>(hr);
    // Admissible k: prime to L and e modulo c (k = 0 is not, as L > 1).
    // One exists, since x is prime to l and so e to c.
    uint32_t h = 1, best = UINT32_MAX, j = p[i];
    for (uint32_t k = 1; k < len; k++, j = p[j])
      if (j < best && k % c == e && EuclidWords(len, k) == 1) {
        best = j;
        h = k;
      }
    if (best == UINT32_MAX) best = p[i];
    // On this cycle the result is p^h.
    uint32_t a = i, b = best;
    do {
      r[a] = T(b);
      a = p[a];
      b = p[b];
    } while (a != i);
    uint32_t lc = len / c;
    if (lc > 1) {
      uint32_t diff = (h + len - xm) % len / c;
      uint32_t t = uint32_t(uint64_t(diff) * InverseMod(lm / c, lc) % lc);
      if (t != 0) x = SumInt(x, ProdInt(IntToHd(int32_t(t)), l));
      l = ProdInt(l, IntToHd(int32_t(lc)));
      p = PermEntries<T>(hp);
      mark = Scratch<T>();
      r = PermEntries<T>(hr);
    }
  }
  ClearScratch<T>(d);
  return hr;
}

// ---- the built-ins ------------------------------------------------------------------

static Handle FunIsPerm(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsPerm( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsPerm: function must return a value");
  return BoolHd(IsPerm(v));
}

// The permutation mapping i to list[i]; the list is turned into the plain
// layout in place, and HdPerm marks the images met so far.
template <class T>
static Handle PermListT(Handle list, uint32_t n) {
  GrowScratch(n * uint32_t(sizeof(T)));
  Handle hr = NewBag(PermType<T>, n * uint32_t(sizeof(T)));
  T *mark = Scratch<T>();
  T *r = PermEntries<T>(hr);
  const Handle *w = PtrBag(list);
  for (uint32_t k = 1; k <= n; k++) {
    Handle v = w[k];
    const char *msg = nullptr;
    if (v == 0)
      msg = "PermList: <list>[%d] must be defined";
    else if (!IsSmallInt(v))
      msg = "PermList: <list>[%d] must be integer";
    else if (HdToInt(v) < 1 || uint32_t(HdToInt(v)) > n)
      msg = "PermList: <list>[%d] must lie in [1..%d]";
    else if (mark[HdToInt(v) - 1])
      msg = "PermList: <point> %d must occur only once";
    if (msg != nullptr) {
      ClearScratch<T>(n);
      // "<point> %d" names the value, the other texts the position.
      bool repeated = IsSmallInt(v) && HdToInt(v) >= 1 && uint32_t(HdToInt(v)) <= n;
      if (repeated) return Error(msg, HdToInt(v));
      return Error(msg, int(k), int(n));
    }
    uint32_t img = uint32_t(HdToInt(v)) - 1;
    mark[img] = 1;
    r[k - 1] = T(img);
  }
  ClearScratch<T>(n);
  return hr;
}

static Handle FunPermList(Handle call) {
  const char *usage = "usage: PermList( <list> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle list = EvalArg(call, 1);
  if (!IS_LIST(list)) return Error(usage);
  PLAIN_LIST(list);
  uint32_t n = uint32_t(LenPlist(list));
  if (n > 65536) return PermListT<uint32_t>(list, n);
  return PermListT<uint16_t>(list, n);
}

static Handle FunLargestMovedPointPerm(Handle call) {
  const char *usage = "usage: LargestMovedPointPerm( <perm> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle hp = EvalArg(call, 1);
  if (!IsPerm(hp)) return Error(usage);
  uint32_t i = ByWidth(hp, [&]<class T>() {
    const T *p = PermEntries<T>(hp);
    uint32_t k = DegPerm(hp);
    while (k > 0 && p[k - 1] == k - 1) k--;
    return k;
  });
  if (i == 0) return Error("LargestMovedPointPerm: <perm> must not be the identity");
  return IntToHd(int32_t(i));
}

// Evaluates and checks the two arguments of CycleLengthPermInt and
// CyclePermInt.  Answers 0 with both set, or the value Error returned.
static Handle PermAndPoint(Handle call, const char *name, Handle &hp, uint32_t &pt) {
  hp = EvalArg(call, 1);
  if (!IsPerm(hp)) return Error("%s: <perm> must be a permutation", name);
  Handle v = EvalArg(call, 2);
  if (!IsSmallInt(v) || HdToInt(v) < 1) return Error("%s: <point> must be an integer", name);
  pt = uint32_t(HdToInt(v)) - 1;
  return 0;
}

// The length of the cycle of p through point pt (counted from 0).
static uint32_t CycleLength(Handle hp, uint32_t pt) {
  if (pt >= DegPerm(hp)) return 1;
  return ByWidth(hp, [&]<class T>() {
    const T *p = PermEntries<T>(hp);
    uint32_t len = 1;
    for (uint32_t j = p[pt]; j != pt; j = p[j]) len++;
    return len;
  });
}

static Handle FunCycleLengthPermInt(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: CycleLengthPermInt( <perm>, <point> )");
  Handle hp;
  uint32_t pt;
  if (Handle err = PermAndPoint(call, "CycleLengthPermInt", hp, pt)) return err;
  return IntToHd(int32_t(CycleLength(hp, pt)));
}

// The points of the cycle through point, beginning with it and following p:
// the cycle is walked once for its length, then once more into one list of
// exactly that length.
static Handle FunCyclePermInt(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: CyclePermInt( <perm>, <point> )");
  Handle hp;
  uint32_t pt;
  if (Handle err = PermAndPoint(call, "CyclePermInt", hp, pt)) return err;
  uint32_t len = CycleLength(hp, pt);
  Handle res = NewPlist(int(len));
  Handle *w = PtrBag(res);
  w[1] = IntToHd(int32_t(pt) + 1);
  if (len > 1)
    ByWidth(hp, [&]<class T>() {
      const T *p = PermEntries<T>(hp);
      uint32_t k = 2;
      for (uint32_t j = p[pt]; j != pt; j = p[j]) w[k++] = IntToHd(int32_t(j) + 1);
    });
  return res;
}

// The one-argument built-ins that take a permutation, each with its usage
// text and the message for an argument that is no permutation.
template <Handle (*F16)(Handle), Handle (*F32)(Handle)>
static Handle OnePerm(Handle call, const char *usage, const char *notPerm) {
  if (NrArgs(call) != 1) return Error(usage);
  Handle hp = EvalArg(call, 1);
  if (!IsPerm(hp)) return Error(notPerm);
  return HR(hp)->type == TPerm16 ? F16(hp) : F32(hp);
}

static Handle FunOrderPerm(Handle call) {
  return OnePerm<OrderPermT<uint16_t>, OrderPermT<uint32_t>>(call, "usage: OrderPerm( <perm> )",
                                                             "OrderPerm: <perm> must be a permutation");
}

static Handle FunSignPerm(Handle call) {
  return OnePerm<SignPermT<uint16_t>, SignPermT<uint32_t>>(call, "usage: SignPerm( <perm> )",
                                                           "SignPerm: <perm> must be a permutation");
}

static Handle FunSmallestGeneratorPerm(Handle call) {
  return OnePerm<SmallestGeneratorPermT<uint16_t>, SmallestGeneratorPermT<uint32_t>>(
      call, "usage: SmallestGeneratorPerm( <perm> )", "SmallestGeneratorPerm: <perm> must be a permutation");
}

// ---- the list actions ---------------------------------------------------------------

// The images of the entries of a list under a permutation, as a new plain
// list of the same length filled from the last entry to the first.  A small
// integer is mapped through the entries directly; any other entry goes to
// the power table, which may run code of the language, so the list is read
// afresh at each position.  A hole stays a hole.  allSmall tells whether
// every image is a small integer.
static Handle ImagesPerm(Handle list, Handle hp, bool &allSmall) {
  int n = LenList(list);
  Handle res = NewPlist(n);
  uint32_t d = DegPerm(hp);
  bool wide = HR(hp)->type == TPerm32;
  allSmall = true;
  for (int k = n; k >= 1; k--) {
    Handle x = FetchF(list, k);
    if (x == 0) continue;
    Handle img;
    if (IsSmallInt(x)) {
      int32_t v = HdToInt(x);
      if (v <= 0)
        img = Error("Perm Op: point must be positive (%d)", v);
      else if (uint32_t(v) > d)
        img = x;
      else
        img = IntToHd(int32_t(wide ? PermEntries<uint32_t>(hp)[v - 1] : PermEntries<uint16_t>(hp)[v - 1]) + 1);
    } else {
      img = POW(x, hp);
    }
    if (img == 0) continue;
    if (!IsSmallInt(img)) allSmall = false;
    PtrBag(res)[k] = img;
  }
  return res;
}

Handle OnTuplesPerm(Handle list, Handle perm) {
  bool allSmall;
  return ImagesPerm(list, perm, allSmall);
}

// Removes the holes and then the adjacent entries equal to the last one
// kept (as equal answers), and shrinks the list when anything went.
template <class Equal>
static void SqueezePlist(Handle res, Equal equal) {
  int n = LenPlist(res), kept = 0;
  for (int k = 1; k <= n; k++) {
    Handle v = PtrBag(res)[k];
    if (v == 0) continue;
    if (kept > 0 && equal(PtrBag(res)[kept], v)) continue;
    PtrBag(res)[++kept] = v;
  }
  if (kept == n) return;
  for (int k = kept + 1; k <= n; k++) PtrBag(res)[k] = 0;
  Resize(res, uint32_t(kept + 1) * 4);
  SetLenPlist(res, kept);
}

Handle OnSetsPerm(Handle set, Handle perm) {
  bool allSmall;
  Handle res = ImagesPerm(set, perm, allSmall);
  int n = LenPlist(res);
  if (allSmall) {
    // Small integers sort by their raw words read as signed numbers.  A
    // value returned from an error's break loop may repeat an image, so the
    // duplicates are removed to keep the set a set.
    int32_t *w = reinterpret_cast<int32_t *>(PtrBag(res));
    std::sort(w + 1, w + 1 + n);
    SqueezePlist(res, [](Handle a, Handle b) { return a == b; });
    Retype(res, TSet);
    return res;
  }
  SqueezePlist(res, [](Handle, Handle) { return false; });
  n = LenPlist(res);
  // Shell sort with the increments 1, 4, 13, 40, ...: an entry moves left
  // while it is less than the one h places before it.  The comparisons may
  // run code of the language, so the list is read through its handle.
  int h = 1;
  while (9 * h + 4 < n) h = 3 * h + 1;
  for (; h > 0; h /= 3)
    for (int i = h + 1; i <= n; i++) {
      Handle v = PtrBag(res)[i];
      int k = i;
      while (h < k && LT(v, PtrBag(res)[k - h]) == HdTrue) {
        PtrBag(res)[k] = PtrBag(res)[k - h];
        k -= h;
      }
      PtrBag(res)[k] = v;
    }
  SqueezePlist(res, [](Handle a, Handle b) { return EQ(a, b) == HdTrue; });
  return res;
}

// ---- start-up -----------------------------------------------------------------------

void InitPermutatFuncs() {
  InstPrFunc(TPerm16, PrPermP);
  InstPrFunc(TPerm32, PrPermQ);
  InstPrFunc(TMakePerm, PrMakeperm);
  InstIntFunc("IsPerm", FunIsPerm);
  InstIntFunc("PermList", FunPermList);
  InstIntFunc("LargestMovedPointPerm", FunLargestMovedPointPerm);
  InstIntFunc("CycleLengthPermInt", FunCycleLengthPermInt);
  InstIntFunc("CyclePermInt", FunCyclePermInt);
  InstIntFunc("OrderPerm", FunOrderPerm);
  InstIntFunc("SignPerm", FunSignPerm);
  InstIntFunc("SmallestGeneratorPerm", FunSmallestGeneratorPerm);
}
