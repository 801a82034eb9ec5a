// The group record of an ag group: its construction routines, the check of a
// record before an operation, the stacks, the driver Collect with its restart,
// the collector installers with the tables they precompute, the central
// weights, and the built-in SetCollectorAgWord.
//
// Installers save the collector's pairs (12 to 15) first; an installer that is
// abandoned on the way (an error, an unwinding) puts them back, so the group
// keeps its previous collector.
#include "aggroups/agcollec.h"

#include "aggroups/agcollec_run.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "aggroups/aggroup.h"
#include "groups/word.h"
#include "kernel/idents.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "numbers/integer.h"
#include "system/system.h"

// Runs collection on ag groups and equips a group record with the tables, stacks and weights that
// its chosen collector reads. Collect takes the row number from pair 7, loads an exponent vector
// and calls that row's routine, growing the stacks and starting over until the routine reports
// success. An installer checks the record, clears the collector's pairs, fills them in again and
// marks its guard done last. Filling is order-dependent, because the table entries are themselves
// products of agwords: the row number must stand before the stacks are made, and table rows are
// built from the highest generator down.
Handle HdRnGenerators, HdRnIdentity, HdRnWords, HdRnPowers, HdRnIndices, HdRnCommutators,
    HdRnCollector, HdRnNumberGenerators, HdRnSaveExponents, HdRnCollectExponents, HdRnUnused,
    HdRnStacks, HdRnAvec, HdRnCentralWeights, HdRnConjugates, HdRnTriples, HdRnQuadruples,
    HdRnCentralSeries, HdRnTupleBound;

Handle AgCheckedGroup;
// CPN counts from 1 because word 0 of a plain list is its length, so PtrBag(list)[CPN] is the
// entry itself.
int CPP, CPN = 1;
Handle HdCPL, HdCPC, HdCPS;

// The position in this table is the number kept in pair 7, and AgStacksOf and CheckCollectorPairs
// use the same numbers, so rows cannot be reordered alone. A search for "combinatorial" stops at
// row 4; InitCombinatorial then stores 4 or 5 by the first relative order, not by the row it was
// given.
const AgCollectorRow Collectors[6] = {
    {"single", InitSingle, AgSingle},
    {"triple", InitTriple, AgTriple},
    {"quadruple", InitQuadr, AgQuadruple},
    {"vaughanlee", InitCombinatorial, AgCombinatorial},
    {"combinatorial", InitCombinatorial, AgCombinatorial2},
    {"combinatorial", InitCombinatorial, AgCombinatorial},
};

// ---- small helpers -------------------------------------------------------------

namespace {

inline bool IsBagOf(Handle h, int type) { return h != 0 && !IsSmallInt(h) && HR(h)->type == type; }

// A list in plain layout (what IsList leaves): its length word and its entries
// lie inside the bag.
inline bool IsPlainLayout(Handle h) {
  if (h == 0 || IsSmallInt(h)) return false;
  int t = HR(h)->type;
  if ((t != TList && t != TSet) || BagSize(h) < 4) return false;
  Handle len = PtrBag(h)[0];
  // The sum is formed in 64 bits so that a huge length word cannot wrap round and pass. A list of
  // length 3 needs 4 * (3 + 1) = 16 bytes.
  return IsSmallInt(len) && HdToInt(len) >= 0 &&
         4 * (uint64_t(HdToInt(len)) + 1) <= BagSize(h);
}

// Looks at type and size alone: 15 pairs of 8 bytes, so at least 120 bytes. After this the pairs
// can be read by position, but their names and values are still unknown.
inline bool IsRecordShape(Handle g) {
  return g != 0 && !IsSmallInt(g) && (HR(g)->type == TRec || HR(g)->type == TAgGroup) &&
         BagSize(g) >= 8 * AgRecPairs;
}

inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }

}  // namespace

bool AgIsPlainList(Handle h) { return IsPlainLayout(h); }

namespace {

Handle NewIntsBag(int type, uint64_t count, int width) {
  return NewWordBag(type, count * uint64_t(width));
}

}  // namespace

// ---- errors ------------------------------------------------------------------------

int AgCollectorShown(Handle g) {
  // Asks for just the 56 bytes up to pair 7, less than IsRecordShape, so a record cut short can
  // still show its collector number in the message.
  if (g == 0 || IsSmallInt(g) || BagSize(g) < 8 * AgCollector) return -1;
  Handle c = AgVal(g, AgCollector);
  return IsSmallInt(c) ? HdToInt(c) : -1;
}

void AgFailFmt(Handle g, const char *format, PrArg a, PrArg b) {
  // The vectors are wiped before the error is reported, since a collection may have stopped
  // halfway and the next one expects collectExponents to be zero. The record may itself be the
  // corrupted thing, or g may be 0 for a usage error, so each bag is tested before it is written.
  if (IsRecordShape(g)) {
    for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch}) {
      Handle v = AgVal(g, pair);
      if (IsBagOf(v, TAgExp)) std::memset(BagData(v), 0, BagSize(v));
    }
  }
  Handle value = ErrorFmt(format, a, b);
  throw AgAbandon{value};
}

void AgCorrupt(Handle g) { AgFail(g, "Corrupted group bag, collector = %d", AgCollectorShown(g)); }

// ---- the check of a record -----------------------------------------------------------

AgStackShape AgStacksOf(int row) {
  // SetStacksAgGroup builds stacks from this shape and CheckCollectorPairs demands the same shape,
  // so a row changed here changes both. TIntNeg entries are 2 bytes wide, the other types 4; slots
  // beyond count hold 0.
  switch (row) {
    case 0: return {4, {TString, TString, TIntPos, TIntPos}};
    case 1:
    case 2: return {3, {TString, TIntNeg, TIntNeg, 0}};
    case 3:
    case 5: return {3, {TString, TIntNeg, TIntPos, 0}};
    case 4: return {2, {TString, TIntNeg, 0, 0}};
    default: return {0, {0, 0, 0, 0}};
  }
}

