// Ag groups from inside: the layout of the group record and of the collector
// pairs each installer leaves, the printers of the raw ag types, group
// records whose components were overwritten (the corrupted-bag error, never
// a read outside a bag), the growth of the stacks, the overflow texts of the
// combinatorial collectors on crafted exponent vectors, given central
// weights, and the texts of the two profiles.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/unit/kernel_test.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "aggroups/agcollec.h"
#include "aggroups/aggroup.h"
#include "groups/word.h"
#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "lists/string.h"

namespace {

using Ag = KernelTest;

// The output of f on the standard output.
std::string Output(const std::function<void()> &f) {
  testing::internal::CaptureStdout();
  f();
  Pr("%c", 3);
  return testing::internal::GetCapturedStdout();
}

std::string NameOf(Handle g, int pair) { return RecnameText(AgName(g, pair)); }

// The words of an integer array bag (exponent vectors, the collector's tables).
std::vector<int> BagInts(Handle bag) {
  std::vector<int> v;
  for (uint32_t i = 0; i < BagSize(bag) / 4; i++) v.push_back(AgInts(bag)[i]);
  return v;
}

// collectExponents is clear between operations; after an error the other two
// vectors are as well.
bool VectorsClear(Handle g, std::initializer_list<int> pairs = {AgCollectExponents}) {
  for (int pair : pairs) {
    Handle v = AgVal(g, pair);
    if (IsSmallInt(v) || BagType(v) != TAgExp) continue;
    for (int e : BagInts(v))
      if (e != 0) return false;
  }
  return true;
}
bool AllClear(Handle g) { return VectorsClear(g, {AgSaveExponents, AgCollectExponents, AgScratch}); }

// The relators of UT(d, p) over AbstractGenerators("x", ...): generators
// I + E_ij by j - i, then by i; [x_ij, x_jk] = x_ik.
std::string UTGroup(const char *var, int d, int p) {
  std::vector<std::pair<int, int>> pos;
  for (int k = 1; k < d; k++)
    for (int i = 1; i + k <= d; i++) pos.push_back({i, i + k});
  auto idx = [&](int i, int j) {
    for (size_t t = 0; t < pos.size(); t++)
      if (pos[t] == std::make_pair(i, j)) return int(t) + 1;
    return 0;
  };
  std::string n = std::to_string(pos.size()), ps = std::to_string(p);
  std::string s = "F := AbstractGenerators(\"x\", " + n + ");;\nrels := [ ];;\n";
  s += "for i in [1 .. " + n + "] do Add(rels, F[i]^" + ps + "); od;\n";
  for (size_t a = 0; a < pos.size(); a++)
    for (size_t b = a + 1; b < pos.size(); b++) {
      auto [ia, ja] = pos[a];
      auto [ib, jb] = pos[b];
      std::string c = "Comm(F[" + std::to_string(b + 1) + "], F[" + std::to_string(a + 1) + "])";
      if (jb == ia) s += "Add(rels, " + c + " * F[" + std::to_string(idx(ib, ja)) + "]^-1);\n";
      if (ja == ib) s += "Add(rels, " + c + " * F[" + std::to_string(idx(ia, jb)) + "]);\n";
    }
  s += std::string(var) + " := AgFpGroup(rec(generators := F, relators := rels));;\n";
  return s;
}

Handle RecordOf(const char *var) {
  Handle G = Global(var);
  return AgGroupOf(PtrBag(G)[3]);  // the identity's group
}

Handle Gen(Handle g, int i) { return PtrBag(AgVal(g, AgGenerators))[i]; }

// ---- the record and the collector pairs -----------------------------------------

TEST_F(Ag, RecordAfterAgFpGroupAndEachInstaller) {
  ZemRun(UTGroup("G", 4, 3));
  Handle g = RecordOf("G");
  const char *names[] = {"generators", "identity", "words", "powers", "indices",
                         "commutators", "collector", "numberGenerators", "saveExponents",
                         "collectExponents", "unused"};
  for (int i = 0; i < 11; i++) EXPECT_EQ(NameOf(g, i + 1), names[i]);
  EXPECT_EQ(BagSize(g), 120u);
  EXPECT_EQ(AgVal(g, AgCollector), INT_0);
  EXPECT_EQ(NameOf(g, AgStacks), "stacks");
  EXPECT_EQ(NameOf(g, AgAvec), "avec");
  EXPECT_EQ(NameOf(g, AgTable), "unused");  // the conjugates, unnamed
  EXPECT_EQ(NameOf(g, AgTupleBound), "unused");
  // g_(i+1) commutes with every generator from number avec[i] + 1 on
  EXPECT_EQ(BagInts(AgVal(g, AgAvec)), (std::vector<int>{5, 4, 4, 4, 5, 6}));
  EXPECT_EQ(LenPlist(AgVal(g, AgStacks)), 4);
  EXPECT_EQ(BagSize(PtrBag(AgVal(g, AgStacks))[1]), 4u * 60);
  // the user's record shares the agwords, not the list
  Handle G = Global("G");
  EXPECT_NE(PtrBag(G)[1], AgVal(g, AgGenerators));
  EXPECT_EQ(PtrBag(PtrBag(G)[1])[1], Gen(g, 1));
  EXPECT_EQ(PtrBag(G)[3], AgVal(g, AgIdentity));

  ZemRun("SetCollectorAgWord(G.identity, \"triple\", 2);");
  EXPECT_EQ(AgVal(g, AgCollector), IntToHd(1));
  EXPECT_EQ(NameOf(g, AgTable), "triples");
  EXPECT_EQ(NameOf(g, AgTupleBound), "tupleBound");
  EXPECT_EQ(AgVal(g, AgTupleBound), IntToHd(2));
  EXPECT_EQ(LenPlist(AgVal(g, AgStacks)), 3);
  // entry (g1, g2): the conjugates of g2 by g1 and g1^2; (g1, g3) commute
  Handle t = AgVal(g, AgTable);
  EXPECT_EQ(LenPlist(PtrBag(t)[1 + AgTri(0, 1)]), 2);
  EXPECT_EQ(PtrBag(t)[1 + AgTri(0, 2)], 0u);

  ZemRun("SetCollectorAgWord(G.identity, \"quadruple\");");
  EXPECT_EQ(NameOf(g, AgTable), "quadruples");
  EXPECT_EQ(AgVal(g, AgTupleBound), IntToHd(5));
  EXPECT_EQ(LenPlist(PtrBag(AgVal(g, AgTable))[1 + AgTri(0, 1)]), 4);

  ZemRun("SetCollectorAgWord(G.identity, \"combinatorial\");");
  EXPECT_EQ(AgVal(g, AgCollector), IntToHd(5));
  EXPECT_EQ(NameOf(g, AgAvec), "centralWeights");
  EXPECT_EQ(NameOf(g, AgTable), "centralSeries");
  EXPECT_EQ(NameOf(g, AgTupleBound), "unused");
  EXPECT_EQ(BagInts(AgVal(g, AgAvec)), (std::vector<int>{1, 1, 1, 2, 2, 3}));
  EXPECT_EQ(BagInts(AgVal(g, AgTable)), (std::vector<int>{3, 2, 4, 5}));
  EXPECT_EQ(LenPlist(AgVal(g, AgStacks)), 3);

  ZemRun("SetCollectorAgWord(G.identity, \"single\");");
  EXPECT_EQ(AgVal(g, AgCollector), INT_0);
  EXPECT_EQ(NameOf(g, AgTable), "conjugates");
  EXPECT_EQ(LenPlist(AgVal(g, AgStacks)), 4);

  // p = 2: "combinatorial" is row 4 with two stacks, "vaughanlee" row 3 with three
  ZemRun(UTGroup("H", 4, 2) + "SetCollectorAgWord(H.identity, \"combinatorial\");");
  Handle h = RecordOf("H");
  EXPECT_EQ(AgVal(h, AgCollector), IntToHd(4));
  EXPECT_EQ(LenPlist(AgVal(h, AgStacks)), 2);
  ZemRun("SetCollectorAgWord(H.identity, \"vaughanlee\");");
  EXPECT_EQ(AgVal(h, AgCollector), IntToHd(3));
  EXPECT_EQ(LenPlist(AgVal(h, AgStacks)), 3);
  EXPECT_TRUE(VectorsClear(h));
}

TEST_F(Ag, ResultsWithoutPairsAreTheIdentityObject) {
  ZemRun(UTGroup("G", 3, 5));
  Handle g = RecordOf("G");
  Handle id = AgVal(g, AgIdentity);
  Handle v = AgVal(g, AgCollectExponents);
  EXPECT_EQ(AgWordAgExp(v, g), id);
  Handle w = AgRun([&] { return AgProd(Gen(g, 2), Gen(g, 3)); });
  EXPECT_EQ(HeadAgWord(w, 1), id);
  EXPECT_EQ(Printed(HeadAgWord(w, 2)), "x2");
  EXPECT_EQ(AgRun([&] { return AgSolution(w, w); }), id);
  EXPECT_EQ(AgRun([&] { return AgPow(w, 5); }), id);
  AgInts(v)[1] = 3;
  Handle x = AgWordAgExp(v, g);
  EXPECT_EQ(Printed(x), "x2^3");
  EXPECT_EQ(BagInts(v), (std::vector<int>{0, 0, 0}));
}

TEST_F(Ag, PrintersOfTheRawTypes) {
  Handle e = NewBag(TAgExp, 12);
  AgInts(e)[0] = 1;
  AgInts(e)[2] = -2;
  EXPECT_EQ(Printed(e), "agexp( 1, 0, -2 )");
  EXPECT_EQ(Printed(NewBag(TAgExp, 0)), "agexp( )");
  Handle l = NewBag(TAgList, 10);
  int16_t vals[] = {0, 2, 1, -1, -1};
  std::memcpy(BagData(l), vals, 10);
  EXPECT_EQ(Printed(l), "aglist( 0, 2; 1, -1; -1 )");
  EXPECT_EQ(Printed(NewBag(TAgList, 0)), "aglist( )");
  Handle a = NewAgenPair("ab");
  EXPECT_EQ(Printed(a), "+ab");
  EXPECT_EQ(Printed(AgenInverse(a)), "-ab");
  Handle list = NewPlist(2);
  PtrBag(list)[1] = a;
  PtrBag(list)[2] = e;
  EXPECT_EQ(Printed(list), "[ +ab, agexp( 1, 0, -2 ) ]");
}

// ---- corrupted records ----------------------------------------------------------

// A change to a fresh group (UT(4, 3) with the collector given), handed out
// as AgGroupRecord hands it, and the operations that must then report the
// corrupted bag: a change that the
// check of the record sees fails every operation that collects (a product,
// an inverse, an installer); a relation entry fails the operations that take
// it.  Nothing reads outside a bag, and collectExponents stays clear.
struct Corruption {
  const char *what;
  std::function<void(Handle g)> change;
  // the operations on x1, x2, x3 that take the changed entry; none: the
  // record's check
  std::function<void(Handle x1, Handle x2, Handle x3)> ops;
};

void CheckCorruptions(const char *collector, const std::vector<Corruption> &cases) {
  for (const Corruption &c : cases) {
    SCOPED_TRACE(std::string(collector) + ": " + c.what);
    ZemRun(UTGroup("G", 4, 3) + "SetCollectorAgWord(G.identity, \"" + collector + "\");");
    Handle g = RecordOf("G");
    Handle x1 = Gen(g, 1), x2 = Gen(g, 2), x3 = Gen(g, 3);
    Handle u = AgRun([&] { return AgProd(x2, x3); });
    AgHandOut(g);
    c.change(g);
    std::string msg = "Corrupted group bag, collector = " + std::to_string(AgCollectorShown(g));
    if (c.ops) {
      c.ops(x1, x2, x3);
      continue;
    }
    bool unknown = AgCollectorShown(g) < 0 || AgCollectorShown(g) > 5;
    ExpectError([&] { ProdAg(u, x1); },
                unknown ? std::string("AgWord collector: unknown collector") : msg);
    ExpectError([&] { PowAgI(u, IntToHd(-1)); }, msg);
    ExpectError([&] { ZemRun("SetCollectorAgWord(G.identity, \"triple\");"); throw ErrorUnwind(); },
                msg);
  }
}

Handle IntPos(std::vector<int> v) {
  Handle b = NewBag(TIntPos, uint32_t(4 * v.size()));
  for (size_t i = 0; i < v.size(); i++) AgInts(b)[i] = v[i];
  return b;
}

// Expects each operation to report the corrupted bag of g with collector col.
void Fails(Handle g, int col, std::initializer_list<std::function<void()>> ops) {
  for (const auto &op : ops) {
    ExpectError(op, "Corrupted group bag, collector = " + std::to_string(col));
    EXPECT_TRUE(AllClear(g));
  }
}

TEST_F(Ag, OverwrittenComponentsAreTheCorruptedBagError) {
  auto set = [](int pair, std::function<Handle(Handle)> value) {
    return [=](Handle g) { SetAgVal(g, pair, value(g)); };
  };
  auto k = [](Handle v) { return [=](Handle) { return v; }; };
  std::vector<Corruption> common = {
      {"numberGenerators", set(AgNumberGenerators, k(IntToHd(5))), nullptr},
      {"numberGenerators no integer", set(AgNumberGenerators, k(HdTrue)), nullptr},
      {"an integer for the indices", set(AgIndices, k(IntToHd(3))), nullptr},
      {"a list for saveExponents", set(AgSaveExponents, [](Handle) { return NewPlist(6); }), nullptr},
      {"a short collectExponents", set(AgCollectExponents, [](Handle) { return NewBag(TAgExp, 8); }),
       nullptr},
      {"a relative order 0", set(AgIndices, [](Handle) { return IntPos({3, 3, 0, 3, 3, 3}); }), nullptr},
      {"a shortened power list", [](Handle g) { SetLenPlist(AgVal(g, AgPowers), 5); }, nullptr},
      {"a shortened commutator list", [](Handle g) { SetLenPlist(AgVal(g, AgCommutators), 14); },
       nullptr},
      {"a list for the first stack", [](Handle g) { PtrBag(AgVal(g, AgStacks))[1] = NewPlist(3); },
       nullptr},
      {"a shorter stack list", [](Handle g) { SetLenPlist(AgVal(g, AgStacks), 1); }, nullptr},
      {"no stack list", set(AgStacks, k(INT_0)), nullptr},
      {"collector 7", set(AgCollector, k(IntToHd(7))), nullptr},
      {"a sorted record", [](Handle g) {
         std::swap(PtrBag(g)[2 * 4], PtrBag(g)[2 * 6]);
         std::swap(PtrBag(g)[2 * 4 + 1], PtrBag(g)[2 * 6 + 1]);
       }, nullptr},
      {"an unbound pair", [](Handle g) { Resize(g, 8 * 14); }, nullptr},
      {"an integer for the power of g1", [](Handle g) { PtrBag(AgVal(g, AgPowers))[1] = IntToHd(1); },
       [](Handle x1, Handle, Handle) {
         Handle g = AgGroupOf(x1);
         int col = AgCollectorShown(g);
         Handle s = AgRun([&] { return AgPow(x1, 2); });
         Fails(g, col, {[&] { PowAgI(x1, IntToHd(3)); }, [&] { ProdAg(s, x1); }});
       }},
      {"an agword of another group for a commutator", [](Handle g) {
         ZemRun(UTGroup("K", 4, 3));
         PtrBag(AgVal(g, AgCommutators))[1 + AgTri(0, 1)] = Gen(RecordOf("K"), 4);
       }, [](Handle x1, Handle x2, Handle) {
         Handle g = AgGroupOf(x1);
         Fails(g, AgCollectorShown(g), {[&] { CommAg(x2, x1); }});
       }},
  };
  CheckCorruptions("single", common);
  CheckCorruptions("single", {
      {"a conjugate that is no agword", [](Handle g) { PtrBag(AgVal(g, AgTable))[1] = 0; },
       [](Handle x1, Handle x2, Handle) { Fails(AgGroupOf(x1), 0, {[&] { ProdAg(x2, x1); }}); }},
      {"an avec beyond n", set(AgAvec, [](Handle) { return IntPos({7, 6, 6, 6, 6, 6}); }), nullptr},
      // a stack the collector writes that is a bag it reads meanwhile
      {"the indices as a stack", [](Handle g) { PtrBag(AgVal(g, AgStacks))[3] = AgVal(g, AgIndices); },
       nullptr},
      {"avec as a stack", [](Handle g) { PtrBag(AgVal(g, AgStacks))[4] = AgVal(g, AgAvec); }, nullptr},
  });
  CheckCorruptions("triple", {
      {"a tuple bound 0", set(AgTupleBound, k(INT_0)), nullptr},
      {"a short list of conjugates", [](Handle g) {
         SetLenPlist(PtrBag(AgVal(g, AgTable))[1 + AgTri(0, 1)], 1);
       }, [](Handle x1, Handle x2, Handle) {
         Handle s = AgRun([&] { return AgPow(x1, 2); });
         Fails(AgGroupOf(x1), 1, {[&] { ProdAg(x2, s); }});
       }},
      {"an integer for a table entry", [](Handle g) { PtrBag(AgVal(g, AgTable))[1] = IntToHd(4); },
       [](Handle x1, Handle x2, Handle) { Fails(AgGroupOf(x1), 1, {[&] { ProdAg(x2, x1); }}); }},
  });
  CheckCorruptions("combinatorial", common);
  CheckCorruptions("combinatorial", {
      {"weights beyond the class", set(AgAvec, [](Handle) { return IntPos({1, 1, 1, 2, 2, 4}); }),
       nullptr},
      {"a series of the wrong length", set(AgTable, [](Handle) { return IntPos({3, 2, 4}); }), nullptr},
      {"a series beyond n", set(AgTable, [](Handle) { return IntPos({3, 2, 4, 6}); }), nullptr},
      {"a class 0", set(AgTable, [](Handle) { return IntPos({0}); }), nullptr},
      {"the weights as a stack", [](Handle g) { PtrBag(AgVal(g, AgStacks))[3] = AgVal(g, AgAvec); },
       nullptr},
      {"the series as a stack", [](Handle g) { PtrBag(AgVal(g, AgStacks))[3] = AgVal(g, AgTable); },
       nullptr},
      {"a string for the weights", set(AgAvec, [](Handle) { return NewString("abcdefghijklmnopqrstuvw"); }),
       nullptr},
      {"a commutator of g2, g1 in g1", [](Handle g) {
         PtrBag(AgVal(g, AgCommutators))[1 + AgTri(0, 1)] = Gen(g, 1);
       }, [](Handle x1, Handle x2, Handle) { Fails(AgGroupOf(x1), 5, {[&] { ProdAg(x2, x1); }}); }},
  });
}

TEST_F(Ag, PrintingACorruptedAgwordIsAnError) {
  ZemRun(UTGroup("G", 3, 5));
  Handle g = RecordOf("G");
  Handle w = Gen(g, 3);
  SetAgVal(g, AgWords, IntToHd(1));
  ExpectError([&] { Print(w); throw ErrorUnwind(); }, "Corrupted group bag, collector = 0");
}

// ---- stacks -----------------------------------------------------------------------

int Entries(Handle g) { return int(BagSize(PtrBag(AgVal(g, AgStacks))[1]) / 4); }

TEST_F(Ag, StacksGrowWhenAProductNeedsMore) {
  // UT(3, 101): b^100 * a needs 100 entries with the triple collector; the
  // stacks start with 30 and grow by n (p_1 + 2) = 309 at least
  ZemRun(UTGroup("G", 3, 101) + "SetCollectorAgWord(G.identity, \"triple\");");
  Handle g = RecordOf("G");
  EXPECT_EQ(Entries(g), 30);
  Handle u = AgRun([&] { return AgPow(Gen(g, 2), 100); });
  Handle w = ProdAg(u, Gen(g, 1));
  EXPECT_EQ(Printed(w), "x1*x2^100*x3");
  EXPECT_EQ(Entries(g), 30 + 309);
  EXPECT_TRUE(VectorsClear(g));
  // a deeper one grows by the stacks' own size, so few restarts are needed
  SetAgVal(g, AgIndices, IntPos({101, 101, 101}));
  ExpandStack(g);
  EXPECT_EQ(Entries(g), 2 * 339);
  ExpandStack(g);
  EXPECT_EQ(Entries(g), 4 * 339);
  // the 16-bit stacks stay a multiple of 4 bytes
  Handle s = PtrBag(AgVal(g, AgStacks))[2];
  EXPECT_EQ(BagType(s), TIntNeg);
  EXPECT_EQ(BagSize(s) % 4, 0u);
}

TEST_F(Ag, StackFailuresThatTheCheckCannotReach) {
  ZemRun(UTGroup("G", 3, 5));
  Handle g = RecordOf("G");
  PtrBag(AgVal(g, AgStacks))[2] = NewPlist(1);
  std::string gn = std::to_string(g);
  ExpectError([&] { AgRun([&] { ExpandStack(g); return HdVoid; }); },
              "ExpandStacks: cannot expand (type=17, group = " + gn + ")");
  SetAgVal(g, AgCollector, IntToHd(9));
  ExpectError([&] { AgRun([&] { SetStacksAgGroup(g); return HdVoid; }); },
              "SetCollectorAgWord: cannot initialize stacks for collector 9");
}

// ---- the overflow texts on crafted vectors --------------------------------------

// Collects v into x with the combinatorial collector of G, x holding the
// given entries.
void CollectInto(Handle g, std::vector<int> entries, Handle v, const std::string &message) {
  Handle x = NewBag(TAgExp, uint32_t(4 * AgNrGens(g)));
  for (size_t i = 0; i < entries.size(); i++) AgInts(x)[i] = entries[i];
  ExpectError([&] { AgRun([&] { Collect(x, 0, v); return HdVoid; }); }, message);
  EXPECT_TRUE(AllClear(g));
}

TEST_F(Ag, EveryOverflowOfTheCombinatorialCollector) {
  constexpr int L = (1 << 30) - 1;
  // class 3: UT(4, p), weights 1 1 1 2 2 3
  ZemRun(UTGroup("G", 4, 32749) + "SetCollectorAgWord(G.identity, \"combinatorial\");");
  Handle g = RecordOf("G");
  ASSERT_EQ(AgVal(g, AgCollector), IntToHd(5));
  auto pw = [&](int i, int e) { return AgRun([&] { return AgPow(Gen(g, i), e); }); };
  // the moving generator added at last
  CollectInto(g, {L}, Gen(g, 1), "Collector: integer overflow (e:1073741824)");
  CollectInto(g, {0, 0, 0, 0, L}, Gen(g, 5),
              "Collector: integer overflow (e:1073741824,g:1073741823)");
  CollectInto(g, {0, 0, 0, 0, L}, pw(1, 13),
              "Collector: integer overflow (x:1073741823, y:13)");
  CollectInto(g, {0, 0, 0, 0, 1 << 20}, Gen(g, 1),
              "Collector: integer overflow (s:32749, t:1048576)");
  // class 4: UT(5, p); a generator of weight 2 below h moves by TripleWeight
  ZemRun(UTGroup("H", 5, 32749) + "SetCollectorAgWord(H.identity, \"combinatorial\");");
  Handle h = RecordOf("H");
  ASSERT_EQ(BagInts(AgVal(h, AgTable)), (std::vector<int>{4, 3, 6, 8, 9}));
  auto hp = [&](int i, int e) { return AgRun([&] { return AgPow(Gen(h, i), e); }); };
  g = h;
  // x_13 (generator 5, weight 2) past x_35 (generator 7): [x_35, x_13] = x_15^-1
  std::vector<int> big(10, 0);
  big[6] = 1 << 20;
  CollectInto(h, big, Gen(h, 5),
              "Collector: integer overflow (e:" + std::to_string(int64_t(1 << 20) * 32749) +
                  ", str:32749)");
  big[6] = 1 << 29;
  CollectInto(h, big, hp(5, 8), "Collector: integer overflow (ce:536870912, ue:8)");
  std::vector<int> top(10, 0);
  top[4] = L;
  CollectInto(h, top, Gen(h, 5), "Collector: integer overflow (g:1073741823, ue:1)");
  // x_12 (weight 1) past x_24 and x_35, whose commutators with it both land
  // on x_14 (at or below f = s_3) once [x_35, x_12] is made x_14^-1 too: the
  // second addition passes 2^30
  PtrBag(AgVal(h, AgCommutators))[1 + AgTri(0, 6)] = hp(8, 32748);
  std::vector<int> low(10, 0);
  low[5] = low[6] = 32786;
  CollectInto(h, low, Gen(h, 1),
              "Collector: integer overflow (x:" + std::to_string(int64_t(32786) * 32748) + ")");
}

TEST_F(Ag, VaughanLeeRefusesAWalkBelowItsStart) {
  ZemRun(UTGroup("G", 4, 3) + "SetCollectorAgWord(G.identity, \"vaughanlee\");");
  Handle g = RecordOf("G");
  // a series that does not ascend, which the check of the record refuses,
  // given to the collector directly
  SetAgVal(g, AgTable, IntPos({4, 3, 0, 1, 5}));
  SetAgVal(g, AgAvec, IntPos({1, 1, 1, 2, 2, 3}));
  Handle x = NewBag(TAgExp, 24);
  ExpectError([&] {
    AgRun([&] {
      AgCheckedGroup = g;
      AgCombinatorial(x, Gen(g, 1));
      return HdVoid;
    });
  }, "VLCombiCollect: f < l should not happen");
}

// ---- central weights given ---------------------------------------------------------

TEST_F(Ag, GivenCentralWeights) {
  ZemRun(UTGroup("G", 4, 3));
  Handle g = RecordOf("G");
  auto weights = [&](Handle w) {
    return Output([&] {
      Handle saved = SaveAndClearCollector(g);
      EXPECT_EQ(SetCWeightsAgGroup(g, w), 0);
      RestoreCollector(g, saved);
    });
  };
  auto list = [](std::vector<Handle> v) {
    Handle l = NewPlist(int(v.size()));
    for (size_t i = 0; i < v.size(); i++) PtrBag(l)[i + 1] = v[i];
    return l;
  };
  auto ints = [&](std::vector<int> v) {
    std::vector<Handle> h;
    for (int x : v) h.push_back(IntToHd(x));
    return list(h);
  };
  EXPECT_EQ(weights(ints({1, 1, 1})), "#W  SetCollectorAgWord: too few/many weights\n");
  EXPECT_EQ(weights(IntToHd(1)), "#W  SetCollectorAgWord: too few/many weights\n");
  EXPECT_EQ(weights(list({INT_0, INT_0, INT_0, INT_0, INT_0, HdTrue})),
            "#W  SetCollectorAgWord: weights must integers\n");
  EXPECT_EQ(weights(ints({1, 1, 3, 3, 3, 3})), "#W  SetCollectorAgWord: incorrect central weights\n");
  EXPECT_EQ(weights(ints({0, 1, 1, 2, 2, 3})), "#W  SetCollectorAgWord: incorrect central weights\n");
  // weights beyond the class that the level walk gives
  EXPECT_EQ(weights(ints({8, 8, 8, 8, 8, 8})), "#W  SetCollectorAgWord: incorrect central weights\n");
  EXPECT_EQ(weights(ints({1, 1, 1, 1, 1, 1})),
            "#W  SetCollectorAgWord: commutator weights do not add.\n"
            "#W  commutator [ x2, x1 ] failed.\n");
  Handle saved = SaveAndClearCollector(g);
  EXPECT_EQ(SetCWeightsAgGroup(g, ints({1, 1, 1, 2, 2, 3})), 1);
  EXPECT_EQ(BagInts(AgVal(g, AgTable)), (std::vector<int>{3, 2, 4, 5}));
  RestoreCollector(g, saved);
  // weights that start above 1: the walk starts with an empty level
  ZemRun("e := AbstractGenerators(\"e\", 3);;\n"
         "E := AgFpGroup(rec(generators := e, relators := [ e[1]^5, e[2]^5, e[3]^5 ]));;\n");
  Handle h = RecordOf("E");
  saved = SaveAndClearCollector(h);
  EXPECT_EQ(SetCWeightsAgGroup(h, ints({2, 2, 3})), 1);
  EXPECT_EQ(BagInts(AgVal(h, AgTable)), (std::vector<int>{3, -1, 1, 2}));
  RestoreCollector(h, saved);
}

// ---- the profiles --------------------------------------------------------------------

std::string Zem(const std::string &input) {
  RunResult r = RunProgram("/bin/sh", {"-c", std::string(ZEM_BINARY) + " -q -n 2>&1"}, input);
  EXPECT_EQ(r.status, 0);
  return r.out;
}

TEST(AgProfiles, TablesShowTheCounts) {
  std::string group =
      "g := AbstractGenerators(\"g\", 3);;\n"
      "G := AgFpGroup(rec(generators := g, relators := [ g[1]^3, g[2]^3, g[3]^3,\n"
      "  Comm(g[2], g[1]) * g[3]^-1 ]));;\n"
      "x := G.generators;;\n";
  std::string out = Zem(group +
                        "AgProfile();\n"
                        "AgProfile(1, 2);\n"
                        "AgProfile(\"a\");\n"
                        "AgProfile(3);\n"
                        "for i in [1 .. 7] do y := x[2] * x[1]; od;\n"
                        "y := x[2]^-1;; y := x[1] < x[2];; y := x[1] = x[2];;\n"
                        "y := Comm(x[2], x[1]);; y := x[2]^x[1];; y := x[1] / x[2];; y := x[1] mod x[2];;\n"
                        "AgProfile();\n"
                        "AgProfile(0);\n"
                        "AgProfile();\n");
  // the time columns vary; the calls and the texts do not
  std::regex times(R"(^(\w+ +\d+) +\d+ +\d+$)");
  std::string masked;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    masked += std::regex_replace(line, times, "$1 T") + "\n";
    pos = end + 1;
  }
  EXPECT_EQ(masked,
            "No ag-profiling information, start profiling with 'AgProfile( <int> )'\n"
            "Error, usage: AgProfile( <int> ) or AgProfile()\n"
            "Error, usage: AgProfile( [<int>] )\n"
            "function       calls        time   time/call\n"
            "--------------------------------------------\n"
            "ProdAg             7 T\n"
            "QuoAg              1 T\n"
            "PowAgI             1 T\n"
            "PowAgAg            1 T\n"
            "ModAg              1 T\n"
            "CommAg             1 T\n"
            "LtAg               1 T\n"
            "EqAg               1 T\n"
            "--------------------------------------------\n"
            "Evaluator functions repeated 3 times.\n"
            "No ag-profiling information, start profiling with 'AgProfile( <int> )'\n");

