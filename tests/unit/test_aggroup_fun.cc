// The agword built-ins from inside: the shared call bags of the operations
// fallback are empty between calls, also after an error unwound through
// one, and the exponentwise sum and difference count in the agword profile.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/unit/kernel_test.h"

#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "aggroups/aggroup_fun.h"
#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"

namespace {

bool Empty(Handle call) {
  for (uint32_t i = 0; i < BagSize(call) / 4; i++)
    if (PtrBag(call)[i] != 0) return false;
  return true;
}

TEST(AgFallback, SharedCallBagsAreEmptyAfterEveryCall) {
  EnterKernel();
  ZemRun(
      "inner := rec(operations := rec(Depth := x -> 10, SumAgWord := function(x, y) return y; end));;\n"
      "outer := rec(operations := rec(Depth := x -> [DepthAgWord(inner), SumAgWord(inner, 2)]));;\n"
      "r1 := DepthAgWord(outer);;\n");
  EXPECT_TRUE(Empty(HdCallOop1));
  EXPECT_TRUE(Empty(HdCallOop2));
  Handle r1 = Global("r1");
  ASSERT_EQ(HR(r1)->type, TList);
  EXPECT_EQ(PtrBag(r1)[1], IntToHd(10));
  EXPECT_EQ(PtrBag(r1)[2], IntToHd(2));

  // an error inside the function of a nested call: without a break loop it
  // unwinds through both calls, and both bags are emptied on the way
  testing::internal::CaptureStderr();
  EXPECT_THROW(ZemRun("bad := rec(operations := rec(SumAgWord := function(x, y) "
                      "return DepthAgWord(rec(operations := rec(Depth := z -> 1/0))); end));;\n"
                      "SumAgWord(bad, 1);\n"),
               ErrorUnwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error, divisor must not be zero"), std::string::npos) << err;
  while (CloseInput()) {
  }
  EXPECT_TRUE(Empty(HdCallOop1));
  EXPECT_TRUE(Empty(HdCallOop2));

  // the bags hold nothing that a collection could have freed, and serve again
  EnterKernel();
  CollectGarb();
  ZemRun("r2 := DepthAgWord(outer);;\n");
  Handle r2 = Global("r2");
  ASSERT_EQ(HR(r2)->type, TList);
  EXPECT_EQ(PtrBag(r2)[1], IntToHd(10));
  EXPECT_TRUE(Empty(HdCallOop1));
  EXPECT_TRUE(Empty(HdCallOop2));
  ExitKernel(0);
}

TEST(AgFallback, SumAndDifferenceCountInTheProfile) {
  RunResult r = RunProgram(
      "/bin/sh", {"-c", std::string(ZEM_BINARY) + " -q -n 2>&1"},
      "g := AbstractGenerators(\"g\", 2);;\n"
      "G := AgFpGroup(rec(generators := g, relators := [ g[1]^3, g[2]^3 ]));;\n"
      "x := G.generators;;\n"
      "AgProfile(2);\n"
      "for i in [1 .. 4] do y := SumAgWord(x[1], x[2]); od;\n"
      "y := SumAgWord(G.identity, x[2]);; y := DifferenceAgWord(x[1], x[2]);;\n"
      "y := x[1] * x[2];;\n"
      "AgProfile();\n"
      "AgProfile(0);\n");
  EXPECT_EQ(r.status, 0);
  // the time columns vary; the calls and the texts do not
  std::regex times(R"(^(\w+ +\d+) +\d+ +\d+$)");
  std::string masked;
  size_t pos = 0;
  while (pos < r.out.size()) {
    size_t end = r.out.find('\n', pos);
    masked += std::regex_replace(r.out.substr(pos, end - pos), times, "$1 T") + "\n";
    pos = end + 1;
  }
  EXPECT_EQ(masked,
            "function       calls        time   time/call\n"
            "--------------------------------------------\n"
            "ProdAg             1 T\n"
            "SumAg              5 T\n"
            "DiffAg             1 T\n"
            "--------------------------------------------\n"
            "Evaluator functions repeated 2 times.\n");
}

}  // namespace