namespace {

bool ExpectedNames(Handle g) {
  // Holds the addresses of the name handles, not their values, so the values are read at each call
  // although the array is set up once. Pairs 12 to 15 are left out because their names depend on
  // the collector.
  static const Handle *const names[11] = {
      &HdRnGenerators, &HdRnIdentity, &HdRnWords, &HdRnPowers,
      &HdRnIndices, &HdRnCommutators, &HdRnCollector, &HdRnNumberGenerators,
      &HdRnSaveExponents, &HdRnCollectExponents, &HdRnUnused};
  for (int i = 0; i < 11; i++)
    if (AgName(g, i + 1) != *names[i]) return false;
  return true;
}

bool RawInts(Handle h, int type, uint64_t count) {
  return IsBagOf(h, type) && BagSize(h) == 4 * count;
}

// Expects n > 0 and a row from 0 to 5, both settled by CheckRecord before the call.
bool CheckCollectorPairs(Handle g, int n, int row) {
  AgStackShape shape = AgStacksOf(row);
  Handle stacks = AgVal(g, AgStacks);
  if (!IsPlainLayout(stacks) || LenPlist(stacks) != shape.count) return false;
  Handle a13 = AgVal(g, AgAvec), a14 = AgVal(g, AgTable), a5 = AgVal(g, AgIndices);
  // A stack that is one of the raw arrays the collector reads while it writes
  // the stacks would change them under it.
  for (int k = 0; k < shape.count; k++) {
    Handle s = ListEntries(stacks)[k];
    if (!IsBagOf(s, shape.type[k]) || s == a5 || s == a13 || s == a14) return false;
  }
  if (!RawInts(a13, TIntPos, n)) return false;
  const int32_t *v13 = AgInts(a13);
  if (row <= 2) {
    // An avec entry is a generator number above i, or n for none: with n = 4, entry 1 may be 2, 3
    // or 4.
    for (int i = 0; i < n; i++)
      if (v13[i] <= i || v13[i] > n) return false;
    // The length is compared here, not the entries; those are looked at when a collector takes
    // them.
    if (!IsPlainLayout(a14) || uint64_t(LenPlist(a14)) != AgTriSize(n)) return false;
    if (row >= 1) {
      Handle b = AgVal(g, AgTupleBound);
      if (!IsSmallInt(b) || HdToInt(b) < 1) return false;
    }
    return true;
  }
  // the combinatorial rows: weights within the class, the series within n
  if (!IsBagOf(a14, TIntPos) || BagSize(a14) < 8) return false;
  // Entry 0 is the number c of weights and entry k the last generator of weight k, so weights 1,
  // 1, 2, 3, 3 give 3, 1, 2, 4. An entry of -1 stands for a weight that no generator has, as when
  // the weights begin at 2; that is also how c can reach n + 1.
  const int32_t *s = AgInts(a14);
  int c = s[0];
  if (c < 1 || c > n + 1 || BagSize(a14) != 4 * uint32_t(c + 1)) return false;
  for (int k = 1; k <= c; k++)
    if (s[k] < -1 || s[k] >= n || (k > 1 && s[k] < s[k - 1])) return false;
  if (s[c] != n - 1) return false;
  // The weights index the series, so each must lie from 1 to c.
  for (int i = 0; i < n; i++)
    if (v13[i] < 1 || v13[i] > c) return false;
  return true;
}

// The tests run in the order in which later ones depend on them: the shape before any pair is
// read, n before any size is compared with it, the row before it selects the collector's tests.
bool CheckRecord(Handle g) {
  if (!IsRecordShape(g) || !ExpectedNames(g)) return false;
  Handle hn = AgVal(g, AgNumberGenerators);
  // With n at most 32768 the generator numbers run to 32767 and fit the signed 16-bit halves of an
  // agword pair.
  if (!IsSmallInt(hn) || HdToInt(hn) < 0 || HdToInt(hn) > AgMaxGens) return false;
  int n = HdToInt(hn);
  Handle gens = AgVal(g, AgGenerators), id = AgVal(g, AgIdentity);
  if (!IsPlainLayout(gens) || LenPlist(gens) != n) return false;
  if (!IsAgOf(id, g) || BagSize(id) != 6) return false;
  for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch})
    if (!RawInts(AgVal(g, pair), TAgExp, n)) return false;
  // Without generators there are no relations to read, and the record passes whatever its
  // collector pairs hold.
  if (n == 0) return true;
  Handle pw = AgVal(g, AgPowers), cm = AgVal(g, AgCommutators), ix = AgVal(g, AgIndices);
  if (!IsPlainLayout(pw) || LenPlist(pw) != n) return false;
  if (!IsPlainLayout(cm) || uint64_t(LenPlist(cm)) != AgTriSize(n)) return false;
  if (!RawInts(ix, TIntPos, n)) return false;
  const int32_t *p = AgInts(ix);
  // Relative orders up to 32767 keep each exponent 1 .. p-1 within 16 bits, and an order below 1
  // would leave no exponent range.
  for (int i = 0; i < n; i++)
    if (p[i] < 1 || p[i] > 32767) return false;
  Handle col = AgVal(g, AgCollector);
  if (!IsSmallInt(col) || HdToInt(col) < 0 || HdToInt(col) > 5) return false;
  return CheckCollectorPairs(g, n, HdToInt(col));
}

}  // namespace

void CheckAgGroup(Handle g) {
  if (!CheckRecord(g)) AgCorrupt(g);
}

static std::unordered_set<Handle> HandedOut;
// Lets EnsureAgGroup skip the set lookup as long as no record has been marked.
bool AgAnyHandedOut;

void AgHandOut(Handle g) {
  HandedOut.insert(g);
  AgAnyHandedOut = true;
  IntBagsNotNormal = true;
}

bool AgIsHandedOut(Handle g) { return HandedOut.count(g) != 0; }

// ---- group-record routines ---------------------------------------------------------

