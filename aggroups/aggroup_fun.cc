// The agword built-ins that inspect and transform agwords and ag groups, the
// operations fallback through which most of them also serve records of the
// language, and the kernels shared with the polycyclic presentations: the
// exponentwise sum and difference, the exponent vectors and the factor group.
//
// Every built-in checks its argument count first, then the types; a type
// check that fails hands the call to the fallback, whose message is then the
// built-in's usage.  Whatever reads a group record checks it first
// (EnsureAgGroup), so a record changed through AgGroupRecord is the error
// "Corrupted group bag, collector = %d" and never read outside its bags.
#include "aggroups/aggroup_fun.h"

#include <algorithm>
#include <string>
#include <vector>

#include "aggroups/agcollec_run.h"
#include "ffvectors/vecffe.h"
#include "kernel/idents.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/record.h"
#include "lists/string.h"
#include "numbers/finfield.h"
#include "system/system.h"

Handle HdCallOop1, HdCallOop2;

namespace {

// The record names of the fallback, one per built-in that has one.
Handle HdRnSumAgWord, HdRnDifferenceAgWord, HdRnDepth, HdRnTailDepth, HdRnCentralWeight,
    HdRnLeadingExponent, HdRnReducedAgWord, HdRnRelativeOrder, HdRnExponentAgWord,
    HdRnExponentsAgWord, HdRnInformationAgWord, HdRnIsCompatibleAgWord, HdRnNormalizeIgs,
    HdRnIsAgWord;
Handle HdRnNames;  // the component names of InformationAgWord's record

inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }
inline Handle Identity(Handle g) { return AgVal(g, AgIdentity); }
inline const int32_t *Indices(Handle g) { return AgInts(AgVal(g, AgIndices)); }

// ---- the fallback ------------------------------------------------------------------

inline bool IsRecValue(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TRec; }

// The function a's operations record holds under rn, or 0.
Handle OopFunction(Handle a, Handle rn) {
  if (!IsRecValue(a)) return 0;
  Handle ops = RecComponent(a, HdRnOp);
  if (!IsRecValue(ops)) return 0;
  return RecComponent(ops, rn);
}

bool BusyOop1, BusyOop2;

// The call bag of one fallback call: the shared bag when it is free, else a
// fresh one.  Its slots are emptied when the call ends, however it ends.
struct OopSlots {
  Handle bag;
  bool *busy;
  OopSlots(Handle shared, bool &flag, int nargs) {
    if (!flag) {
      bag = shared;
      busy = &flag;
      flag = true;
    } else {
      bag = NewBag(TFunccall, 4 * uint32_t(nargs + 1));
      busy = nullptr;
    }
  }
  ~OopSlots() {
    std::memset(BagData(bag), 0, BagSize(bag));
    if (busy != nullptr) *busy = false;
  }
  OopSlots(const OopSlots &) = delete;
  OopSlots &operator=(const OopSlots &) = delete;
};

Handle CallOop(Handle f, Handle a, Handle b, int nargs) {
  OopSlots use(nargs == 1 ? HdCallOop1 : HdCallOop2, nargs == 1 ? BusyOop1 : BusyOop2, nargs);
  Handle *p = PtrBag(use.bag);
  p[0] = f;
  p[1] = a;
  if (nargs == 2) p[2] = b;
  NestBarrierScope barrier;
  return EvTab[TFunccall](use.bag);
}

}  // namespace

Handle EvalOop(Handle a, Handle rn, const char *message) {
  Handle f = OopFunction(a, rn);
  if (f == 0) return Error(message);
  return CallOop(f, a, 0, 1);
}

Handle EvalOop2(Handle a, Handle b, Handle rn, const char *message) {
  Handle f = OopFunction(a, rn);
  if (f == 0) f = OopFunction(b, rn);
  if (f == 0) return Error(message);
  return CallOop(f, a, b, 2);
}

Handle EvalOopN(Handle a, Handle rn, Handle call, const char *message) {
  Handle f = OopFunction(a, rn);
  if (f == 0) return Error(message);
  Handle copy = NewBag(TFunccall, BagSize(call));
  std::memcpy(BagData(copy), BagData(call), BagSize(call));
  PtrBag(copy)[0] = f;
  NestBarrierScope barrier;
  return EvTab[TFunccall](copy);
}

// ---- kernels -----------------------------------------------------------------------

