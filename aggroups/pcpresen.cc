// Polycyclic presentations: their creation, the normed words, the editing
// of power and commutator relations and of the central weights, the
// extension by a layer of central generators, the deletion of generators,
// the printer and the module's start-up.
//
// Every built-in checks its presentation's record (EnsureAgGroup) before it
// reads it.  A failing edit changes nothing: the checks come first, the
// change last.  Every right side without pairs is the record's identity
// object, which ExtendCentralPcp keeps, so that the weight checks, which tell
// a trivial right side by its handle, see every trivial one.
#include "aggroups/pcpresen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "aggroups/aggroup_fun.h"
#include "groups/word.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "numbers/integer.h"
#include "system/system.h"

namespace {

inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }
inline Handle Identity(Handle g) { return AgVal(g, AgIdentity); }
inline const int32_t *Indices(Handle g) { return AgInts(AgVal(g, AgIndices)); }
inline const int32_t *Weights(Handle g) { return AgInts(AgVal(g, AgAvec)); }
inline bool IsCombinatorial(Handle g) {
  int row = HdToInt(AgVal(g, AgCollector));
  return row >= 3 && row <= 5;
}
inline bool IsSwordOf(Handle w, Handle g) {
  return w != 0 && !IsSmallInt(w) && HR(w)->type == TSword && SwordList(w) == g;
}
inline bool IsIntValue(Handle h) {
  return IsSmallInt(h) || (h != 0 && (HR(h)->type == TIntPos || HR(h)->type == TIntNeg));
}

// An integer argument as a number to compare with the ranges of generator
// numbers: a large integer stands beyond every range, on its side.
inline int64_t RangeValue(Handle h) {
  if (IsSmallInt(h)) return HdToInt(h);
  return HR(h)->type == TIntPos ? INT64_MAX / 2 : INT64_MIN / 2;
}

// The group record of a presentation argument, checked.
Handle CheckedPcp(Handle p) {
  Handle g = PcpGroup(p);
  EnsureAgGroup(g);
  return g;
}

}  // namespace

// ---- normed words ------------------------------------------------------------------

// The word w over g's words list (HdFalse when a letter is no generator).
static Handle OverWords(Handle g, Handle w) {
  Handle words = AgVal(g, AgWords);
  Handle s = HR(w)->type == TWord ? SwordWord(words, w) : SwordSword(words, w);
  if (s == 0 || IsSmallInt(s) || HR(s)->type != TSword) return HdFalse;
  return s;
}

bool IsNormedPcp(Handle g, Handle &w) {
  if (!IsWordValue(w)) {
    w = HdFalse;
    return false;
  }
  if (HR(w)->type == TWord && BagSize(w) == 0) {
    w = Identity(g);
    return true;
  }
  if (IsSwordOf(w, g)) return true;
  Handle s = OverWords(g, w);
  if (s == HdFalse) {
    w = HdFalse;
    return false;
  }
  const int32_t *p = Indices(g);
  int prev = -1;
  for (const int16_t *q = SwordData(s); *q != -1; q += 2) {
    if (q[0] <= prev || q[1] < 0 || q[1] >= p[q[0]]) {
      w = HdFalse;
      return false;
    }
    prev = q[0];
  }
  if (NrSyllables(s) == 0) {
    w = Identity(g);
    return true;
  }
  PtrBag(s)[0] = g;
  w = s;
  return true;
}

Handle NormalWordPcp(Handle g, Handle w) {
  if (HR(w)->type == TWord && BagSize(w) == 0) return Identity(g);
  if (IsSwordOf(w, g)) return w;
  Handle s = OverWords(g, w);
  if (s == HdFalse) return HdFalse;
  Handle r = Identity(g);
  for (uint32_t i = 0; i < NrSyllables(s); i++) {
    int gen = SwordData(s)[2 * i], e = SwordData(s)[2 * i + 1];
    Handle x = AgPow(ListEntries(AgVal(g, AgGenerators))[gen], e);
    r = AgProd(r, x);
  }
  return AsPcpElement(r);
}

// ---- the printer -------------------------------------------------------------------

static void PrPcPres(Handle p) {
  Handle g = PcpGroup(p);
  int row = AgCollectorShown(g);
  Pr("<Pcp: %d generators, %s collector>", AgNrGensSafe(g),
     row >= 0 && row <= 5 ? Collectors[row].name : "unknown");
}