Handle NewAgWord(Handle g, uint32_t k) {
  // The 6 extra bytes are the group handle and the closing -1: two pairs take 4 + 8 + 2 = 14
  // bytes, with the -1 at short 4. A call with k = 0 makes a new empty agword, so it belongs to
  // the making of pair 2; other routines return the object already there.
  Handle w = NewWordBag(TAgWord, 4 * uint64_t(k) + 6);
  PtrBag(w)[0] = g;
  AgPairsOf(w)[2 * k] = -1;
  return w;
}

Handle BlankAgGroup() {
  Handle g = NewBag(TRec, 8 * AgRecPairs);
  Handle *d = PtrBag(g);
  // Every pair is named unused first and ten are then overwritten, which leaves pair 11 unused, as
  // ExpectedNames requires, and pairs 12 to 15 as a record without a collector has them.
  for (int i = 0; i < AgRecPairs; i++) {
    d[2 * i] = HdRnUnused;
    d[2 * i + 1] = INT_0;
  }
  const Handle names[10] = {HdRnGenerators, HdRnIdentity, HdRnWords, HdRnPowers,
                            HdRnIndices, HdRnCommutators, HdRnCollector, HdRnNumberGenerators,
                            HdRnSaveExponents, HdRnCollectExponents};
  for (int i = 0; i < 10; i++) d[2 * i] = names[i];
  return g;
}

// Pair 8 must already hold n. Generator i becomes the agword with the single pair (i, 1), the form
// CheckedGenerator later insists on.
void SetGeneratorsAgGroup(Handle g) {
  int n = AgNrGens(g);
  Handle gens = NewPlist(n);
  for (int i = 0; i < n; i++) {
    Handle w = NewAgWord(g, 1);
    AgPairsOf(w)[0] = int16_t(i);
    AgPairsOf(w)[1] = 1;
    ListEntries(gens)[i] = w;
  }
  SetAgVal(g, AgGenerators, gens);
  Handle id = NewAgWord(g, 0);
  SetAgVal(g, AgIdentity, id);
}

void SetAvecAgGroup(Handle g, int lo, int hi) {
  int n = AgNrGens(g);
  // After SaveAndClearCollector the name is gone, so a new bag is made and the saved avec stays as
  // it was for a restore.
  if (AgName(g, AgAvec) != HdRnAvec) {
    Handle a = NewIntsBag(TIntPos, n, 4);
    SetAgName(g, AgAvec, HdRnAvec);
    SetAgVal(g, AgAvec, a);
  }
  if (hi < lo) return;
  int32_t *avec = AgInts(AgVal(g, AgAvec));
  Handle id = AgVal(g, AgIdentity);
  const Handle *comm = ListEntries(AgVal(g, AgCommutators));
  // avec[b] is the point from which on all generators commute with b and with each generator after
  // b. Going down lets each step start from the entry above, so entries beyond hi must already be
  // set. With n = 3 and [g_1, g_0] the one nontrivial commutator, the result is 2, 2, 3.
  for (int b = hi; b >= lo; b--) {
    int f = b == n - 1 ? n + 1 : avec[b + 1];
    // An entry b + 2 above means that b + 1 commutes with everything after it, so the limit may
    // drop one further, to b + 1.
    if (f == b + 2) f = b + 1;
    int l = n;
    while (l - 1 >= f && comm[AgTri(b, l - 1)] == id) l--;
    avec[b] = l;
  }
}

Handle AgWordAgExp(Handle v, Handle g) {
  int n = int(BagSize(v) / 4);
  const int32_t *x = AgInts(v);
  uint32_t k = 0;
  // Counting first gives a bag of the exact size, which matters because AgLen derives the number
  // of pairs from the bag size. The vector 0, 2, 0, 1 becomes the pairs (1, 2), (3, 1).
  for (int i = 0; i < n; i++) k += x[i] != 0;
  if (k == 0) return AgVal(g, AgIdentity);
  Handle w = NewAgWord(g, k);
  // The address is taken again, so none is held across the allocation of w.
  int32_t *e = AgInts(v);
  int16_t *p = AgPairsOf(w);
  for (int i = 0; i < n; i++) {
    if (e[i] != 0) {
      *p++ = int16_t(i);
      *p++ = int16_t(e[i]);
      e[i] = 0;
    }
  }
  return w;
}

// Touches just the generators that occur in w; the rest keep what they held, so the vector has to
// be zero beforehand.
void SetCollectExponents(Handle w) {
  int32_t *x = AgInts(AgVal(AgGroupOf(w), AgCollectExponents));
  const int16_t *p = AgPairsOf(w);
  for (; *p != -1; p += 2) x[p[0]] = p[1];
}

void ClearCollectExponents(Handle g) {
  Handle v = AgVal(g, AgCollectExponents);
  std::memset(BagData(v), 0, BagSize(v));
}

Handle HeadAgWord(Handle w, int a) {
  Handle g = AgGroupOf(w);
  uint32_t k = 0, len = AgLen(w);
  while (k < len && AgPairsOf(w)[2 * k] < a) k++;
  // Since generators ascend, the wanted pairs are a prefix: (0, 1), (2, 3), (5, 1) with a = 3
  // keeps the first two. An empty prefix must be the shared identity object, not a new empty
  // agword.
  if (k == 0) return AgVal(g, AgIdentity);
  Handle h = NewAgWord(g, k);
  std::memcpy(AgPairsOf(h), AgPairsOf(w), 4 * size_t(k));
  return h;
}