namespace {

// Closes a result made with room for more pairs after k were written.
Handle CloseAgWord(Handle r, Handle g, uint32_t k) {
  if (k == 0) return Identity(g);
  AgPairsOf(r)[2 * k] = -1;
  Resize(r, 4 * k + 6);
  return r;
}

// The exponentwise sum (sign 1) or difference (sign -1) of v and w, merged
// pair by pair; exponents are below p_i, so one correction reduces them.
Handle MergeAgWords(Handle g, Handle v, Handle w, int sign) {
  uint32_t kv = AgLen(v), kw = AgLen(w);
  Handle r = NewAgWord(g, kv + kw);
  const int16_t *a = AgPairsOf(v), *b = AgPairsOf(w);
  const int32_t *p = Indices(g);
  int16_t *out = AgPairsOf(r);
  uint32_t k = 0;
  while (*a != -1 || *b != -1) {
    int gen, e;
    if (*b == -1 || (*a != -1 && a[0] < b[0])) {
      gen = a[0];
      e = a[1];
      a += 2;
    } else if (*a == -1 || b[0] < a[0]) {
      gen = b[0];
      e = sign * b[1];
      b += 2;
    } else {
      gen = a[0];
      e = a[1] + sign * b[1];
      a += 2;
      b += 2;
    }
    int pg = p[gen];
    if (e >= pg) e -= pg;
    if (e < 0) e += pg;
    if (e != 0) {
      out[2 * k] = int16_t(gen);
      out[2 * k + 1] = int16_t(e);
      k++;
    }
  }
  return CloseAgWord(r, g, k);
}

Handle SumOnce(Handle g, Handle v, Handle w) {
  if (IsIdAg(v)) return w;
  if (IsIdAg(w)) return v;
  return MergeAgWords(g, v, w, 1);
}

Handle DiffOnce(Handle g, Handle v, Handle w) {
  if (IsIdAg(w)) return v;
  return MergeAgWords(g, v, w, -1);
}

// While agword profiling is on, each computation is repeated, timed and counted.
template <AgProfOp op, Handle (*f)(Handle, Handle, Handle)>
Handle Profiled(Handle g, Handle v, Handle w) {
  if (RepTimes <= 0) return f(g, v, w);
  int t = SyTime();
  Handle r = 0;
  for (int i = 0; i < RepTimes; i++) r = f(g, v, w);
  TimeAg[op] += SyTime() - t;
  CallsAg[op]++;
  return r;
}

}  // namespace

Handle SumAgWord(Handle g, Handle v, Handle w) { return Profiled<PrfSumAg, SumOnce>(g, v, w); }

Handle DifferenceAgWord(Handle g, Handle v, Handle w) {
  return Profiled<PrfDiffAg, DiffOnce>(g, v, w);
}

Handle IntExponentsAgWord(Handle w, int s, int e) {
  int m = e - s + 1;
  Handle vec = NewBag(TVector, 4 * (uint32_t(m) + 1));
  Handle *d = PtrBag(vec);
  d[0] = IntToHd(m);
  for (int i = 1; i <= m; i++) d[i] = INT_0;
  for (const int16_t *p = AgPairsOf(w); *p != -1; p += 2)
    if (p[0] + 1 >= s && p[0] + 1 <= e) d[p[0] + 2 - s] = IntToHd(p[1]);
  return vec;
}

Handle FFExponentsAgWord(Handle w, int s, int e, Handle z) {
  Handle fld = FldFFE(z);
  Handle vec = NewVecFFE(fld, e - s + 1);
  for (const int16_t *p = AgPairsOf(w); *p != -1; p += 2)
    if (p[0] + 1 >= s && p[0] + 1 <= e) SetValVecFFE(vec, p[0] + 2 - s, IntFFV(p[1], fld));
  return vec;
}