static Handle EvPcPres(Handle p) { return p; }

// ---- creation ---------------------------------------------------------------------------

static bool IsPrime(int p) {
  if (p < 2) return false;
  for (int d = 2; int64_t(d) * d <= p; d++)
    if (p % d == 0) return false;
  return true;
}

static Handle FunPcp(Handle call) {
  const char *usage = "usage: Pcp( <str>, <n>, <p>, <collector> )";
  if (NrArgs(call) != 4) return Error(usage);
  Handle hs = EvalArg(call, 1);
  Handle hn = EvalArg(call, 2);
  Handle hp = EvalArg(call, 3);
  Handle hc = EvalArg(call, 4);
  std::string str, name;
  if (!StringValue(hs, str) || !IsIntValue(hn) || !IsIntValue(hp) || !StringValue(hc, name))
    return Error(usage);
  if (RangeValue(hn) <= 0) return Error("Pcp: <n> must be positive");
  if (RangeValue(hn) > AgMaxGens) return Error("Pcp: <n> must be less then %d", AgMaxGens);
  // A prime above 32767 is refused after the prime test; so is every large
  // integer, which no relative order can be.
  if (RangeValue(hp) < 2 || (IsSmallInt(hp) && !IsPrime(HdToInt(hp))))
    return Error("Pcp: <p> must be a prime");
  if (RangeValue(hp) > 32767) return Error("Pcp: <p> must be less than 32768");
  int n = HdToInt(hn), p = HdToInt(hp);
  // The name is looked up before the record is made: a record of 32768
  // generators takes more than 2 GiB.
  int row = -1;
  for (int r = 0; r < 6 && row < 0; r++)
    if (SyStrcmp(Collectors[r].name, name.c_str()) == 0) row = r;
  if (row < 0) return Error("Pcp: unknown collector \"%s\"", name.c_str());
  if (row <= 2) return Error("Pcp: not ready yet");

  return AgRun([&] {
    Handle g = BlankAgGroup();
    SetAgVal(g, AgNumberGenerators, IntToHd(n));
    for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch}) {
      Handle v = NewBag(TAgExp, 4 * uint32_t(n));
      SetAgVal(g, pair, v);
    }
    SetGeneratorsAgGroup(g);
    Handle id = Identity(g);
    Handle powers = NewPlist(n);
    for (int i = 0; i < n; i++) ListEntries(powers)[i] = id;
    SetAgVal(g, AgPowers, powers);
    uint64_t tri = AgTriSize(n);
    Handle comms = NewPlist(int(tri));
    Handle *c = ListEntries(comms);
    for (uint64_t i = 0; i < tri; i++) c[i] = id;
    SetAgVal(g, AgCommutators, comms);
    Handle indices = NewBag(TIntPos, 4 * uint32_t(n));
    for (int i = 0; i < n; i++) AgInts(indices)[i] = p;
    SetAgVal(g, AgIndices, indices);
    // All relations are trivial: every weight is 1, the class 1.
    SetCWeightsAgGroup(g, HdVoid);
    SetAgVal(g, AgCollector, IntToHd(row == 3 ? 3 : p == 2 ? 4 : 5));

    for (int i = 0; i < n; i++) AsPcpElement(ListEntries(AgVal(g, AgGenerators))[i]);
    AsPcpElement(id);
    Handle gens = Words(str.c_str(), n);
    SetAgVal(g, AgWords, SwordList(ListEntries(gens)[0]));
    SetStacksAgGroup(g);
    Retype(g, TAgGroup);
    Handle pcp = NewBag(TPcPres, 4);
    PtrBag(pcp)[0] = g;
    return pcp;
  });
}

static Handle FunAgPcp(Handle call) {
  const char *usage = "usage: AgPcp( <P> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle p = EvalArg(call, 1);
  if (!IsPcPresValue(p)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    Handle h = FactorAgGroupRecord(g, AgNrGens(g));
    return ZemAgGroup(ZemAgGroup(h));
  });
}

static Handle FunGeneratorsPcp(Handle call) {
  const char *usage = "usage: GeneratorsPcp( <P> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle p = EvalArg(call, 1);
  if (!IsPcPresValue(p)) return Error(usage);
  return AgRun([&] { return Copy(AgVal(CheckedPcp(p), AgGenerators)); });
}