// Runs of equal letters become one pair; letters are looked up downwards from
// the position found for the previous letter, then once more from the end.
Handle AgListWord(Handle w, Handle g) {
  if (!IsWordValue(w)) return HdFalse;
  if (HR(w)->type == TSword) w = WordSword(w);
  uint32_t len = LenWord(w);
  // Sized for the worst case of one pair per letter and cut to the pairs really written at the
  // end.
  Handle l = NewWordBag(TAgList, 4 * uint64_t(len) + 2);
  Handle words = AgVal(g, AgWords);
  int n = LenPlist(words);
  int prev = n - 1;
  uint32_t m = 0;
  for (uint32_t i = 0; i < len;) {
    const Handle *letters = WordLetters(w);
    const Handle *gens = ListEntries(words);
    Handle x = letters[i];
    if (!IsAgen(x)) return HdFalse;
    Handle xi = AgenInverse(x);
    int k = -1;
    bool inverse = false;
    // The first pass finds a letter at or below the previous position; the second rescans from the
    // last generator and so catches one that lies above it. A letter found in neither pass makes
    // the whole word HdFalse.
    for (int pass = 0; pass < 2 && k < 0; pass++) {
      for (int j = pass == 0 ? prev : n - 1; j >= 0; j--) {
        if (gens[j] == x || gens[j] == xi) {
          k = j;
          inverse = gens[j] != x;
          break;
        }
      }
    }
    if (k < 0) return HdFalse;
    // Only the identical letter extends a run, so a letter next to its own inverse gives two pairs
    // and nothing cancels here. For generators a, b the word a a b^-1 gives (0, 2), (1, -1).
    uint32_t run = 1;
    while (i + run < len && letters[i + run] == x) run++;
    if (run > 32767) AgFail(0, "AgFpGroup: exponent must be less than 32768");
    int16_t *d = AgShorts(l);
    d[2 * m] = int16_t(k);
    d[2 * m + 1] = int16_t(inverse ? -int32_t(run) : int32_t(run));
    m++;
    prev = k;
    i += run;
  }
  AgShorts(l)[2 * m] = -1;
  Resize(l, 4 * m + 2);
  return l;
}

Handle ZemAgGroup(Handle g) {
  // The list goes out as a copy, so that assignments to the user's list do not reach pair 1; the
  // identity can be shared because agwords never change.
  Handle gens = Copy(AgVal(g, AgGenerators));
  Handle r = NewBag(TRec, 16);
  PtrBag(r)[0] = HdRnGenerators;
  PtrBag(r)[1] = gens;
  PtrBag(r)[2] = HdRnIdentity;
  PtrBag(r)[3] = AgVal(g, AgIdentity);
  return r;
}

const char *AgGenNameOrNull(Handle g, int i) {
  if (!IsRecordShape(g)) return nullptr;
  Handle words = AgVal(g, AgWords);
  if (!IsPlainLayout(words) || i < 0 || i >= LenPlist(words)) return nullptr;
  Handle x = ListEntries(words)[i];
  return IsAgen(x) ? AgenName(x) : nullptr;
}

const char *AgGenName(Handle g, int i) {
  const char *name = AgGenNameOrNull(g, i);
  if (name == nullptr) AgCorrupt(g);
  return name;
}

// ---- stacks ------------------------------------------------------------------------

static int StackWidth(int type) { return type == TIntNeg ? 2 : 4; }

// Pair 7 must already hold the new row, since the number and types of the stacks follow from it.
void SetStacksAgGroup(Handle g) {
  Handle col = AgVal(g, AgCollector);
  int row = IsSmallInt(col) ? HdToInt(col) : -1;
  if (row < 0 || row > 5)
    AgFail(g, "SetCollectorAgWord: cannot initialize stacks for collector %d", row);
  int n = AgNrGens(g);
  AgStackShape shape = AgStacksOf(row);
  Handle list = NewPlist(shape.count);
  // Ten entries a generator, and some for a group without generators: the
  // record shows a stack as a string or an integer, and a string bag without
  // room for its terminating zero would have a negative length.
  for (int k = 0; k < shape.count; k++) {
    // With n = 4 each stack has 40 entries: 160 bytes at width 4, 80 at width 2.
    Handle s = NewIntsBag(shape.type[k], 10 * uint64_t(std::max(n, 1)), StackWidth(shape.type[k]));
    ListEntries(list)[k] = s;
  }
  SetAgName(g, AgStacks, HdRnStacks);
  SetAgVal(g, AgStacks, list);
}

// Every stack grows by at least c = n (p_1 + 2) entries and by its own size,
// so that a deep collection restarts only a logarithmic number of times.
// Sizes are computed in 64 bits; 16-bit stacks stay a multiple of 4 bytes.
void ExpandStack(Handle g) {
  int n = AgNrGens(g);
  // With n = 4 and p_1 = 3 this is 4 * (3 + 2) = 20 entries. A stack of 40 entries then grows by
  // its own 40 to 80, while one of 10 would grow by 20.
  uint64_t c = uint64_t(n) * (uint64_t(AgInts(AgVal(g, AgIndices))[0]) + 2);
  Handle stacks = AgVal(g, AgStacks);
  int count = LenPlist(stacks);
  for (int k = 0; k < count; k++) {
    Handle s = ListEntries(AgVal(g, AgStacks))[k];
    int type = IsSmallInt(s) || s == 0 ? -1 : HR(s)->type;
    // The width depends on the type, so any other entry has no meaningful size to grow by.
    if (type != TIntPos && type != TString && type != TIntNeg) {
      ClearCollectExponents(g);
      AgFail(g, "ExpandStacks: cannot expand (type=%d, group = %d)", type, g);
    }
    uint64_t width = StackWidth(type), have = BagSize(s) / width;
    uint64_t more = std::max(c, have);
    uint64_t size = (have + more) * width;
    size = (size + 3) & ~uint64_t(3);
    constexpr uint64_t MaxBagSize = 0xFFFFFFFCu;
    // The limit keeps the 64-bit size within the 32-bit argument of Resize.
    Resize(s, uint32_t(std::min(size, MaxBagSize)));
  }
}

// ---- Collect -------------------------------------------------------------------------

void CheckAgOperand(Handle w, Handle g) {
  if (!IsAgOf(w, g)) AgCorrupt(g);
  uint32_t k = AgLen(w);
  // Generators ascend in an agword, so looking at the last pair bounds them all.
  if (k > 0 && AgPairsOf(w)[2 * k - 2] >= AgNrGens(g)) AgCorrupt(g);
}