namespace {

// The part of w (an agword of g) below generator a, as an agword of h (type
// agword also when w is an element of a presentation); the identity of h
// when nothing is left.
Handle CutRelabel(Handle w, Handle g, int a, Handle h) {
  CheckAgOperand(w, g);
  Handle c = HeadAgWord(w, a);
  if (IsIdAg(c)) return Identity(h);
  if (c == w) {
    uint32_t k = AgLen(w);
    c = NewAgWord(h, k);
    std::memcpy(AgPairsOf(c), AgPairsOf(w), 4 * size_t(k));
  }
  PtrBag(c)[0] = h;
  Retype(c, TAgWord);
  return c;
}

// A new list of the first len entries of the list l, each cut and relabelled;
// entries 0 stay 0, and with nested = true each entry is itself such a list.
Handle CutList(Handle l, uint64_t len, Handle g, int a, Handle h, bool nested) {
  if (!AgIsPlainList(l) || uint64_t(LenPlist(l)) < len) AgCorrupt(g);
  Handle r = NewPlist(int(len));
  for (uint64_t i = 0; i < len; i++) {
    Handle e = ListEntries(l)[i];
    if (nested) {
      if (e == 0) continue;
      if (!AgIsPlainList(e)) AgCorrupt(g);
      e = CutList(e, uint64_t(LenPlist(e)), g, a, h, false);
    } else {
      e = CutRelabel(e, g, a, h);
    }
    ListEntries(r)[i] = e;
  }
  return r;
}

Handle NewExpVector(int n) { return NewBag(TAgExp, 4 * uint32_t(n)); }

}  // namespace

Handle FactorAgGroupRecord(Handle g, int a) {
  Handle h = BlankAgGroup();
  Handle row = AgVal(g, AgCollector);
  SetAgVal(h, AgCollector, row);
  SetAgVal(h, AgNumberGenerators, IntToHd(a));
  for (int pair : {AgSaveExponents, AgCollectExponents, AgScratch}) {
    Handle v = NewExpVector(a);
    SetAgVal(h, pair, v);
  }
  SetGeneratorsAgGroup(h);
  Handle words = NewPlist(a);
  // The names are the one list of a record that its check does not see.
  Handle old = AgVal(g, AgWords);
  if (!AgIsPlainList(old) || LenPlist(old) < a) AgCorrupt(g);
  std::memcpy(ListEntries(words), ListEntries(old), 4 * size_t(a));
  SetAgVal(h, AgWords, words);
  if (a == 0) return h;

  Handle indices = NewBag(TIntPos, 4 * uint32_t(a));
  std::memcpy(BagData(indices), Indices(g), 4 * size_t(a));
  SetAgVal(h, AgIndices, indices);
  Handle powers = CutList(AgVal(g, AgPowers), uint64_t(a), g, a, h, false);
  SetAgVal(h, AgPowers, powers);
  Handle comms = CutList(AgVal(g, AgCommutators), AgTriSize(a), g, a, h, false);
  SetAgVal(h, AgCommutators, comms);

  switch (HdToInt(row)) {
    case 0: {
      SetAgName(h, AgStacks, HdRnStacks);
      SetAgName(h, AgTable, HdRnConjugates);
      SetAvecAgGroup(h, 0, a - 1);
      Handle conj = CutList(AgVal(g, AgTable), AgTriSize(a), g, a, h, false);
      SetAgVal(h, AgTable, conj);
      break;
    }
    case 1:
    case 2: {
      SetAgName(h, AgStacks, HdRnStacks);
      SetAgName(h, AgTable, AgName(g, AgTable));
      SetAgName(h, AgTupleBound, HdRnTupleBound);
      SetAgVal(h, AgTupleBound, AgVal(g, AgTupleBound));
      SetAvecAgGroup(h, 0, a - 1);
      Handle table = CutList(AgVal(g, AgTable), AgTriSize(a), g, a, h, true);
      SetAgVal(h, AgTable, table);
      break;
    }
    default:
      // Weights that cannot be computed again leave a group that the
      // combinatorial collectors cannot serve: it gets the single collector.
      if (!SetCWeightsAgGroup(h, HdVoid)) {
        InstallSingleAgGroup(h);
        return h;
      }
      break;
  }
  SetStacksAgGroup(h);
  return h;
}

// ---- built-ins -------------------------------------------------------------------------