  out = Zem(group +
            "CollectorProfile();\n"
            "CollectorProfile(1, 2);\n"
            "CollectorProfile(\"a\");\n"
            "CollectorProfile(-1);\n"
            "CollectorProfile(0);\n"
            "CollectorProfile(true);\n"
            "for i in [1 .. 5] do y := x[2] * x[1]; od;\n"
            "y := x[1] * x[2];;\n"  // a concatenation, no collection
            "CollectorProfile(3);\n"
            "y := (x[1] * x[2])^-1;;\n"  // a collection per pair of the result
            "CollectorProfile(0);\n"
            "CollectorProfile(false);\n"
            "y := x[2] * x[1];;\n"
            "CollectorProfile();\n");
  std::regex points(R"(^( *\d+: +\d+ ) +\d+ +\d+$)");
  masked.clear();
  pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    masked += std::regex_replace(out.substr(pos, end - pos), points, "$1T") + "\n";
    pos = end + 1;
  }
  EXPECT_EQ(masked,
            "pnt    calls        time  time/call\n"
            "-----------------------------------\n"
            "\n"
            "Profile point 1, profiling inactive\n"
            "Error, usage: CollectorProfile( ... )\n"
            "Error, usage: CollectorProfile( ... )\n"
            "Error, <n> must be nonnegative\n"
            "Error, no collector point set\n"
            "pnt    calls        time  time/call\n"
            "-----------------------------------\n"
            "  1:       5 T\n"
            "  3:       3 T\n"
            "\n"
            "Profile point 1, profiling inactive\n");
}