static Handle FunCentralWeightsPcp(Handle call) {
  const char *usage = "usage: CentralWeightsPcp( <P> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle p = EvalArg(call, 1);
  if (!IsPcPresValue(p)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    if (!IsCombinatorial(g)) return Error("combinatorial collector not installed");
    int n = AgNrGens(g);
    Handle l = NewPlist(n);
    for (int i = 0; i < n; i++) ListEntries(l)[i] = IntToHd(Weights(g)[i]);
    return l;
  });
}

static Handle FunDefineCentralWeightsPcp(Handle call) {
  const char *usage = "DefineCentralWeightsPcp( <P>, <W> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle w = EvalArg(call, 2);
  if (!IsPcPresValue(p) || !IS_LIST(w)) return Error(usage);
  int len = LEN_LIST(w);
  for (int i = 1; i <= len; i++)
    if (!IsSmallInt(ELMF_LIST(w, i))) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    if (!IsCombinatorial(g)) return Error("combinatorial collector not installed");
    int n = AgNrGens(g);
    if (len > n) return Error("presentation has only %d generators", n);
    Handle l = NewPlist(n);
    Handle last = IntToHd(1);
    for (int i = 1; i <= n; i++) {
      if (i <= len) last = ELMF_LIST(w, i);
      ListEntries(l)[i - 1] = last;
    }
    SetCWeightsAgGroup(g, l);
    return HdVoid;
  });
}

// ---- editing the relations -------------------------------------------------------------

namespace {

enum EditMode { Define, Add, Subtract };

// The new right side of an edit: w itself, or old and w added or subtracted
// exponentwise; nullptr when the edit changes nothing.
Handle EditedSide(Handle g, EditMode mode, Handle old, Handle w) {
  if (mode == Define) return w;
  if (IsIdAg(w)) return 0;
  CheckAgOperand(old, g);
  return mode == Add ? SumAgWord(g, w, old) : DifferenceAgWord(g, old, w);
}

constexpr const char *CommUsages[] = {"DefineCommPcp( <P>, <i>, <j>, <w> )",
                                      "AddCommPcp( <P>, <i>, <j>, <w> )",
                                      "SubtractCommPcp( <P>, <i>, <j>, <w> )"};
constexpr const char *PowerUsages[] = {"DefinePowerPcp( <P>, <i>, <w> )",
                                       "AddPowerPcp( <P>, <i>, <w> )",
                                       "SubtractPowerPcp( <P>, <i>, <w> )"};

// Checks a generator number i (from 1) against n.
void CheckGenNumber(Handle g, int64_t i, int n) {
  if (i < 1) AgFail(g, "generator number must be positive");
  if (i > n) AgFail(g, "presenation has only %d generators", n);
}

template <EditMode mode>
Handle FunEditComm(Handle call) {
  const char *usage = CommUsages[mode];
  if (NrArgs(call) != 4) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle hi = EvalArg(call, 2);
  Handle hj = EvalArg(call, 3);
  Handle w = EvalArg(call, 4);
  if (!IsPcPresValue(p) || !IsIntValue(hi) || !IsIntValue(hj) || !IsWordValue(w))
    return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    int n = AgNrGens(g);
    int64_t i = RangeValue(hi), j = RangeValue(hj);
    if (i < 1 || j < 1) return Error("generator number must be positive");
    if (i > n || j > n) return Error("presenation has only %d generators", n);
    if (j >= i) return Error("<i> must be greater than <j>");
    if (!IsCombinatorial(g)) return Error("combinatorial collector not installed");
    if (!IsNormedPcp(g, w)) return Error("<w> must be a normed word of <P>");
    uint32_t slot = AgTri(int(j - 1), int(i - 1));
    Handle r = EditedSide(g, mode, ListEntries(AgVal(g, AgCommutators))[slot], w);
    if (r == 0) return HdVoid;
    if (!IsIdAg(r)) {
      const int32_t *wt = Weights(g);
      if (wt[AgPairsOf(r)[0]] < wt[i - 1] + wt[j - 1]) return Error("central weights do not add");
    }
    ListEntries(AgVal(g, AgCommutators))[slot] = AsPcpElement(r);
    return HdVoid;
  });
}