namespace {

// The group of an agword argument, checked, with the agword checked against it.
Handle CheckedGroup(Handle w) {
  Handle g = AgGroupOf(w);
  EnsureAgGroup(g);
  CheckAgOperand(w, g);
  return g;
}

Handle FunDumpLong(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: DUMP_LONG( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("DUMP_LONG: function must return a value.");
  if (!IsSmallInt(obj)) {
    uint32_t words = (BagSize(obj) + 3) / 4;
    for (uint32_t i = 0; i < words; i++) {
      int32_t x;
      std::memcpy(&x, BagData(obj) + 4 * size_t(i), 4);
      Pr("%d ", x);
    }
  }
  Pr("\n");
  return HdVoid;
}

// The two exponentwise built-ins: both arguments agwords of one group.
template <bool sum>
Handle FunMergeAgWord(Handle call) {
  const char *usage = sum ? "usage: SumAgWord( <v>, <w> )" : "usage: DifferenceAgWord( <v>, <w> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle v = EvalArg(call, 1);
  Handle w = EvalArg(call, 2);
  if (!IsAgWordValue(v) || !IsAgWordValue(w))
    return EvalOop2(v, w, sum ? HdRnSumAgWord : HdRnDifferenceAgWord, usage);
  if (AgGroupOf(v) != AgGroupOf(w)) return Error("<v> and <w> must have a common parent group");
  return AgRun([&] {
    Handle g = CheckedGroup(v);
    CheckAgOperand(w, g);
    return sum ? SumAgWord(g, v, w) : DifferenceAgWord(g, v, w);
  });
}

// The inspectors of one agword, a row each: the usage of a wrong count, that
// of a wrong type (the fallback's message), its record name and its value.
struct Inspector {
  const char *countUsage;
  const char *typeUsage;
  Handle *rn;
  Handle (*value)(Handle g, Handle w);
};

Handle DepthValue(Handle g, Handle w) {
  return IntToHd(IsIdAg(w) ? AgNrGens(g) + 1 : AgPairsOf(w)[0] + 1);
}
Handle TailDepthValue(Handle, Handle w) {
  return IntToHd(IsIdAg(w) ? 0 : AgPairsOf(w)[2 * AgLen(w) - 2] + 1);
}
Handle CentralWeightValue(Handle g, Handle w) {
  int row = HdToInt(AgVal(g, AgCollector));
  if (row < 3 || row > 5) AgFail(g, "CentralWeightAgWord: needs a p-central-series");
  return IntToHd(IsIdAg(w) ? 0 : AgInts(AgVal(g, AgAvec))[AgPairsOf(w)[0]]);
}
Handle LeadingExponentValue(Handle, Handle w) {
  return IntToHd(IsIdAg(w) ? 0 : AgPairsOf(w)[1]);
}
Handle RelativeOrderValue(Handle g, Handle w) {
  return IntToHd(IsIdAg(w) ? 1 : Indices(g)[AgPairsOf(w)[0]]);
}

constexpr Inspector Inspectors[] = {
    {"usage: DepthAgWord( <g> )", "usage: DepthAgWord( <g> )", &HdRnDepth, DepthValue},
    {"usage: TailDepthAgWord( <g> )", "usage: TailDepthAgWord( <g> )", &HdRnTailDepth,
     TailDepthValue},
    {"usage: CentralWeightAgWord( <g> )", "usage: CentralWeightAgWord( <g> )",
     &HdRnCentralWeight, CentralWeightValue},
    {"usage: LeadingExponentAgWord( <g> )", "usage: LeadingExponent( <g> )",
     &HdRnLeadingExponent, LeadingExponentValue},
    {"usage: RelativeOrderAgWord( <g> )", "usage: RelativeOrder( <g> )", &HdRnRelativeOrder,
     RelativeOrderValue},
};

template <int row>
Handle FunInspect(Handle call) {
  const Inspector &r = Inspectors[row];
  if (NrArgs(call) != 1) return Error(r.countUsage);
  Handle w = EvalArg(call, 1);
  if (!IsAgWordValue(w)) return EvalOop(w, *r.rn, r.typeUsage);
  return AgRun([&] { return r.value(CheckedGroup(w), w); });
}

// x with b * x = a mod p, by the shortcuts of the reduction; -1 when no such
// x exists.
int ReducingExponent(int a, int b, int p) {
  int64_t x;
  if (b == 1 || p == 3) {
    x = int64_t(a) * b % p;
  } else if (b < a && a % b == 0) {
    x = a / b;
  } else if (p == 2) {
    x = a;
  } else {
    int64_t r = 1, base = b % p;
    for (int e = p - 2; e > 0; e >>= 1) {
      if (e & 1) r = r * base % p;
      base = base * base % p;
    }
    x = int64_t(a) * r % p;
  }
  return int64_t(b) * x % p == a % p ? int(x) : -1;
}

Handle FunReducedAgWord(Handle call) {
  const char *usage = "usage: ReducedAgWord( <l>, <r> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  if (!IsAgWordValue(l) || !IsAgWordValue(r)) return EvalOop2(l, r, HdRnReducedAgWord, usage);
  if (AgGroupOf(l) != AgGroupOf(r)) return Error("ReducedAgWord: agwords are of different groups");
  if (IsIdAg(l) || IsIdAg(r)) return Error("ReducedAgWord: cannot reduce identity");
  if (AgPairsOf(l)[0] != AgPairsOf(r)[0]) return Error("ReducedAgWord: agwords have different depths");
  return AgRun([&] {
    Handle g = CheckedGroup(l);
    CheckAgOperand(r, g);
    int x = ReducingExponent(AgPairsOf(l)[1], AgPairsOf(r)[1], Indices(g)[AgPairsOf(l)[0]]);
    if (x < 0) return Error("ReducedAgWord: cannot reduce agword");
    Handle t = POW(r, IntToHd(-x));
    return PROD(t, l);
  });
}

Handle FunExponentAgWord(Handle call) {
  const char *usage = "usage: ExponentAgWord( <g> , <i> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle w = EvalArg(call, 1);
  Handle i = EvalArg(call, 2);
  if (!IsAgWordValue(w) || !IsSmallInt(i)) return EvalOop2(w, i, HdRnExponentAgWord, usage);
  return AgRun([&] {
    Handle g = CheckedGroup(w);
    int k = HdToInt(i);
    if (k < 1 || k > AgNrGens(g)) return Error("ExponentAgWord: bad generator number %d", k);
    for (const int16_t *p = AgPairsOf(w); *p != -1; p += 2)
      if (p[0] == k - 1) return IntToHd(p[1]);
    return INT_0;
  });
}

Handle FunExponentsAgWord(Handle call) {
  const char *usage = "usage: ExponentsAgWord( <g>, <s>, <e>, <z> )";
  int nargs = NrArgs(call);
  if (nargs != 1 && nargs != 3 && nargs != 4) return Error(usage);
  // All arguments are evaluated first; for a record the fallback evaluates
  // them once more.
  Handle w = EvalArg(call, 1);
  Handle hs = IntToHd(1), he = 0, z = 0;
  if (nargs >= 3) {
    hs = EvalArg(call, 2);
    he = EvalArg(call, 3);
  }
  if (nargs == 4) z = EvalArg(call, 4);
  if (IsRecValue(w)) return EvalOopN(w, HdRnExponentsAgWord, call, usage);
  if (!IsAgWordValue(w) || !IsSmallInt(hs) || (he != 0 && !IsSmallInt(he)) ||
      (z != 0 && (IsSmallInt(z) || HR(z)->type != TFFE)))
    return Error(usage);
  return AgRun([&] {
    Handle g = CheckedGroup(w);
    int n = AgNrGens(g);
    int s = HdToInt(hs), e = he == 0 ? n : HdToInt(he);
    if (s < 1 || e < s) return Error("ExponentsAgWord: needs 0 less <s> not greater <e>");
    if (e > n) return Error("ExponentsAgWord: <e> must not greater than %d", n);
    return z == 0 ? IntExponentsAgWord(w, s, e) : FFExponentsAgWord(w, s, e, z);
  });
}

Handle FunInformationAgWord(Handle call) {
  const char *usage = "usage: InformationAgWord( <g> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle w = EvalArg(call, 1);
  if (!IsAgWordValue(w)) return EvalOop(w, HdRnInformationAgWord, usage);
  return AgRun([&] {
    Handle g = CheckedGroup(w);
    int n = AgNrGens(g), row = HdToInt(AgVal(g, AgCollector));
    Handle gens = Copy(AgVal(g, AgGenerators));
    Handle indices = NewPlist(n);
    for (int i = 0; i < n; i++) ListEntries(indices)[i] = IntToHd(Indices(g)[i]);
    Handle names = NewPlist(n);
    for (int i = 0; i < n; i++) {
      std::string name = AgGenName(g, i);
      Handle s = NewString(name.c_str());
      ListEntries(names)[i] = s;
    }
    Handle collector = NewString(Collectors[row].name);
    bool tuple = row == 1 || row == 2;
    Handle r = NewBag(TRec, tuple ? 40 : 32);
    const Handle pairs[10] = {HdRnGenerators, gens,      HdRnIndices,   indices,
                              HdRnNames,      names,     HdRnCollector, collector,
                              HdRnTupleBound, AgVal(g, AgTupleBound)};
    std::memcpy(PtrBag(r), pairs, tuple ? 40 : 32);
    return r;
  });
}

Handle FunIsAgWord(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsAgWord( <obj> )");
  Handle obj = EvalArg(call, 1);
  if (obj == HdVoid) return Error("IsAgWord: function must return a value");
  if (IsAgWordValue(obj)) return HdTrue;
  Handle f = OopFunction(obj, HdRnIsAgWord);
  if (f == 0) return HdFalse;
  return CallOop(f, obj, 0, 1);
}

Handle FunIsCompatibleAgWord(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: IsCompatibleAgWord( <g> , <h> )");
  Handle a = EvalArg(call, 1);
  Handle b = EvalArg(call, 2);
  bool ag = IsAgWordValue(a), bg = IsAgWordValue(b);
  if (ag && bg) return BoolHd(AgGroupOf(a) == AgGroupOf(b));
  if (ag || bg) return HdFalse;
  return EvalOop2(a, b, HdRnIsCompatibleAgWord, "<a> or <b> must be an ag word");
}

// Normalises an induced generating sequence in place: each entry gets the
// leading exponent 1, then the entries are reduced against each other from
// the last to the first, so that no entry has an exponent at a generator
// that is another entry's leading generator.
Handle FunNormalizeIgs(Handle call) {
  const char *usage = "usage: NormalizeIgs( <igs> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle l = EvalArg(call, 1);
  if (!IS_LIST(l)) return Error(usage);
  int len = LEN_LIST(l);
  if (len == 0) return HdVoid;
  Handle first = ELMF_LIST(l, 1);
  if (!IsAgWordValue(first)) return EvalOopN(first, HdRnNormalizeIgs, call, usage);
  Handle g = AgGroupOf(first);
  return AgRun([&]() -> Handle {
    EnsureAgGroup(g);
    int n = AgNrGens(g);
    if (n < len) return Error(usage);
    // An operation that came back with something else than an agword of g
    // (a value returned from the break loop) ends the normalisation with it.
    auto agword = [&](Handle x) {
      if (!IsAgOf(x, g)) throw AgAbandon{x};
      CheckAgOperand(x, g);
      return x;
    };
    // The entries and their normalised forms are also kept in a list of our
    // own, from which the reduction reads them: a break loop entered by an
    // error of the arithmetic may have shortened or converted the argument
    // list, and an entry replaced there is kept alive only by this list.
    Handle norm = NewPlist(len);
    std::vector<int> map(size_t(n), 0);
    for (int i = len; i >= 1; i--) {
      Handle e = FetchF(l, i);
      if (!IsAgWordValue(e)) AgFail(g, "%d.th element must be an ag word", i);
      if (IsIdAg(e)) AgFail(g, "%d.th element is the identity", i);
      if (AgGroupOf(e) != g) AgFail(g, "AgWord op: agwords have different groups");
      CheckAgOperand(e, g);
      ListEntries(norm)[i - 1] = e;
      int gen = AgPairsOf(e)[0], a = AgPairsOf(e)[1];
      map[size_t(gen)] = i;
      Handle inv = MOD(QUO(IntToHd(1), IntToHd(a)), IntToHd(Indices(g)[gen]));
      Handle x = agword(POW(e, inv));
      ListEntries(norm)[i - 1] = x;
      ASS_LIST(l, i, x);
    }
    for (int j = len - 1; j >= 1; j--) {
      Handle e = ListEntries(norm)[j - 1];
      for (uint32_t q = 1; q < AgLen(e);) {
        int k = AgPairsOf(e)[2 * q], u = AgPairsOf(e)[2 * q + 1];
        int t = map[size_t(k)];
        if (t == 0) {
          q++;
          continue;
        }
        Handle f = ListEntries(norm)[t - 1];
        // An entry whose leading exponent is not 1 (after a value returned
        // from the break loop in place of an inverse) cannot clear the
        // exponent: the pair stays, and the scan goes on.
        if (AgLen(f) == 0 || AgPairsOf(f)[0] != k || AgPairsOf(f)[1] != 1) {
          q++;
          continue;
        }
        Handle c = agword(POW(f, IntToHd(Indices(g)[k] - u)));
        e = agword(PROD(e, c));
        q = 1;
      }
      ListEntries(norm)[j - 1] = e;
      ASS_LIST(l, j, e);
    }
    return HdVoid;
  });
}

Handle FunFactorAgWord(Handle call) {
  const char *usage = "usage: FactorAgWord( <g> , <to> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle w = EvalArg(call, 1);
  Handle to = EvalArg(call, 2);
  if (!IsAgWordValue(w) || !IsAgWordValue(to)) return Error(usage);
  return AgRun([&]() -> Handle {
    Handle g = CheckedGroup(w);
    Handle h = AgGroupOf(to);
    CheckAgGroup(h);
    CheckAgOperand(to, h);
    int n = AgNrGens(g), m = AgNrGens(h);
    for (int i = 0; i < n && i < m; i++) {
      int p = Indices(g)[i], q = Indices(h)[i];
      if (p != q) return Error("FactorAgWord: groups have different indices (%d != %d)", p, q);
    }
    return CutRelabel(w, g, m, h);
  });
}

Handle FunFactorAgGroup(Handle call) {
  const char *usage = "usage: FactorAgGroup( <g>, <n> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle w = EvalArg(call, 1);
  Handle hn = EvalArg(call, 2);
  if (!IsAgWordValue(w) || !IsSmallInt(hn)) return Error(usage);
  if (HdToInt(hn) < 0) return Error("FactorAgGroup: negative composition length");
  return AgRun([&] {
    Handle g = CheckedGroup(w);
    int a = std::min(HdToInt(hn), AgNrGens(g));
    return ZemAgGroup(FactorAgGroupRecord(g, a));
  });
}

Handle FunAgGroupRecord(Handle call) {
  const char *usage = "usage: AgGroupRecord( <g> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle w = EvalArg(call, 1);
  if (!IsAgWordValue(w)) return Error(usage);
  // From now on every operation on the group checks its record.
  AgHandOut(AgGroupOf(w));
  return AgGroupOf(w);
}

}  // namespace

// ---- start-up ---------------------------------------------------------------------------

void InitAgFallback() {
  HdCallOop1 = NewBag(TFunccall, 8);
  HdCallOop2 = NewBag(TFunccall, 12);
}

void InitAgDump() {
  InstIntFunc("DUMP_LONG", FunDumpLong);
  const struct {
    Handle *rn;
    const char *name;
  } names[] = {
      {&HdRnSumAgWord, "SumAgWord"},
      {&HdRnDifferenceAgWord, "DifferenceAgWord"},
      {&HdRnDepth, "Depth"},
      {&HdRnTailDepth, "TailDepth"},
      {&HdRnCentralWeight, "CentralWeight"},
      {&HdRnLeadingExponent, "LeadingExponent"},
      {&HdRnReducedAgWord, "ReducedAgWord"},
      {&HdRnRelativeOrder, "RelativeOrder"},
      {&HdRnExponentAgWord, "ExponentAgWord"},
      {&HdRnExponentsAgWord, "ExponentsAgWord"},
      {&HdRnInformationAgWord, "InformationAgWord"},
      {&HdRnIsCompatibleAgWord, "IsCompatibleAgWord"},
      {&HdRnNormalizeIgs, "NormalizeIgs"},
      {&HdRnIsAgWord, "IsAgWord"},
  };
  for (const auto &n : names) *n.rn = FindRecname(n.name);
  HdRnNames = FindRecname("names");
}

void InstAgWordFuncs() {
  InstIntFunc("SumAgWord", FunMergeAgWord<true>);
  InstIntFunc("DifferenceAgWord", FunMergeAgWord<false>);
  InstIntFunc("DepthAgWord", FunInspect<0>);
  InstIntFunc("TailDepthAgWord", FunInspect<1>);
  InstIntFunc("CentralWeightAgWord", FunInspect<2>);
  InstIntFunc("LeadingExponentAgWord", FunInspect<3>);
  InstIntFunc("ReducedAgWord", FunReducedAgWord);
  InstIntFunc("RelativeOrderAgWord", FunInspect<4>);
  InstIntFunc("ExponentAgWord", FunExponentAgWord);
  InstIntFunc("ExponentsAgWord", FunExponentsAgWord);
  InstIntFunc("InformationAgWord", FunInformationAgWord);
  InstIntFunc("IsAgWord", FunIsAgWord);
  InstIntFunc("IsCompatibleAgWord", FunIsCompatibleAgWord);
  InstIntFunc("NormalizeIgs", FunNormalizeIgs);
}

void InstAgGroupFuncs() {
  InstIntFunc("FactorAgWord", FunFactorAgWord);
  InstIntFunc("FactorAgGroup", FunFactorAgGroup);
  InstIntFunc("AgGroupRecord", FunAgGroupRecord);
}
