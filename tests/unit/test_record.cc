// The call nodes of the operations records: what their words hold before,
// during and after a call, for nested calls of the same operation and when an
// error unwinds through a call.  Built directly on the internals, with an
// internal function as the operation.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/record.h"
#include "system/system.h"

namespace {

using RecordCalls = KernelTest;

// A record of the given pairs.
Handle Rec(std::vector<std::pair<const char *, Handle>> pairs) {
  Handle r = NewBag(TRec, uint32_t(8 * pairs.size()));
  for (size_t i = 0; i < pairs.size(); i++) {
    Handle name = FindRecname(pairs[i].first);
    PtrBag(r)[2 * i] = name;
    PtrBag(r)[2 * i + 1] = pairs[i].second;
  }
  return r;
}

std::vector<Handle> Words(Handle node) {
  return std::vector<Handle>(PtrBag(node), PtrBag(node) + BagSize(node) / 4);
}

// The probe records the words of the sum node at each call and, while depth
// is positive, adds its operands once more through the same node.
std::vector<std::vector<Handle>> Seen, SeenAfterInner;
int Depth;
bool Fail;

Handle Probe(Handle call) {
  Seen.push_back(Words(HdCallSum));
  Handle l = EvalArg(call, 1), r = EvalArg(call, 2);
  if (Fail) Error("probe fails");
  if (Depth > 0) {
    Depth--;
    SUM(r, l);
    SeenAfterInner.push_back(Words(HdCallSum));
  }
  return INT_0;
}

Handle ProbeRecord() {
  static bool installed = false;
  if (!installed) {
    InstIntFunc("RecordCallProbe", Probe);
    installed = true;
  }
  Handle ops = Rec({{"+", Global("RecordCallProbe")}});
  return ops;
}

TEST_F(RecordCalls, NodesStartWithThePlaceholderAndZeros) {
  struct Case {
    Handle node;
    const char *text;
    uint32_t size;
  } cases[] = {
      {HdCallSum, "<rec1> + <rec2>", 12},   {HdCallDiff, "<rec1> - <rec2>", 12},
      {HdCallProd, "<rec1> * <rec2>", 12},  {HdCallQuo, "<rec1> / <rec2>", 12},
      {HdCallMod, "<rec1> mod <rec2>", 12}, {HdCallPow, "<rec1> ^ <rec2>", 12},
      {HdCallComm, "Comm( <rec1>, <rec2> )", 12}, {HdCallEq, "<rec1> = <rec2>", 12},
      {HdCallLt, "<rec1> < <rec2>", 12},    {HdCallIn, "<obj> in <rec>", 12},
      {HdCallPrint, "Print( <rec> )", 8},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.node, 0u) << c.text;
    EXPECT_EQ(BagType(c.node), TFunccall) << c.text;
    EXPECT_EQ(BagSize(c.node), c.size) << c.text;
    Handle ph = PtrBag(c.node)[0];
    EXPECT_EQ(BagType(ph), TVar) << c.text;
    EXPECT_STREQ(VarName(ph), c.text);
    EXPECT_EQ(ph, FindIdent(c.text));
    for (uint32_t i = 1; i < c.size / 4; i++) EXPECT_EQ(PtrBag(c.node)[i], 0u) << c.text;
  }
  EXPECT_EQ(HdRnOp, FindRecname("operations"));
  EXPECT_EQ(HdTilde, FindIdent("~"));
}

TEST_F(RecordCalls, ACallFillsTheNodeAndLeavesItAsItWas) {
  Handle before0 = PtrBag(HdCallSum)[0];
  Handle x = Rec({{"operations", ProbeRecord()}});
  Handle y = Rec({});
  Seen.clear();
  Depth = 0;
  Fail = false;
  EXPECT_EQ(SUM(x, y), INT_0);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], (std::vector<Handle>{Global("RecordCallProbe"), x, y}));
  EXPECT_EQ(Words(HdCallSum), (std::vector<Handle>{before0, 0, 0}));
}

TEST_F(RecordCalls, ANestedCallGivesTheOuterCallItsWordsBack) {
  Handle before0 = PtrBag(HdCallSum)[0];
  Handle ops = ProbeRecord();
  Handle x = Rec({{"operations", ops}, {"n", IntToHd(1)}});
  Handle y = Rec({{"operations", ops}, {"n", IntToHd(2)}});
  Handle probe = Global("RecordCallProbe");
  Seen.clear();
  SeenAfterInner.clear();
  Depth = 2;
  Fail = false;
  SUM(x, y);
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[0], (std::vector<Handle>{probe, x, y}));
  EXPECT_EQ(Seen[1], (std::vector<Handle>{probe, y, x}));
  EXPECT_EQ(Seen[2], (std::vector<Handle>{probe, x, y}));
  // Innermost first: each outer call finds its own words again.
  ASSERT_EQ(SeenAfterInner.size(), 2u);
  EXPECT_EQ(SeenAfterInner[0], (std::vector<Handle>{probe, y, x}));
  EXPECT_EQ(SeenAfterInner[1], (std::vector<Handle>{probe, x, y}));
  EXPECT_EQ(Words(HdCallSum), (std::vector<Handle>{before0, 0, 0}));
}

TEST_F(RecordCalls, AnErrorThatUnwindsLeavesTheNodeAsItWas) {
  Handle before0 = PtrBag(HdCallSum)[0];
  Handle ops = ProbeRecord();
  Handle x = Rec({{"operations", ops}});
  Seen.clear();
  Depth = 1;
  Fail = true;
  testing::internal::CaptureStderr();
  EXPECT_THROW(SUM(x, x), ErrorUnwind);
  Pr("%c", 3);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Error, probe fails\n");
  Fail = false;
  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Words(HdCallSum), (std::vector<Handle>{before0, 0, 0}));
  // The unwinding closed every level: open the test's own again.
  EnterKernel();
}

}  // namespace