template <EditMode mode>
Handle FunEditPower(Handle call) {
  const char *usage = PowerUsages[mode];
  if (NrArgs(call) != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle hi = EvalArg(call, 2);
  Handle w = EvalArg(call, 3);
  if (!IsPcPresValue(p) || !IsIntValue(hi) || !IsWordValue(w)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    int n = AgNrGens(g);
    int64_t i = RangeValue(hi);
    CheckGenNumber(g, i, n);
    if (!IsNormedPcp(g, w)) return Error("<w> must be a normed word of <P>");
    if (!IsCombinatorial(g)) return Error("combinatorial collector not installed");
    Handle r = EditedSide(g, mode, ListEntries(AgVal(g, AgPowers))[i - 1], w);
    if (r == 0) return HdVoid;
    if (!IsIdAg(r) && Weights(g)[AgPairsOf(r)[0]] <= Weights(g)[i - 1])
      return Error("central weight does not grow");
    ListEntries(AgVal(g, AgPowers))[i - 1] = AsPcpElement(r);
    return HdVoid;
  });
}

}  // namespace

// ---- extending and shrinking -------------------------------------------------------------

// Grows a plain list in place to exactly len entries, the new ones x.
static void GrowListTo(Handle l, uint64_t len, Handle x) {
  uint64_t old = uint64_t(LenPlist(l));
  Resize(l, uint32_t(4 * (len + 1)));
  Handle *e = ListEntries(l);
  for (uint64_t i = old; i < len; i++) e[i] = x;
  SetLenPlist(l, int(len));
}

// Resizes a raw bag of 32-bit ints to n entries, the new ones x.
static void GrowIntsTo(Handle b, int old, int n, int32_t x) {
  Resize(b, 4 * uint32_t(n));
  for (int i = old; i < n; i++) AgInts(b)[i] = x;
}

static Handle FunExtendCentralPcp(Handle call) {
  const char *usage = "usage: ExtendCentralPcp( <P>, <L>, <p> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle l = EvalArg(call, 2);
  Handle hp = EvalArg(call, 3);
  if (!IsPcPresValue(p) || !IS_LIST(l) || !IsIntValue(hp)) return Error(usage);
  int k = LEN_LIST(l);
  std::vector<std::string> names(static_cast<size_t>(k));
  for (int i = 1; i <= k; i++) {
    Handle s = ELMF_LIST(l, i);
    if (s == 0 || !StringValue(s, names[size_t(i - 1)])) return Error(usage);
  }
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    if (!IsCombinatorial(g)) return Error("ExtendCentralPcp: not ready!");
    int n = AgNrGens(g);
    int p1 = Indices(g)[0];
    if (!IsSmallInt(hp) || HdToInt(hp) != p1) return Error("can only extend with prime %d", p1);
    if (int64_t(n) + k > AgMaxGens)
      return Error("ExtendCentralPcp: presentation would have more than 32768 generators");
    if (k == 0) return HdVoid;

    // the new abstract generators, made from the last name to the first
    Handle fresh = NewPlist(k);
    for (int i = k - 1; i >= 0; i--) {
      Handle x = NewAgenPair(names[size_t(i)].c_str());
      ListEntries(fresh)[i] = x;
    }
    int m = n + k;
    Handle id = Identity(g);
    SetAgVal(g, AgNumberGenerators, IntToHd(m));
    SetGeneratorsAgGroup(g);
    SetAgVal(g, AgIdentity, id);
    for (int i = 0; i < m; i++) AsPcpElement(ListEntries(AgVal(g, AgGenerators))[i]);
    for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch})
      GrowIntsTo(AgVal(g, pair), n, m, 0);
    GrowListTo(AgVal(g, AgPowers), uint64_t(m), id);
    GrowListTo(AgVal(g, AgCommutators), AgTriSize(m), id);
    GrowIntsTo(AgVal(g, AgIndices), n, m, p1);
    Handle words = AgVal(g, AgWords);
    GrowListTo(words, uint64_t(m), 0);
    std::memcpy(ListEntries(words) + n, ListEntries(fresh), 4 * size_t(k));
    GrowIntsTo(AgVal(g, AgAvec), n, m, Weights(g)[n - 1] + 1);
    Handle series = AgVal(g, AgTable);
    int c = AgInts(series)[0];
    GrowIntsTo(series, c + 1, c + 2, m - 1);
    AgInts(series)[0] = c + 1;
    return HdVoid;
  });
}

