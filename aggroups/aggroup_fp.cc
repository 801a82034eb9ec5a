// AgFpGroup: the ag group record of a finitely presented group whose
// relators are an ag presentation.
//
// The relators are classified from the last to the first into power,
// conjugate and commutator relations, whose right sides are kept as TAgLists;
// then the relations are evaluated generator by generator from g_n down to
// g_1, so that every product formed for g_i involves only generators above i,
// whose relations, avec entries and conjugates are complete by then.  The
// record under construction is trusted by the collectors; an error abandons
// it.
#include <string>

#include "aggroups/aggroup.h"
#include "groups/word.h"
#include "kernel/idents.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/record.h"

namespace {

inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }

// The abstract generator named by an entry of F.generators (position pos).
Handle GeneratorOf(Handle e, int pos) {
  if (!IsWordValue(e)) AgFail(0, "%d. generator must be a word", pos);
  if (HR(e)->type == TWord) {
    if (LenWord(e) != 1) AgFail(0, "%d. generator must have length 1", pos);
    return WordLetters(e)[0];
  }
  if (NrSyllables(e) != 1 || SwordData(e)[1] != 1)
    AgFail(0, "%d. generator must have length 1", pos);
  Handle list = ResolvedList(SwordList(e));
  int idx = SwordData(e)[0];
  if (list == 0 || IsSmallInt(list) || (HR(list)->type != TList && HR(list)->type != TSet) ||
      idx < 0 || idx >= LenPlist(list) || !IsAgen(ListEntries(list)[idx]))
    AgFail(0, "usage: AgGroupFpGroup( <F> )");
  return ListEntries(list)[idx];
}

// A new TAgList of the pairs pre followed by the pairs of l from pair `from`
// on, reversed and negated when invert.
Handle RightSide(Handle l, uint32_t from, bool invert, int preGen, int preExp) {
  uint32_t k = (BagSize(l) - 2) / 4;
  uint32_t m = (from < k ? k - from : 0) + (preGen >= 0 ? 1 : 0);
  Handle r = NewBag(TAgList, 4 * m + 2);
  int16_t *d = AgShorts(r);
  const int16_t *s = AgShorts(l);
  uint32_t o = 0;
  if (preGen >= 0) {
    d[o++] = int16_t(preGen);
    d[o++] = int16_t(preExp);
  }
  if (invert) {
    for (uint32_t i = k; i > from; i--) {
      d[o++] = s[2 * (i - 1)];
      d[o++] = int16_t(-s[2 * (i - 1) + 1]);
    }
  } else {
    for (uint32_t i = from; i < k; i++) {
      d[o++] = s[2 * i];
      d[o++] = s[2 * i + 1];
    }
  }
  d[o] = -1;
  return r;
}

void StoreRelation(Handle g, int pair, uint32_t slot, Handle rhs, int pos) {
  Handle list = AgVal(g, pair);
  if (ListEntries(list)[slot] != 0) AgFail(0, "relation %d was already defined", pos);
  ListEntries(list)[slot] = rhs;
}

void CopyRelation(Handle g, Handle r, int pos) {
  if (IsWordValue(r) && (HR(r)->type == TWord ? LenWord(r) == 0 : NrSyllables(r) == 0)) return;
  Handle l = AgListWord(r, g);
  if (l == HdFalse) AgFail(0, "%d. relation is no word in '~.generators'", pos);
  uint32_t k = (BagSize(l) - 2) / 4;
  auto a = [&](int i) { return int(AgShorts(l)[2 * (i - 1)]); };
  auto e = [&](int i) { return int(AgShorts(l)[2 * (i - 1) + 1]); };
  bool conj = k > 2 && e(1) == -1 && e(3) == 1 && (e(2) == 1 || e(2) == -1) && a(1) == a(3);
  const char *bad = "relation %d is no Commutator/Conjugate/Power";
  if (!conj) {
    int gen = a(1), exp = e(1);
    Handle rhs = RightSide(l, 1, exp > 0, -1, 0);
    if (ListEntries(AgVal(g, AgPowers))[gen] != 0) AgFail(0, "relation %d was already defined", pos);
    ListEntries(AgVal(g, AgPowers))[gen] = rhs;
    AgInts(AgVal(g, AgIndices))[gen] = exp > 0 ? exp : -exp;
    return;
  }
  if (e(2) == 1) {
    if (a(1) >= a(2)) AgFail(0, bad, pos);
    Handle rhs = RightSide(l, 3, true, a(2), -1);
    StoreRelation(g, AgCommutators, AgTri(a(1), a(2)), rhs, pos);
    return;
  }
  if (k > 3 && e(4) == 1 && a(2) < a(1) && a(4) == a(2)) {
    Handle rhs = RightSide(l, 4, true, -1, 0);
    StoreRelation(g, AgCommutators, AgTri(a(2), a(1)), rhs, pos);
    return;
  }
  if (a(1) >= a(2)) AgFail(0, bad, pos);
  Handle rhs = RightSide(l, 3, false, a(2), -1);
  StoreRelation(g, AgCommutators, AgTri(a(1), a(2)), rhs, pos);
}