TEST_F(Ag, CollectorProfileKeepsItsLists) {
  Handle cpl = HdCPL, cpc = HdCPC, cps = HdCPS;
  Call("CollectorProfile", {IntToHd(4)});
  EXPECT_EQ(LenPlist(HdCPL), 4);
  Call("CollectorProfile", {HdTrue});
  EXPECT_EQ(HdCPL, cpl);
  EXPECT_EQ(HdCPC, cpc);
  EXPECT_EQ(HdCPS, cps);
  EXPECT_EQ(LenPlist(HdCPL), 1);
  EXPECT_EQ(LenPlist(HdCPS), 0);
  EXPECT_EQ(CPN, 1);
  Call("CollectorProfile", {IntToHd(2)});
  EXPECT_EQ(HdCPL, cpl);
  EXPECT_EQ(LenPlist(HdCPC), 2);
  EXPECT_EQ(CPN, 2);
  Call("CollectorProfile", {INT_0});
  EXPECT_EQ(CPN, 1);
  // a collection of the identity counts too
  ZemRun("g := AbstractGenerators(\"g\", 2);;\n"
         "G := AgFpGroup(rec(generators := g, relators := [ g[1]^2, g[2]^2 ]));;\n");
  Handle id = PtrBag(Global("G"))[3];
  Handle before = PtrBag(HdCPC)[1];
  Collect(0, Gen(AgGroupOf(id), 2), id);
  EXPECT_EQ(PtrBag(HdCPC)[1], IntToHd(HdToInt(before) + 1));
  Call("CollectorProfile", {HdFalse});
  EXPECT_EQ(CPP, 0);
  Collect(0, Gen(AgGroupOf(id), 2), id);
  EXPECT_EQ(PtrBag(HdCPC)[1], IntToHd(HdToInt(before) + 1));
}

}  // namespace