int AgNrGensSafe(Handle g) {
  if (!IsRecordShape(g)) return 0;
  Handle n = AgVal(g, AgNumberGenerators);
  return IsSmallInt(n) ? HdToInt(n) : 0;
}

static void LoadExponents(Handle x, Handle u) {
  int32_t *e = AgInts(x);
  for (const int16_t *p = AgPairsOf(u); *p != -1; p += 2) e[p[0]] = p[1];
}

// There are two modes. With u given, the incoming x is ignored and collectExponents is loaded from
// u; with u = 0 the caller's own vector is both start value and result.
void Collect(Handle x, Handle u, Handle v) {
  bool profile = CPP && CPN >= 1 && CPN <= LenPlist(HdCPC) && CPN <= LenPlist(HdCPL);
  if (profile) {
    Handle c = PtrBag(HdCPC)[CPN];
    PtrBag(HdCPC)[CPN] = IntToHd(HdToInt(c) + 1);
  }
  // Nothing is left to collect, and x stays as it is; with u given, u is not loaded either. The
  // call has been counted by then, but no time is added.
  if (IsIdAg(v)) return;
  Handle g = AgGroupOf(v);
  int t0 = profile ? SyTime() : 0;
  if (!IsRecordShape(g)) AgCorrupt(g);
  Handle col = AgVal(g, AgCollector);
  // Tested apart from EnsureAgGroup, which checks only records that were handed out, because the
  // number indexes Collectors below.
  if (!IsSmallInt(col) || HdToInt(col) < 0 || HdToInt(col) > 5) {
    Handle ce = AgVal(g, AgCollectExponents);
    if (IsBagOf(ce, TAgExp)) std::memset(BagData(ce), 0, BagSize(ce));
    AgFail(g, "AgWord collector: unknown collector");
  }
  EnsureAgGroup(g);
  int n = AgNrGens(g);
  CheckAgOperand(v, g);
  if (u != 0) {
    CheckAgOperand(u, g);
    x = AgVal(g, AgCollectExponents);
    LoadExponents(x, u);
  } else {
    if (!RawInts(x, TAgExp, n)) AgCorrupt(g);
    // A run that fails leaves x half changed, so the start value is kept for the restart. In the
    // other mode u itself serves as that copy.
    std::memcpy(BagData(AgVal(g, AgSaveExponents)), BagData(x), 4 * size_t(n));
  }
  AgCollectFunc run = Collectors[HdToInt(col)].collect;
  int t1 = profile ? SyTime() : 0;
  int before = t1 - t0;
  // Each round begins again from the start vector with larger stacks; nothing of the failed run is
  // reused.
  while (run(x, v) == 0) {
    ExpandStack(g);
    if (u != 0) {
      x = AgVal(g, AgCollectExponents);
      std::memset(BagData(x), 0, 4 * size_t(n));
      LoadExponents(x, u);
    } else {
      std::memcpy(BagData(x), BagData(AgVal(g, AgSaveExponents)), 4 * size_t(n));
    }
    // Restarting the clock leaves failed runs and stack growth out of the profile: 2 for the
    // setup, 30 for a failed run and 50 for the last one are booked as 52.
    if (profile) t1 = SyTime();
  }
  if (profile) {
    int spent = before + (SyTime() - t1);
    Handle t = PtrBag(HdCPL)[CPN];
    PtrBag(HdCPL)[CPN] = IntToHd(HdToInt(t) + spent);
  }
}

// ---- saving and restoring a collector ---------------------------------------------

Handle SaveAndClearCollector(Handle g) {
  // Nine entries: the collector number, then name and value of four pairs, so pair 13 lies at
  // offsets 3 and 4. The list is allocated before any pair is cleared. Pair 7 is saved but keeps
  // its number in the record.
  Handle saved = NewPlist(9);
  Handle *s = ListEntries(saved);
  s[0] = AgVal(g, AgCollector);
  for (int pair = AgStacks; pair <= AgTupleBound; pair++) {
    s[1 + 2 * (pair - AgStacks)] = AgName(g, pair);
    s[2 + 2 * (pair - AgStacks)] = AgVal(g, pair);
    SetAgName(g, pair, HdRnUnused);
    SetAgVal(g, pair, INT_0);
  }
  return saved;
}

void RestoreCollector(Handle g, Handle saved) {
  const Handle *s = ListEntries(saved);
  SetAgVal(g, AgCollector, s[0]);
  for (int pair = AgStacks; pair <= AgTupleBound; pair++) {
    SetAgName(g, pair, s[1 + 2 * (pair - AgStacks)]);
    SetAgVal(g, pair, s[2 + 2 * (pair - AgStacks)]);
  }
}

namespace {

// Puts the saved collector back unless the installer completed.
struct InstallGuard {
  Handle g, saved;
  bool done = false;
  InstallGuard(Handle group, Handle s) : g(group), saved(s) {}
  // Runs on an early return as well as when AgFail throws, so each way out of an installer before
  // done is set ends with the old collector.
  ~InstallGuard() {
    if (!done) RestoreCollector(g, saved);
  }
  InstallGuard(const InstallGuard &) = delete;
  InstallGuard &operator=(const InstallGuard &) = delete;
};

// The agword argument of an installer, evaluated again.
Handle InstallerAgWord(Handle call, const char *usage) {
  Handle w = EvalArg(call, 1);
  if (!IsAgWordValue(w)) AgFail(0, usage);
  return w;
}

inline Handle Generator(Handle g, int i) { return ListEntries(AgVal(g, AgGenerators))[i]; }
// Needs i < j. The slots run (0, 1), (0, 2), (1, 2) as 0, 1, 2.
inline Handle Commutator(Handle g, int i, int j) {
  return ListEntries(AgVal(g, AgCommutators))[AgTri(i, j)];
}

// Generator i of g, as the installers use it: the agword (i, 1) of g.
Handle CheckedGenerator(Handle g, int i) {
  Handle x = Generator(g, i);
  if (!IsAgOf(x, g) || AgLen(x) != 1 || AgPairsOf(x)[0] != i || AgPairsOf(x)[1] != 1)
    AgCorrupt(g);
  return x;
}

// A relation entry read by an installer: an agword of g below n.
Handle CheckedEntry(Handle g, Handle e, int n) {
  if (!IsAgOf(e, g)) AgCorrupt(g);
  // The same bound as in CheckAgOperand, applied before the entry enters a product or its
  // generators index the weights.
  uint32_t k = AgLen(e);
  if (k > 0 && AgPairsOf(e)[2 * k - 2] >= n) AgCorrupt(g);
  return e;
}

}  // namespace