namespace {

// A right side after generators were deleted: the pairs of the kept ones,
// renumbered by map (-1 for a deleted generator), as an element of g.
Handle ShrinkSword(Handle w, Handle g, const std::vector<int> &map) {
  uint32_t k = 0;
  for (const int16_t *q = AgPairsOf(w); *q != -1; q += 2) k += map[size_t(q[0])] >= 0;
  if (k == 0) return Identity(g);
  Handle r = NewAgWord(g, k);
  const int16_t *q = AgPairsOf(w);
  int16_t *out = AgPairsOf(r);
  for (; *q != -1; q += 2) {
    if (map[size_t(q[0])] < 0) continue;
    *out++ = int16_t(map[size_t(q[0])]);
    *out++ = q[1];
  }
  return AsPcpElement(r);
}

void ShrinkSwords(Handle g, Handle list, const std::vector<int> &map) {
  int len = LenPlist(list);
  for (int i = 0; i < len; i++) {
    Handle e = ListEntries(list)[i];
    Handle r = ShrinkSword(e, g, map);
    ListEntries(list)[i] = r;
  }
}

}  // namespace

static Handle FunShrinkPcp(Handle call) {
  const char *usage = "usage: ShrinkPcp( <P>, <L> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle l = EvalArg(call, 2);
  if (!IsPcPresValue(p)) return Error(usage);
  if (IS_LIST(l) && LEN_LIST(l) == 0) return HdVoid;
  if (!IsVector(l)) return Error(usage);
  return AgRun([&]() -> Handle {
    Handle g = CheckedPcp(p);
    if (!IsCombinatorial(g)) return Error("ShrinkPcp: not ready!");
    int n = AgNrGens(g), k = LEN_LIST(l);
    if (k >= n) return Error("cannot delete every generators of <P>");
    std::vector<int> map(size_t(n), 0);
    for (int i = 1; i <= k; i++) {
      Handle x = ELMF_LIST(l, i);
      int v = IsSmallInt(x) ? HdToInt(x) : 0;
      if (v < 1 || v > n) return Error("illegal generator number %d", v);
      if (map[size_t(v - 1)] < 0) return Error("duplicate generator number %d", v);
      map[size_t(v - 1)] = -1;
    }
    // The kept generators, renumbered from 0, and their weights, which must
    // still rise by at most 1 from one to the next (from 1 before the first).
    std::vector<int32_t> weights;
    for (int i = 0, prev = 1; i < n; i++) {
      if (map[size_t(i)] < 0) continue;
      int32_t w = Weights(g)[i];
      if (w > prev + 1) return Error("ShrinkPcp: incorrect central weights");
      prev = w;
      map[size_t(i)] = int(weights.size());
      weights.push_back(w);
    }
    int m = int(weights.size());
    for (Handle list : {AgVal(g, AgPowers), AgVal(g, AgCommutators)}) {
      int len = LenPlist(list);
      for (int i = 0; i < len; i++) CheckAgOperand(ListEntries(list)[i], g);
    }

    // P gets a new record; the old one becomes a copy of the old words list,
    // so that the elements made before stay sparse words over the old names.
    Handle h = NewBag(TAgGroup, 8 * AgRecPairs);
    std::memcpy(BagData(h), BagData(g), 8 * AgRecPairs);
    PtrBag(p)[0] = h;
    Handle words = AgVal(h, AgWords);
    Resize(g, BagSize(words));
    Retype(g, HR(words)->type);
    std::memcpy(BagData(g), BagData(words), BagSize(words));
    AgCheckedGroup = 0;

    SetAgVal(h, AgNumberGenerators, IntToHd(m));
    SetGeneratorsAgGroup(h);
    for (int i = 0; i < m; i++) AsPcpElement(ListEntries(AgVal(h, AgGenerators))[i]);
    AsPcpElement(Identity(h));
    Handle nwords = NewPlist(m);
    Handle indices = NewBag(TIntPos, 4 * uint32_t(m));
    for (int i = 0; i < n; i++) {
      int j = map[size_t(i)];
      if (j < 0) continue;
      ListEntries(nwords)[j] = ListEntries(words)[i];
      AgInts(indices)[j] = Indices(h)[i];
    }
    SetAgVal(h, AgWords, nwords);
    SetAgVal(h, AgIndices, indices);

    // powers and commutators compacted in place: a kept pair moves to a
    // slot at or below its old one, so one ascending pass does it
    Handle powers = AgVal(h, AgPowers), comms = AgVal(h, AgCommutators);
    for (int i = 0; i < n; i++)
      if (map[size_t(i)] >= 0) ListEntries(powers)[map[size_t(i)]] = ListEntries(powers)[i];
    for (int j = 1; j < n; j++) {
      if (map[size_t(j)] < 0) continue;
      for (int i = 0; i < j; i++) {
        if (map[size_t(i)] < 0) continue;
        ListEntries(comms)[AgTri(map[size_t(i)], map[size_t(j)])] = ListEntries(comms)[AgTri(i, j)];
      }
    }
    for (Handle list : {powers, comms}) {
      uint64_t len = list == powers ? uint64_t(m) : AgTriSize(m);
      std::memset(ListEntries(list) + len, 0, 4 * (uint64_t(LenPlist(list)) - len));
      SetLenPlist(list, int(len));
      Resize(list, uint32_t(4 * (len + 1)));
    }
    ShrinkSwords(h, powers, map);
    ShrinkSwords(h, comms, map);
    for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch})
      Resize(AgVal(h, pair), 4 * uint32_t(m));

    // the kept weights and their series, by the level walk
    Handle hw = NewBag(TIntPos, 4 * uint32_t(m));
    std::memcpy(BagData(hw), weights.data(), 4 * size_t(m));
    std::vector<int32_t> series(1, 0);
    int counter = 1;
    for (int i = 0; i < m; i++) {
      if (weights[size_t(i)] > counter) {
        series.push_back(i - 1);
        counter++;
      }
    }
    series.push_back(m - 1);
    series[0] = counter;
    Handle hs = NewBag(TIntPos, 4 * uint32_t(series.size()));
    std::memcpy(BagData(hs), series.data(), 4 * series.size());
    SetAgVal(h, AgAvec, hw);
    SetAgVal(h, AgTable, hs);
    return HdVoid;
  });
}

