// The printer of functions after an error has unwound out of it: a function
// printed later shows its short form again.  Built directly on the internals,
// with the interrupt raised in the process itself.
#include <gtest/gtest.h>

#include "tests/support/start.h"

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "system/system.h"

namespace {

std::string TempPath(const char *tag) {
  return ::testing::TempDir() + "zem_function_" + std::to_string(getpid()) + "_" + tag + ".txt";
}

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A function without arguments or locals whose body is the integer 1.
Handle OneFunction() {
  Handle f = NewBag(TFunction, 12);
  PtrBag(f)[0] = IntToHd(1);
  PtrBag(f)[1] = 0;
  SetFuncCounts(f, 0, 0);
  return f;
}

TEST(PrintFunction, AnInterruptWhilePrintingTheBodyLeavesTheShortForm) {
  StartModules(UpToEval);
  EnterKernel();
  Handle f = OneFunction();

  std::string first = TempPath("full");
  ASSERT_EQ(OpenOutput(first.c_str()), 1);
  std::raise(SIGINT);  // noticed by the Print of the body
  testing::internal::CaptureStderr();
  EXPECT_THROW(PrintFunction(f), ErrorUnwind);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, user interrupt while printing\n");

  // The unwinding closed the file and every level: open new ones.
  EnterKernel();
  std::string second = TempPath("short");
  ASSERT_EQ(OpenOutput(second.c_str()), 1);
  Print(f);
  ASSERT_EQ(CloseOutput(), 1);
  EXPECT_EQ(ReadAll(second), "function (  ) ... end");
  ExitKernel(0);
}

}  // namespace