// ---- installers -------------------------------------------------------------------------

// g_j^(g_i) = g_j * [g_j, g_i], or g_j itself when they commute.
static Handle Conjugate(Handle g, int i, int j) {
  int n = AgNrGens(g);
  Handle gj = CheckedGenerator(g, j);
  Handle c = CheckedEntry(g, Commutator(g, i, j), n);
  // Returning the generator itself avoids a product and shares its handle. Otherwise AgProd works
  // with whatever collector the record holds at that moment.
  if (IsIdAg(c)) return gj;
  return AgProd(gj, c);
}

void InstallSingleAgGroup(Handle g) {
  int n = AgNrGens(g);
  Handle saved = SaveAndClearCollector(g);
  InstallGuard guard(g, saved);
  SetAgName(g, AgStacks, HdRnStacks);
  SetAgName(g, AgTable, HdRnConjugates);
  SetAvecAgGroup(g, 0, n - 1);
  // Number, stacks and avec are in place before the first product, because Conjugate below
  // multiplies with the collector being installed.
  SetAgVal(g, AgCollector, INT_0);
  SetStacksAgGroup(g);
  Handle conj = NewPlist(int(AgTriSize(n)));
  SetAgVal(g, AgTable, conj);
  // Rows go from high i to low, so when row i is computed the conjugates for all larger i are
  // already in the table.
  for (int i = n - 2; i >= 0; i--) {
    for (int j = n - 1; j > i; j--) {
      int a = AgInts(AgVal(g, AgAvec))[i];
      // From avec[i] on the generators commute with g_i, so the conjugate is g_j and no product is
      // needed.
      Handle e = j < a ? Conjugate(g, i, j) : CheckedGenerator(g, j);
      ListEntries(AgVal(g, AgTable))[AgTri(i, j)] = e;
    }
  }
  guard.done = true;
}

Handle InitSingle(Handle call, int row) {
  const char *usage = "usage: SetCollectorAgWord( <agword>, \"single\" )";
  if (NrArgs(call) > 2) AgFail(0, usage);
  Handle w = InstallerAgWord(call, usage);
  Handle g = AgGroupOf(w);
  CheckAgGroup(g);
  // Marks the record as checked, so the products made during the installation do not run the check
  // on collector pairs that are still half built.
  AgCheckedGroup = g;
  if (HdToInt(AgVal(g, AgCollector)) == 0) return HdVoid;
  InstallSingleAgGroup(g);
  return HdVoid;
}

// The triple and quadruple collectors: a table of lists, entry (i, j) the
// conjugates g_j^(g_i^m) (triple) or (g_j^l)^(g_i^m) (quadruple) for m, l up to
// the bound.  The first row is made with the old collector, the rest with the
// new one, which by then has every entry of the rows below.
static Handle InitTupleCollector(Handle call, int row, const char *name) {
  std::string usage = std::string("usage: SetCollectorAgWord( <agword>, \"") + name + "\" )";
  std::string usageBound =
      std::string("usage: SetCollectorAgWord( <agword>, \"") + name + "\", <bound> )";
  if (NrArgs(call) > 3) AgFail(0, usage.c_str());
  Handle w = InstallerAgWord(call, usage.c_str());
  int b = 5;
  if (NrArgs(call) == 3) {
    Handle hb = EvalArg(call, 3);
    if (!IsSmallInt(hb)) AgFail(0, usageBound.c_str());
    b = HdToInt(hb);
    if (b < 1) AgFail(0, "SetCollectorAgWord: needs a positive <bound>. ");
  }
  Handle g = AgGroupOf(w);
  CheckAgGroup(g);
  AgCheckedGroup = g;
  // The same row with another bound still rebuilds, since the bound decides how many powers each
  // entry holds.
  if (HdToInt(AgVal(g, AgCollector)) == row && AgVal(g, AgTupleBound) == IntToHd(b))
    return HdVoid;
  int n = AgNrGens(g);
  bool quad = row == 2;
  // The record is cleared just long enough to compute a new avec into its own bag; then the old
  // collector returns, because the first row of each entry is multiplied with it.
  Handle saved = SaveAndClearCollector(g);
  InstallGuard guard(g, saved);
  SetAvecAgGroup(g, 0, n - 1);
  Handle avec = AgVal(g, AgAvec);
  RestoreCollector(g, saved);

  // How many conjugating powers (rows) and conjugated powers (columns) an
  // entry holds; at least one, so that a generator of relative order 1 still
  // has its first element.
  auto rows = [&](int i) { return std::max(1, std::min(b, AgInts(AgVal(g, AgIndices))[i] - 1)); };
  auto cols = [&](int j) { return quad ? rows(j) : 1; };

  Handle table = NewPlist(int(AgTriSize(n)));
  for (int i = n - 2; i >= 0; i--) {
    for (int j = n - 1; j > i; j--) {
      // Commuting pairs get no list; the zero entry is what the second loop skips on.
      if (j >= AgInts(avec)[i] || IsIdAg(CheckedEntry(g, Commutator(g, i, j), n))) continue;
      int ri = rows(i), cj = cols(j);
      // One flat list holds the grid: power m of g_i and power l of g_j lie at (m - 1) * cj + l -
      // 1, so with cj = 2 the entry m = 2, l = 2 is at 3.
      Handle list = NewPlist(ri * cj);
      ListEntries(table)[AgTri(i, j)] = list;
      Handle c = Conjugate(g, i, j);
      ListEntries(list)[0] = c;
      for (int l = 2; l <= cj; l++) {
        // The power of a conjugate is the conjugate of the power, so c^l serves as the entry for
        // g_j^l.
        Handle p = AgPow(c, l);
        ListEntries(list)[l - 1] = p;
      }
    }
  }

  // The returned list is dropped on purpose: the guard already holds the collector that was there
  // at the start. Clearing also removes the name of pair 13, so avec is made once more below.
  SaveAndClearCollector(g);
  SetAgName(g, AgStacks, HdRnStacks);
  SetAgName(g, AgTable, quad ? HdRnQuadruples : HdRnTriples);
  SetAgName(g, AgTupleBound, HdRnTupleBound);
  SetAvecAgGroup(g, 0, n - 1);
  SetAgVal(g, AgCollector, IntToHd(row));
  SetAgVal(g, AgTupleBound, IntToHd(b));
  // The table goes in while its lists hold just their first rows. The lists are shared by handle,
  // so entries added below are at once visible to the collector that computes the next ones.
  SetAgVal(g, AgTable, table);
  SetStacksAgGroup(g);

  for (int i = n - 2; i >= 0; i--) {
    for (int j = n - 1; j > i; j--) {
      Handle list = ListEntries(table)[AgTri(i, j)];
      if (list == 0) continue;
      int ri = rows(i), cj = cols(j);
      Handle gi = CheckedGenerator(g, i);
      // Each row conjugates the first entry of the row before once more by g_i, so m must rise:
      // the entry for g_i^3 comes from the one for g_i^2.
      for (int m = 2; m <= ri; m++) {
        Handle t = ListEntries(list)[(m - 2) * cj];
        Handle c = AgProd(AgSolution(gi, t), gi);
        ListEntries(list)[(m - 1) * cj] = c;
        for (int l = 2; l <= cj; l++) {
          Handle p = AgPow(c, l);
          ListEntries(list)[(m - 1) * cj + l - 1] = p;
        }
      }
    }
  }
  guard.done = true;
  return HdVoid;
}