inline Handle Gen(Handle g, int i) { return ListEntries(AgVal(g, AgGenerators))[i]; }

// The right side stored for the pair (i, m), m = i the power of g_i, as an agword.
void EvalRhs(Handle g, int m, int i) {
  int pair = m == i ? AgPowers : AgCommutators;
  uint32_t slot = m == i ? uint32_t(i) : AgTri(i, m);
  Handle l = ListEntries(AgVal(g, pair))[slot];
  Handle r = AgVal(g, AgIdentity);
  if (l != 0) {
    uint32_t k = (BagSize(l) - 2) / 4;
    for (uint32_t t = 0; t < k; t++) {
      int a = AgShorts(l)[2 * t], e = AgShorts(l)[2 * t + 1];
      if (e == 0) continue;
      if (a <= i) {
        if (m == i)
          AgFail(0, "AgFpGroup: %s^%d contains an illegal generator", AgGenName(g, i),
                 AgInts(AgVal(g, AgIndices))[i]);
        const char *gm = AgGenName(g, m);
        std::string name = gm;
        AgFail(0, "AgFpGroup: [%s,%s] contains an illegal generator", name.c_str(), AgGenName(g, i));
      }
      Handle p = AgPow(Gen(g, a), e);
      r = AgProd(r, p);
    }
  }
  ListEntries(AgVal(g, pair))[slot] = r;
}

void EvalGenRels(Handle g, int i) {
  int n = AgNrGens(g);
  if (AgInts(AgVal(g, AgIndices))[i] == 0)
    AgFail(0, "AgGroupFpGroup: the index of generator %s is unknown", AgGenName(g, i));
  for (int m = n - 1; m >= i; m--) EvalRhs(g, m, i);
  SetAvecAgGroup(g, i, i);
  for (int m = n - 1; m > i; m--) {
    Handle c = ListEntries(AgVal(g, AgCommutators))[AgTri(i, m)];
    Handle conj = Gen(g, m);
    if (m < AgInts(AgVal(g, AgAvec))[i] && c != AgVal(g, AgIdentity)) conj = AgProd(conj, c);
    ListEntries(AgVal(g, AgTable))[AgTri(i, m)] = conj;
  }
}

Handle AgFpGroup(Handle call) {
  const char *usage = "usage: AgGroupFpGroup( <F> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle f = EvalArg(call, 1);
  if (IsSmallInt(f) || HR(f)->type != TRec) return Error(usage);
  Handle g = BlankAgGroup();
  Handle gens = RecComponent(f, HdRnGenerators);
  if (gens == 0) return Error("AgGroupFpGroup: no '~.generators'.");
  if (!IsList(gens)) return Error("AgGroupFpGroup: no list '~.generators'.");
  int n = LenPlist(gens);
  if (n > AgMaxGens) return Error("AgFpGroup: number of generators must be at most 32768");
  Handle words = NewPlist(n);
  SetAgVal(g, AgWords, words);
  for (int pos = n; pos >= 1; pos--) {
    Handle x = GeneratorOf(PtrBag(gens)[pos], pos);
    ListEntries(words)[pos - 1] = x;
  }
  SetAgVal(g, AgNumberGenerators, IntToHd(n));
  for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch}) {
    Handle v = NewBag(TAgExp, 4 * uint32_t(n));
    SetAgVal(g, pair, v);
  }
  SetGeneratorsAgGroup(g);
  AgCheckedGroup = g;
  if (n > 0) {
    Handle rels = RecComponent(f, FindRecname("relators"));
    if (rels == 0) rels = RecComponent(f, FindRecname("relations"));
    if (rels == 0) return Error("AgGroupFpGroup: no '~.relators'.");
    if (!IsList(rels)) return Error("AgGroupFpGroup: no list '~.relators'.");
    Handle powers = NewPlist(n);
    SetAgVal(g, AgPowers, powers);
    Handle comms = NewPlist(int(AgTriSize(n)));
    SetAgVal(g, AgCommutators, comms);
    Handle conjs = NewPlist(int(AgTriSize(n)));
    SetAgVal(g, AgTable, conjs);
    Handle ix = NewBag(TIntPos, 4 * uint32_t(n));
    SetAgVal(g, AgIndices, ix);
    SetAgVal(g, AgCollector, INT_0);
    SetStacksAgGroup(g);
    for (int pos = LenPlist(rels); pos >= 1; pos--) {
      Handle r = PtrBag(rels)[pos];
      if (r != 0) CopyRelation(g, r, pos);
    }
    for (int i = n - 1; i >= 0; i--) EvalGenRels(g, i);
  }
  return ZemAgGroup(g);
}

}  // namespace

Handle FunAgFpGroup(Handle call) {
  return AgRun([&] { return AgFpGroup(call); });
}