static Handle FunTriangleIndex(Handle call) {
  const char *usage = "usage: TriangleIndex( <i>, <j> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle hi = EvalArg(call, 1);
  Handle hj = EvalArg(call, 2);
  if (!IsSmallInt(hi) || !IsSmallInt(hj)) return Error(usage);
  int64_t i = HdToInt(hi), j = HdToInt(hj);
  int64_t r = j + (i - 1) * (i - 2) / 2;
  if (FitsSmallInt(r)) return IntToHd(int32_t(r));
  // |r| < 2^56: r = (a * 2^20 + b) * 2^20 + c with small a, b and c
  constexpr int64_t base = int64_t(1) << 20;
  int64_t r1 = r / base, c = r % base;
  Handle hb = IntToHd(int32_t(base));
  Handle t = ProdInt(IntToHd(int32_t(r1 / base)), hb);
  t = SumInt(t, IntToHd(int32_t(r1 % base)));
  t = ProdInt(t, hb);
  return SumInt(t, IntToHd(int32_t(c)));
}

// ---- start-up --------------------------------------------------------------------------------

void InitPcPres() {
  InstPcpElementFuncs();
  InstPrFunc(TPcPres, PrPcPres);
  InstEvFunc(TPcPres, EvPcPres);
  InstIntFunc("GeneratorsPcp", FunGeneratorsPcp);
  InstIntFunc("CentralWeightsPcp", FunCentralWeightsPcp);
  InstIntFunc("DefineCentralWeightsPcp", FunDefineCentralWeightsPcp);
  InstIntFunc("DefineCommPcp", FunEditComm<Define>);
  InstIntFunc("AddCommPcp", FunEditComm<Add>);
  InstIntFunc("SubtractCommPcp", FunEditComm<Subtract>);
  InstIntFunc("DefinePowerPcp", FunEditPower<Define>);
  InstIntFunc("AddPowerPcp", FunEditPower<Add>);
  InstIntFunc("SubtractPowerPcp", FunEditPower<Subtract>);
  InstIntFunc("Pcp", FunPcp);
  InstIntFunc("TriangleIndex", FunTriangleIndex);
  InstIntFunc("ExtendCentralPcp", FunExtendCentralPcp);
  InstIntFunc("ShrinkPcp", FunShrinkPcp);
  InstIntFunc("AgPcp", FunAgPcp);
}