Handle InitTriple(Handle call, int row) { return InitTupleCollector(call, row, "triple"); }
Handle InitQuadr(Handle call, int row) { return InitTupleCollector(call, row, "quadruple"); }

Handle InitCombinatorial(Handle call, int row) {
  if (NrArgs(call) != 2)
    AgFail(0, "usage: %s",
           row == 3 ? "SetCollectorAgWord( <g>, \"vaughanlee\" )"
                    : "SetCollectorAgWord( <g>, \"combinatorial\" )");
  const char *usage = "usage: SetCollectorAgWord( <g>, <name> )";
  Handle w = InstallerAgWord(call, usage);
  Handle g = AgGroupOf(w);
  CheckAgGroup(g);
  AgCheckedGroup = g;
  int col = HdToInt(AgVal(g, AgCollector));
  // Rows 4 and 5 are one collector to the user, so either counts as already installed.
  if (row == 3 ? col == 3 : (col == 4 || col == 5)) return HdVoid;
  Handle saved = SaveAndClearCollector(g);
  InstallGuard guard(g, saved);
  // The weights and the series go into pairs 13 and 14 first. When the group does not qualify,
  // done stays false and the guard restores the old pairs after the message.
  if (SetCWeightsAgGroup(g, HdVoid)) {
    int n = AgNrGens(g);
    int p1 = n > 0 ? AgInts(AgVal(g, AgIndices))[0] : 0;
    // Row 4 is the variant for groups whose first relative order is 2; a group without generators
    // has p1 = 0 and gets row 5.
    SetAgVal(g, AgCollector, IntToHd(row == 3 ? 3 : p1 == 2 ? 4 : 5));
    SetStacksAgGroup(g);
    guard.done = true;
  } else {
    Pr("SetCollectorAgWord: leaves collector unchanged.\n");
  }
  return HdVoid;
}

// ---- central weights ---------------------------------------------------------------------

static int CWeightsFail(const char *reason) {
  Pr("#W  SetCollectorAgWord: %s\n", reason);
  return 0;
}

// The generator of a right side that is a single generator power, else -1.
static int SingleGenerator(Handle g, Handle e, int n) {
  CheckedEntry(g, e, n);
  return AgLen(e) == 1 ? AgPairsOf(e)[0] : -1;
}

