// What the unit tests of the interpreter's kernels share: the modules started
// up to the evaluator once per program, a fixture that runs every test in a
// storage level of its own, calls of built-ins without the reader, plain
// lists made from and read into C++ values, the text of a reported error, and
// statements of the language run from a string.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "tests/support/start.h"

class ZemEnv : public testing::Environment {
 public:
  void SetUp() override { StartModules(UpToEval); }
};
inline testing::Environment *const zemEnv = testing::AddGlobalTestEnvironment(new ZemEnv);

// Every test runs in its own storage level.
class KernelTest : public testing::Test {
 protected:
  void SetUp() override { EnterKernel(); }
  void TearDown() override { ExitKernel(0); }
};

inline Handle I(int n) { return IntToHd(n); }

// A plain list of the given words (0 for a hole) with capacity = length.
inline Handle L(std::initializer_list<Handle> words) {
  Handle l = NewPlist(int(words.size()));
  int i = 1;
  for (Handle w : words) PtrBag(l)[i++] = w;
  return l;
}

// A plain list of small integers.
inline Handle IntList(const std::vector<int> &v) {
  Handle l = NewPlist(int(v.size()));
  for (size_t i = 0; i < v.size(); i++) PtrBag(l)[i + 1] = IntToHd(v[i]);
  return l;
}

// The words of a plain list as small integers (holes as 0 too, so tests use
// nonzero entries where a hole matters).
inline std::vector<int> Ints(Handle l) {
  std::vector<int> v;
  for (int i = 1; i <= LenPlist(l); i++) v.push_back(PtrBag(l)[i] == 0 ? 0 : HdToInt(PtrBag(l)[i]));
  return v;
}

// Calls the built-in name with arguments that are values (a value evaluates
// to itself), as a call read from the text would, but without profiling.
inline Handle Call(const char *name, std::initializer_list<Handle> args) {
  Handle f = PtrBag(FindIdent(name))[0];
  EXPECT_NE(f, 0u) << name;
  Handle call = NewBag(TFunccall, uint32_t(4 * (args.size() + 1)));
  PtrBag(call)[0] = FindIdent(name);
  int i = 1;
  for (Handle a : args) PtrBag(call)[i++] = a;
  return HandlerOf(f)(call);
}
inline Handle Call(const char *name, Handle arg) { return Call(name, {arg}); }

// The value of a global variable.
inline Handle Global(const char *name) { return PtrBag(FindIdent(name))[0]; }

// Runs f, which must report exactly the message given, at the top level.
// The unwinding closes every storage level: the test's own is opened again.
template <class F>
void ExpectError(F f, const std::string &message) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(f(), ErrorUnwind);
  Pr("%c", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, " + message + "\n");
  EnterKernel();
}

// The error text that f reports ("" when it reports none).  The unwinding
// drops every storage level, so f makes the handles it needs itself, and the
// test's own level is opened again afterwards.
inline std::string ErrorOf(const std::function<void()> &f) {
  testing::internal::CaptureStderr();
  bool unwound = false;
  try {
    f();
  } catch (ErrorUnwind &) {
    unwound = true;
  }
  std::string text = testing::internal::GetCapturedStderr();
  if (unwound) EnterKernel();
  return text;
}

// What printing h writes to the standard output.
inline std::string Printed(Handle h) {
  testing::internal::CaptureStdout();
  Print(h);
  Pr("%c", 3);
  return testing::internal::GetCapturedStdout();
}

// Reads and evaluates statements of the language, as READ does.  An error
// closes the input as it unwinds.
inline void ZemRun(const std::string &text) {
  char path[] = "/tmp/zem_unitXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << text;
  ASSERT_EQ(OpenInput(path), 1);
  unlink(path);
  while (Symbol != S_EOF) {
    NrError = 0;
    Handle hd = ReadIt();
    if (hd != 0 && NrError == 0) EvalStatement(hd);
  }
  CloseInput();
}
