// The list layer's internals: the growth rule of plain lists, multiple
// assignment, extended types, conversions to the plain layout, element-wise
// arithmetic with holes, the scalar product, comparisons, and list literals
// with "~", built and evaluated without the reader.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "system/system.h"

namespace {

using List = KernelTest;

// A bag of the given type holding the given handle words.
Handle Node(int type, std::initializer_list<Handle> words) {
  Handle h = NewBag(type, uint32_t(4 * words.size()));
  int i = 0;
  for (Handle w : words) PtrBag(h)[i++] = w;
  return h;
}

Handle Range(int len, int first, int inc) { return Node(TRange, {I(len), I(first), I(inc)}); }

int Len(Handle l) { return LenPlist(l); }
Handle At(Handle l, int i) { return PtrBag(l)[i]; }

TEST_F(List, GrowthRuleCapacities) {
  struct Case {
    int cap, len, pos, wantCap;
  } cases[] = {
      {0, 0, 1, 4},        // an empty list gets an eighth plus 4
      {100, 100, 101, 116},  // 100 + 100/8 + 4
      {100, 100, 116, 116},  // the largest position that takes the rule
      {100, 100, 117, 117},  // beyond it: exactly what is needed
      {0, 0, 5, 5},        // 5 > 0 + 0 + 4
      {8, 2, 7, 8},        // within the capacity: no resize
      {8, 8, 13, 13},      // 8 + 1 + 4 = 13
      {8, 8, 14, 14},
  };
  for (const Case &c : cases) {
    Handle l = NewPlist(c.cap);
    for (int i = 1; i <= c.len; i++) PtrBag(l)[i] = I(i);
    SetLenPlist(l, c.len);
    for (int i = c.len + 1; i <= c.cap; i++) PtrBag(l)[i] = 0;
    AssPlist(l, c.pos, I(-7));
    SCOPED_TRACE(testing::Message() << "cap " << c.cap << " pos " << c.pos);
    EXPECT_EQ(CapPlist(l), c.wantCap);
    EXPECT_EQ(Len(l), c.pos);
    for (int i = 1; i <= c.len; i++) EXPECT_EQ(At(l, i), I(i));
    for (int i = c.len + 1; i < c.pos; i++) EXPECT_EQ(At(l, i), 0u) << "hole " << i;
    EXPECT_EQ(At(l, c.pos), I(-7));
    for (int i = c.pos + 1; i <= CapPlist(l); i++) EXPECT_EQ(At(l, i), 0u) << "spare " << i;
  }
}

TEST_F(List, AssignmentWithinTheLengthKeepsTheBag) {
  Handle l = L({I(1), I(2), I(3)});
  uint32_t size = BagSize(l);
  EXPECT_EQ(AssPlist(l, 2, I(9)), I(9));
  EXPECT_EQ(BagSize(l), size);
  EXPECT_EQ(Ints(l), (std::vector<int>{1, 9, 3}));
}

TEST_F(List, MultipleAssignmentGrowsOnce) {
  // Growing for 3 and then for 5 would give capacity 8; one growth for the
  // largest position gives exactly 5.
  Handle l = NewPlist(0);
  AsssPlist(l, L({I(3), I(5)}), L({I(30), I(50)}));
  EXPECT_EQ(CapPlist(l), 5);
  EXPECT_EQ(Ints(l), (std::vector<int>{0, 0, 30, 0, 50}));

  // A range of positions grows for the larger of its two ends.
  Handle m = L({I(1), I(2), I(3)});
  AsssPlist(m, Range(5, 6, -1), L({I(6), I(5), I(4), I(3), I(2)}));
  EXPECT_EQ(CapPlist(m), 7);  // 6 <= 3 + 0 + 4
  EXPECT_EQ(Ints(m), (std::vector<int>{1, 2, 3, 4, 5, 6}));

  // A position named twice keeps the later value.
  Handle k = L({I(1), I(2)});
  AsssPlist(k, L({I(1), I(1)}), L({I(5), I(6)}));
  EXPECT_EQ(Ints(k), (std::vector<int>{6, 2}));
}

TEST_F(List, MultipleAssignmentWithTheListAsItsOwnPositions) {
  // l{l} := vals reads the positions [2, 1] although the first store
  // replaces l[2] by a list.
  Handle l = L({I(2), I(1)});
  Handle a = L({I(7)}), b = L({I(8)});
  AsssPlist(l, l, L({a, b}));
  EXPECT_EQ(Len(l), 2);
  EXPECT_EQ(At(l, 1), b);
  EXPECT_EQ(At(l, 2), a);
}

TEST_F(List, SublistOfPlainList) {
  Handle l = L({I(10), I(20), I(30), I(40)});
  Handle s = ELMS_LIST(l, L({I(4), I(1), I(4)}));
  EXPECT_EQ(BagType(s), TList);
  EXPECT_EQ(Ints(s), (std::vector<int>{40, 10, 40}));
  Handle r = ELMS_LIST(l, Range(2, 4, -2));
  EXPECT_EQ(Ints(r), (std::vector<int>{40, 20}));
  EXPECT_EQ(Ints(l), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(List, DensePositionsAndPosition) {
  EXPECT_EQ(IS_DENSE_LIST(L({})), 1);
  EXPECT_EQ(IS_DENSE_LIST(L({I(1), 0, I(3)})), 0);
  EXPECT_EQ(IS_POSS_LIST(L({})), 1);
  EXPECT_EQ(IS_POSS_LIST(L({I(1), I(2)})), 1);
  EXPECT_EQ(IS_POSS_LIST(L({I(1), I(0)})), 0);
  EXPECT_EQ(IS_POSS_LIST(L({I(-1)})), 0);
  EXPECT_EQ(IS_POSS_LIST(L({I(1), 0})), 0);
  EXPECT_EQ(IS_POSS_LIST(L({HdTrue})), 0);
  EXPECT_EQ(IS_DENSE_LIST(I(3)), 0);
  EXPECT_EQ(IS_POSS_LIST(HdVoid), 0);

  Handle l = L({I(1), 0, I(3), I(1)});
  EXPECT_EQ(POS_LIST(l, I(3), 0), 3);  // the hole is skipped
  EXPECT_EQ(POS_LIST(l, I(1), 1), 4);  // only positions after start
  EXPECT_EQ(POS_LIST(l, I(2), 0), 0);
  Handle inner = L({I(5)});
  EXPECT_EQ(POS_LIST(L({I(1), inner}), L({I(5)}), 0), 2);  // equal, not identical
}

TEST_F(List, ExtendedTypes) {
  EXPECT_EQ(XType(I(5)), TInt);
  EXPECT_EQ(XType(HdVoid), TVoid);
  EXPECT_EQ(XType(HdTrue), TBool);
  EXPECT_EQ(XType(NewBag(TRec, 0)), TRec);
  EXPECT_EQ(XType(NewBag(TPcPres, 0)), TPcPres);  // above the tables: its own code
  EXPECT_EQ(XType(NewBag(TFrame, 0)), TFrame);
  EXPECT_EQ(XType(L({I(1), I(2)})), TVector);
  EXPECT_EQ(XType(L({I(1), 0})), TListX);
  EXPECT_EQ(XType(L({})), TListX);

  // The recognisers are tried from the highest code down; the first that
  // accepts decides.
  static std::vector<int> tried;
  static int accept;
  int (*saved[NrOpTypes])(Handle);
  std::copy(TabIsXTypeList, TabIsXTypeList + NrOpTypes, saved);
  auto make = [](auto code) {
    return +[](Handle) {
      tried.push_back(decltype(code)::value);
      return decltype(code)::value == accept ? 1 : 0;
    };
  };
  TabIsXTypeList[TVector] = make(std::integral_constant<int, TVector>{});
  TabIsXTypeList[TVecFFE] = make(std::integral_constant<int, TVecFFE>{});
  TabIsXTypeList[TMatrix] = make(std::integral_constant<int, TMatrix>{});
  TabIsXTypeList[TMatFFE] = make(std::integral_constant<int, TMatFFE>{});
  Handle l = L({I(1)});
  accept = 0;
  tried.clear();
  EXPECT_EQ(XType(l), TListX);
  EXPECT_EQ(tried, (std::vector<int>{TMatFFE, TMatrix, TVecFFE, TVector}));
  accept = TMatrix;
  tried.clear();
  EXPECT_EQ(XType(l), TMatrix);
  EXPECT_EQ(tried, (std::vector<int>{TMatFFE, TMatrix}));
  accept = TVector;
  EXPECT_EQ(XType(l), TVector);
  EXPECT_EQ(XType(I(1)), TInt);  // scalars never reach the recognisers
  std::copy(saved, saved + NrOpTypes, TabIsXTypeList);
}

TEST_F(List, IsListConvertsToThePlainLayout) {
  Handle r = Range(3, 5, 2);
  EXPECT_EQ(IsList(r), 1);
  EXPECT_EQ(BagType(r), TList);
  EXPECT_EQ(Ints(r), (std::vector<int>{5, 7, 9}));

  Handle s = NewString("ab");
  EXPECT_EQ(IsList(s), 1);
  EXPECT_EQ(BagType(s), TList);
  ASSERT_EQ(Len(s), 2);
  EXPECT_EQ(At(s, 1), HdChars['a']);
  EXPECT_EQ(At(s, 2), HdChars['b']);
  // ... and back again.
  EXPECT_NE(IsString(s), 0);
  EXPECT_EQ(BagType(s), TString);

  Handle l = L({I(1), 0});
  EXPECT_EQ(IsList(l), 1);
  EXPECT_EQ(BagType(l), TList);
  EXPECT_EQ(IsList(I(1)), 0);
  EXPECT_EQ(IsList(NewBag(TRec, 0)), 0);
  EXPECT_EQ(IsList(NewBag(TPcPres, 4)), 0);
  EXPECT_EQ(IsVector(L({I(1), 0})), 0);  // a hole: no vector
}

TEST_F(List, ScalarArithmeticKeepsHoles) {
  Handle l = L({I(1), 0, I(3)});
  Handle s = SUM(I(2), l);
  EXPECT_EQ(BagType(s), TList);
  EXPECT_EQ(Len(s), 3);
  EXPECT_EQ(At(s, 1), I(3));
  EXPECT_EQ(At(s, 2), 0u);
  EXPECT_EQ(At(s, 3), I(5));
  Handle d = DIFF(l, I(1));
  EXPECT_EQ(At(d, 1), I(0));
  EXPECT_EQ(At(d, 2), 0u);
  EXPECT_EQ(At(d, 3), I(2));
  Handle p = PROD(l, I(-2));
  EXPECT_EQ(At(p, 1), I(-2));
  EXPECT_EQ(At(p, 3), I(-6));
  EXPECT_EQ(Ints(DIFF(I(10), L({I(1), I(4)}))), (std::vector<int>{9, 6}));
  // The operand is unchanged and the results are new lists.
  EXPECT_EQ(Len(l), 3);
  EXPECT_EQ(At(l, 1), I(1));
  EXPECT_NE(s, l);
}

TEST_F(List, NestedListsAndScalars) {
  Handle l = L({L({I(1), I(2)}), I(3), L({L({I(4)}), 0})});
  Handle s = PROD(I(10), l);
  ASSERT_EQ(Len(s), 3);
  EXPECT_EQ(Ints(At(s, 1)), (std::vector<int>{10, 20}));
  EXPECT_EQ(At(s, 2), I(30));
  Handle inner = At(s, 3);
  ASSERT_EQ(Len(inner), 2);
  EXPECT_EQ(Ints(At(inner, 1)), (std::vector<int>{40}));
  EXPECT_EQ(At(inner, 2), 0u);
}

TEST_F(List, ScalarProductAndListSums) {
  // Holes contribute nothing; no term at all gives 0.
  EXPECT_EQ(ProdListList(L({I(1), 0, I(3)}), L({I(4), I(5), I(6)})), I(22));
  EXPECT_EQ(ProdListList(L({I(2), I(3)}), L({0, I(4)})), I(12));
  EXPECT_EQ(ProdListList(L({}), L({})), I(0));
  EXPECT_EQ(ProdListList(L({0}), L({I(1)})), I(0));
  Handle s = SumListList(L({I(1), 0, I(3)}), L({I(10), I(20), 0}));
  EXPECT_EQ(Ints(s), (std::vector<int>{11, 0, 0}));
  EXPECT_EQ(At(s, 2), 0u);
  EXPECT_EQ(At(s, 3), 0u);
  EXPECT_EQ(Ints(DiffListList(L({I(5), I(5)}), L({I(1), I(2)}))), (std::vector<int>{4, 3}));
}

TEST_F(List, Comparisons) {
  struct Case {
    std::vector<int> l, r;  // 0 stands for a hole
    bool eq, lt;
  } cases[] = {
      {{1, 2}, {1, 2}, true, false},        {{1, 2}, {1, 2, 3}, false, true},
      {{1, 2, 3}, {1, 2}, false, false},    {{1, 3}, {2}, false, true},
      {{}, {1}, false, true},               {{}, {}, true, false},
      {{1, 0, 3}, {1, 2, 3}, false, true},  {{1, 2, 3}, {1, 0, 3}, false, false},
      {{1, 0, 3}, {1, 0, 3}, true, false},  {{2}, {1, 5}, false, false},
  };
  auto mk = [](const std::vector<int> &v) {
    Handle l = NewPlist(int(v.size()));
    for (size_t i = 0; i < v.size(); i++) PtrBag(l)[i + 1] = v[i] ? I(v[i]) : 0;
    return l;
  };
  for (const Case &c : cases) {
    Handle l = mk(c.l), r = mk(c.r);
    EXPECT_EQ(EQ(l, r), BoolHd(c.eq)) << testing::PrintToString(c.l) << " = " << testing::PrintToString(c.r);
    EXPECT_EQ(LT(l, r), BoolHd(c.lt)) << testing::PrintToString(c.l) << " < " << testing::PrintToString(c.r);
  }
  // Different representations with the same entries are equal.
  Handle chars = L({HdChars['a'], HdChars['b']});
  EXPECT_EQ(EQ(NewString("ab"), chars), HdTrue);
  EXPECT_EQ(EQ(chars, NewString("ab")), HdTrue);
  EXPECT_EQ(EQ(Range(3, 1, 1), L({I(1), I(2), I(3)})), HdTrue);
  EXPECT_EQ(LT(Range(3, 1, 1), L({I(1), I(2), I(4)})), HdTrue);
  EXPECT_EQ(EQ(L({L({I(1)})}), L({L({I(1)})})), HdTrue);
}

TEST_F(List, LiteralsAndTilde) {
  // x := [1, [2, ~], , ~]: the inner list's second entry is the outer list.
  Handle inner = Node(TMakeList, {I(2), I(2), HdTilde});
  Handle outer = Node(TMakeList, {I(4), I(1), inner, 0, HdTilde});
  Handle l = EVAL(outer);
  EXPECT_EQ(PtrBag(HdTilde)[0], 0u);  // unbound again
  ASSERT_EQ(BagType(l), TList);
  ASSERT_EQ(Len(l), 4);
  EXPECT_EQ(At(l, 1), I(1));
  Handle in = At(l, 2);
  ASSERT_EQ(BagType(in), TList);
  EXPECT_EQ(At(in, 1), I(2));
  EXPECT_EQ(At(in, 2), l);
  EXPECT_EQ(At(l, 3), 0u);
  EXPECT_EQ(At(l, 4), l);

  // Each evaluation makes a new list.
  Handle again = EVAL(outer);
  EXPECT_NE(again, l);
  EXPECT_EQ(At(again, 4), again);

  // A literal made while "~" is bound does not rebind it.
  Handle other = L({I(9)});
  PtrBag(HdTilde)[0] = other;
  Handle nested = EVAL(Node(TMakeList, {I(1), HdTilde}));
  EXPECT_EQ(At(nested, 1), other);
  EXPECT_EQ(PtrBag(HdTilde)[0], other);
  PtrBag(HdTilde)[0] = 0;
}

TEST_F(List, ElementSelectionAndAssignmentNodes) {
  Handle var = FindIdent("test_list_l");
  PtrBag(var)[0] = L({I(1), I(2), I(3)});
  EXPECT_EQ(EVAL(Node(TListElm, {var, I(2)})), I(2));
  // l[6] := 7 grows by the rule and leaves holes.
  EXPECT_EQ(EVAL(Node(TListAss, {Node(TListElm, {var, I(6)}), I(7)})), I(7));
  Handle l = PtrBag(var)[0];
  EXPECT_EQ(Ints(l), (std::vector<int>{1, 2, 3, 0, 0, 7}));
  EXPECT_EQ(CapPlist(l), 7);
  // l{[6, 1]} := [8, 9]
  EVAL(Node(TListAsss, {Node(TListElms, {var, L({I(6), I(1)})}), L({I(8), I(9)})}));
  EXPECT_EQ(Ints(l), (std::vector<int>{9, 2, 3, 0, 0, 8}));
  Handle s = EVAL(Node(TListElms, {var, Range(2, 2, 1)}));
  EXPECT_EQ(Ints(s), (std::vector<int>{2, 3}));
  PtrBag(var)[0] = 0;
}

TEST_F(List, LevelSelectionAndAssignment) {
  // l := [[1, 2], [3, 4], [5, 6]]
  Handle var = FindIdent("test_list_m");
  Handle a = L({I(1), I(2)}), b = L({I(3), I(4)}), c = L({I(5), I(6)});
  PtrBag(var)[0] = L({a, b, c});
  Handle sub = Node(TListElms, {var, L({I(1), I(3)})});
  // l{[1, 3]}[2]
  Handle lev = Node(TListElmLevel, {sub, I(2), 1});
  EXPECT_EQ(Ints(EVAL(lev)), (std::vector<int>{2, 6}));
  // l{[1, 3]}{[2]}
  Handle levs = EVAL(Node(TListElmsLevel, {sub, L({I(2)}), 1}));
  ASSERT_EQ(Len(levs), 2);
  EXPECT_EQ(Ints(At(levs, 1)), (std::vector<int>{2}));
  EXPECT_EQ(Ints(At(levs, 2)), (std::vector<int>{6}));
  // l{[1, 3]}[2] := [7, 8, 9] changes the inner lists and ignores the 9.
  EVAL(Node(TListAssLevel, {lev, L({I(7), I(8), I(9)})}));
  EXPECT_EQ(Ints(a), (std::vector<int>{1, 7}));
  EXPECT_EQ(Ints(b), (std::vector<int>{3, 4}));
  EXPECT_EQ(Ints(c), (std::vector<int>{5, 8}));
  // l{[1, 3]}{[1, 3]} := [[10, 11], [12, 13]]
  Handle levsNode = Node(TListElmsLevel, {sub, L({I(1), I(3)}), 1});
  EVAL(Node(TListAsssLevel, {levsNode, L({L({I(10), I(11)}), L({I(12), I(13)})})}));
  EXPECT_EQ(Ints(a), (std::vector<int>{10, 7, 11}));
  EXPECT_EQ(Ints(c), (std::vector<int>{12, 8, 13}));
  // Level 2 acts on the entries at depth 2: with
  // m := [[[1, 2], [3, 4]], [[5, 6], [7, 8]]], m{[2, 1]}{[2]}[1] is [[7], [3]].
  Handle mv = FindIdent("test_list_deep");
  PtrBag(mv)[0] = L({L({L({I(1), I(2)}), L({I(3), I(4)})}), L({L({I(5), I(6)}), L({I(7), I(8)})})});
  Handle d1 = Node(TListElms, {mv, L({I(2), I(1)})});
  Handle d2 = Node(TListElmsLevel, {d1, L({I(2)}), 1});
  Handle deep = EVAL(Node(TListElmLevel, {d2, I(1), 2}));
  ASSERT_EQ(Len(deep), 2);
  EXPECT_EQ(Ints(At(deep, 1)), (std::vector<int>{7}));
  EXPECT_EQ(Ints(At(deep, 2)), (std::vector<int>{3}));
  // m{[2, 1]}{[2]}[1] := [[70], [30]] assigns into m's innermost lists.
  EVAL(Node(TListAssLevel, {Node(TListElmLevel, {d2, I(1), 2}), L({L({I(70)}), L({I(30)})})}));
  Handle m = PtrBag(mv)[0];
  EXPECT_EQ(Ints(At(At(m, 2), 2)), (std::vector<int>{70, 8}));
  EXPECT_EQ(Ints(At(At(m, 1), 2)), (std::vector<int>{30, 4}));
  EXPECT_EQ(Ints(At(At(m, 1), 1)), (std::vector<int>{1, 2}));
  PtrBag(mv)[0] = 0;
  PtrBag(var)[0] = 0;
}

TEST_F(List, Membership) {
  Handle l = L({I(1), 0, I(4)});
  EXPECT_EQ(EVAL(Node(TIn, {I(4), l})), HdTrue);
  EXPECT_EQ(EVAL(Node(TIn, {I(2), l})), HdFalse);
  EXPECT_EQ(EVAL(Node(TIn, {HdChars['b'], NewString("abc")})), HdTrue);
  EXPECT_EQ(EVAL(Node(TIn, {I(7), Range(5, 1, 2)})), HdTrue);
}

// ---- lists and records that contain themselves ---------------------------------

uint32_t FreeBytes() { return BagSize(HdFree); }
uint64_t WorkspaceBytes() { return uint64_t(HR(HdFree)->data) + BagSize(HdFree); }

// A record of the given pairs.
Handle Rec(std::initializer_list<std::pair<const char *, Handle>> pairs) {
  Handle r = NewBag(TRec, uint32_t(8 * pairs.size()));
  int i = 0;
  for (const auto &p : pairs) {
    Handle name = FindRecname(p.first);
    PtrBag(r)[i++] = name;
    PtrBag(r)[i++] = p.second;
  }
  return r;
}

// Runs op, which must report exactly the message and unwind; answers the
// workspace bytes that it took.
uint32_t Unwinds(const std::function<void()> &op, const std::string &message) {
  uint32_t before = FreeBytes();
  testing::internal::CaptureStderr();
  EXPECT_THROW(op(), ErrorUnwind);
  Pr("%c", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, " + message + "\n");
  uint32_t taken = before - FreeBytes();
  EnterKernel();  // the unwinding closed every level: open the test's own again
  return taken;
}

// The operations stop as soon as they repeat themselves, within a few levels:
// the workspace does not grow and the native stack is not needed, whatever
// its size.  Before, a long list that holds itself at its end took a new list
// of its length at every level until the stack ran out.
TEST_F(List, OperationsOnSelfContainingValuesStopAtOnce) {
  const std::string list = "List: <list> nested too deeply";
  const std::string rec = "Record: <rec> nested too deeply";
  struct Case {
    const char *what;
    std::function<Handle(Handle, Handle)> op;
    const std::string &message;
  } cases[] = {
      {"2 * x", [](Handle x, Handle) { return PROD(I(2), x); }, list},
      {"x * 2", [](Handle x, Handle) { return PROD(x, I(2)); }, list},
      {"x + 1", [](Handle x, Handle) { return SUM(x, I(1)); }, list},
      {"1 - x", [](Handle x, Handle) { return DIFF(I(1), x); }, list},
      {"x = y", [](Handle x, Handle y) { return EQ(x, y); }, list},
      {"x < y", [](Handle x, Handle y) { return LT(x, y); }, list},
  };
  // A list of 1000 entries whose last is the list itself; and two lists that
  // hold each other.
  auto itself = []() {
    Handle l = NewPlist(1000);
    PtrBag(l)[1] = I(1);
    PtrBag(l)[1000] = l;
    return l;
  };
  auto pair = []() {
    Handle a = L({I(1), 0}), b = L({I(2), a});
    PtrBag(a)[2] = b;
    return a;
  };
  for (auto make : {std::function<Handle()>(itself), std::function<Handle()>(pair)}) {
    for (const Case &c : cases) {
      CollectGarb();
      uint64_t size = WorkspaceBytes();
      uint32_t taken = Unwinds([&] { c.op(make(), make()); }, c.message);
      EXPECT_LT(taken, 1u << 20) << c.what;
      EXPECT_EQ(WorkspaceBytes(), size) << c.what;
    }
  }

  // Records that contain themselves, directly and through a list.
  auto selfRec = []() {
    Handle r = Rec({{"x", I(1)}, {"r", 0}});
    PtrBag(r)[3] = r;
    return r;
  };
  auto listRec = []() {
    Handle r = Rec({{"x", I(1)}, {"l", 0}});
    PtrBag(r)[3] = L({r});
    return r;
  };
  Unwinds([&] { EQ(selfRec(), selfRec()); }, rec);
  Unwinds([&] { LT(selfRec(), selfRec()); }, rec);
  Unwinds([&] { EQ(listRec(), listRec()); }, list);
  Unwinds([&] { EQ(L({listRec()}), L({listRec()})); }, rec);
  EXPECT_EQ(NrNest, 0);
  EXPECT_EQ(NestBarrier, 0);
}

// A structure that is only deep is computed with and compared as before.
TEST_F(List, DeepListsWithoutCyclesStillWork) {
  Handle d = L({I(1)});
  for (int i = 0; i < 3000; i++) d = L({d});
  Handle e = SUM(PROD(I(2), d), I(1));
  EXPECT_EQ(EQ(e, SUM(PROD(I(2), d), I(1))), HdTrue);
  EXPECT_EQ(LT(d, e), HdTrue);
  for (int i = 0; i < 3000; i++) e = At(e, 1);
  EXPECT_EQ(Ints(e), (std::vector<int>{3}));
  EXPECT_EQ(NrNest, 0);
}

// The interrupt key is noticed by the operations too.  Here the operation of
// a record that the recursion meets presses it, and the next level stops;
// without the question the product would be [ 0, [ 2 ], [ 4 ] ].
Handle PressInterrupt(Handle call) {
  std::raise(SIGINT);
  return INT_0;
}

TEST_F(List, AnInterruptStopsTheRecursion) {
  InstIntFunc("ListTestPressInterrupt", PressInterrupt);
  Handle f = PtrBag(FindIdent("ListTestPressInterrupt"))[0];
  Handle q = Rec({{"operations", Rec({{"*", f}})}});
  // The entries after the record are generic lists (a hole keeps them from
  // being vectors), whose products notice the interrupt.
  Handle l = L({q, L({I(1), 0}), L({I(2), 0})});
  Unwinds([&] { PROD(I(2), l); }, "user interrupt");
  EXPECT_EQ(SyIsIntr(), 0);
}

}  // namespace