int SetCWeightsAgGroup(Handle g, Handle hw) {
  int n = AgNrGens(g);
  // Weight 1 is the starting value for every generator and remains for those that no
  // single-generator relation defines.
  std::vector<int32_t> w(size_t(n), 1);
  if (hw != HdVoid) {
    if (!IS_LIST(hw) || LEN_LIST(hw) != n) return CWeightsFail("too few/many weights");
    for (int i = 0; i < n; i++) {
      Handle x = ELMF_LIST(hw, i + 1);
      if (x == 0 || !IsSmallInt(x)) return CWeightsFail("weights must integers");
      w[size_t(i)] = HdToInt(x);
    }
  } else if (n > 0) {
    // Group the right sides that are one generator's power by that generator:
    // w_j is then the largest w_i + w_k (commutators [g_i, g_k], k < i < j)
    // and w_i + 1 (powers of g_i, i < j) of its group, in O(n^2) in all.
    std::vector<std::vector<std::pair<int, int>>> comm(static_cast<size_t>(n));
    std::vector<std::vector<int>> pow(static_cast<size_t>(n));
    for (int i = 1; i < n; i++)
      for (int k = 0; k < i; k++) {
        int j = SingleGenerator(g, Commutator(g, k, i), n);
        if (j > i) comm[size_t(j)].push_back({i, k});
      }
    for (int i = 0; i < n; i++) {
      int j = SingleGenerator(g, ListEntries(AgVal(g, AgPowers))[i], n);
      if (j > i) pow[size_t(j)].push_back(i);
    }
    // Ascending j makes the weights of i and k final before they are used. If [g_1, g_0] is g_2
    // and the power of g_2 is g_3, the weights come out as 1, 1, 2, 3.
    for (int j = 1; j < n; j++) {
      for (auto [i, k] : comm[size_t(j)]) w[size_t(j)] = std::max(w[size_t(j)], w[size_t(i)] + w[size_t(k)]);
      for (int i : pow[size_t(j)]) w[size_t(j)] = std::max(w[size_t(j)], w[size_t(i)] + 1);
    }
    int m = 1;
    for (int j = 0; j < n; j++) m = std::max(m, w[size_t(j)]);
    if (n > 1) {
      // At the first drop in the sequence that generator and all after it get the largest weight,
      // so 1, 1, 2, 1 becomes 1, 1, 2, 2. Whether this choice fits the relations is settled by the
      // tests below.
      int j = 1;
      while (j < n && w[size_t(j)] >= w[size_t(j - 1)]) j++;
      for (; j < n; j++) w[size_t(j)] = m;
    }
  }
  // Weights may stay equal or rise by one; a jump such as 1, 1, 3 is refused.
  for (int j = 1; j < n; j++)
    if (w[size_t(j)] != w[size_t(j - 1)] && w[size_t(j)] != w[size_t(j - 1)] + 1)
      return CWeightsFail("incorrect central weights");
  if (n > 0) {
    const int32_t *p = AgInts(AgVal(g, AgIndices));
    int p1 = p[0];
    for (int i = 1; i < n; i++)
      if (p[i] != p1) return CWeightsFail("different indices");
    // Trial division decides whether the common order is a prime; orders are at most 32767 in a
    // checked record, so the plain loop is short.
    for (int d = 2; d < p1; d++)
      if (p1 % d == 0) return CWeightsFail("no p-group");
  }
  // The central series by the level walk: s_w is the last generator of weight w.
  std::vector<int32_t> series(1, 0);
  // For the weights 1, 1, 2, 3, 3 the walk pushes 1 at i = 2 and 2 at i = 3, then the last
  // generator 4, and the leading entry becomes 3.
  int counter = 1;
  for (int i = 0; i < n; i++) {
    if (w[size_t(i)] > counter) {
      series.push_back(i - 1);
      counter++;
    } else if (w[size_t(i)] < counter) {
      return CWeightsFail("incorrect central weights");
    }
  }
  series.push_back(n - 1);
  series[0] = counter;
  // A weight beyond the class would send the collectors outside the series.
  if (n > 0 && w[size_t(n - 1)] > counter) return CWeightsFail("incorrect central weights");
  for (int j = 1; j < n; j++) {
    for (int i = 0; i < j; i++) {
      Handle e = CheckedEntry(g, Commutator(g, i, j), n);
      if (e == AgVal(g, AgIdentity)) continue;
      // Weights do not fall along the generators, so the leading one has the least weight of the
      // right side and testing it covers the rest. For an empty agword lead is the closing -1,
      // which is why IsIdAg is asked before lead is used as an index.
      int lead = AgPairsOf(e)[0];
      if (IsIdAg(e) || w[size_t(lead)] < w[size_t(j)] + w[size_t(i)]) {
        CWeightsFail("commutator weights do not add.");
        Pr("#W  commutator [ %s, %s ] failed.\n", AgGenName(g, j), AgGenName(g, i));
        return 0;
      }
    }
  }
  for (int j = 0; j < n; j++) {
    Handle e = CheckedEntry(g, ListEntries(AgVal(g, AgPowers))[j], n);
    if (IsIdAg(e)) continue;
    int lead = AgPairsOf(e)[0];
    // A power must lie at least one weight deeper than its generator: for weight 2 the right side
    // has to begin at weight 3 or more.
    if (w[size_t(lead)] < w[size_t(j)] + 1) {
      CWeightsFail("power weight does not change");
      Pr("#W  power %s ^ %d failed.\n", AgGenName(g, j), AgInts(AgVal(g, AgIndices))[0]);
      return 0;
    }
  }
  // The bags are made and stored after every test has passed, so a refusal leaves pairs 13 and 14
  // untouched.
  Handle hwts = NewIntsBag(TIntPos, n, 4);
  if (n > 0) std::memcpy(BagData(hwts), w.data(), 4 * size_t(n));
  Handle hser = NewIntsBag(TIntPos, series.size(), 4);
  std::memcpy(BagData(hser), series.data(), 4 * series.size());
  SetAgName(g, AgAvec, HdRnCentralWeights);
  SetAgVal(g, AgAvec, hwts);
  SetAgName(g, AgTable, HdRnCentralSeries);
  SetAgVal(g, AgTable, hser);
  return 1;
}

// ---- SetCollectorAgWord --------------------------------------------------------------

Handle FunSetCollectorAgWord(Handle call) {
  return AgRun([&]() -> Handle {
    const char *usage = "usage: SetCollectorAgWord( <g>, <name> )";
    if (NrArgs(call) < 2) return Error(usage);
    Handle w = EvalArg(call, 1);
    // Both arguments are evaluated here to choose the row; the installer receives the call itself
    // and evaluates the agword a second time.
    Handle hname = EvalArg(call, 2);
    std::string name;
    if (!IsAgWordValue(w) || !StringValue(hname, name)) return Error(usage);
    // The first row with the name wins, and the installer gets its number.
    for (int row = 0; row < 6; row++)
      if (SyStrcmp(Collectors[row].name, name.c_str()) == 0) return Collectors[row].install(call, row);
    Pr("#I  Known collectors: ");
    // Stops before row 5, whose name would repeat that of row 4; row 4 is printed apart to end the
    // list with a full stop.
    for (int row = 0; row < 4; row++) Pr("%2>%s%<,%< ", Collectors[row].name);
    Pr("%2>%s%<.%<\n", Collectors[4].name);
    return Error("Collector \"%s\" unkown", name.c_str());
  });
}
