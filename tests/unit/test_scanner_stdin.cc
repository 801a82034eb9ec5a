// The scanner reading *stdin* (here a file put in its place before start-up):
// prompts, help lines, the transcript and input logs, and error messages
// without a file name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "system/system.h"

namespace {

std::string TempPath(const char *tag) {
  return ::testing::TempDir() + "zem_stdin_" + tag + "_" + std::to_string(getpid()) + ".txt";
}

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(ScannerStdin, PromptsHelpLinesLogsAndMessages) {
  std::string in = TempPath("in");
  std::ofstream(in, std::ios::binary) << "x := 1;\n?some topic\ny\n";
  int fd = open(in.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 0), 0);
  close(fd);

  static char arg0[] = "zem", arg1[] = "-q";
  static char *argv[] = {arg0, arg1, nullptr};
  InitSystem(2, argv);
  InitScanner();
  InitKorvel();
  InitIdents();
  SyNrCols = 80;
  SyQuiet = 0;

  std::string out = TempPath("out"), log = TempPath("log"), ilog = TempPath("ilog");
  ASSERT_EQ(OpenOutput(out.c_str()), 1);
  ASSERT_EQ(OpenLog(log.c_str()), 1);
  ASSERT_EQ(OpenInputLog(ilog.c_str()), 1);
  EXPECT_EQ(CurrentInputStream(), 0);
  EXPECT_FALSE(InputIsTestFile());

  Prompt = "zem> ";
  GetSymbol();
  EXPECT_EQ(Symbol, S_IDENT);
  Prompt = "> ";
  GetSymbol();
  GetSymbol();
  GetSymbol();
  EXPECT_EQ(Symbol, S_SEMICOLON);
  // The help line goes to the help browser; the scanner sees an empty line.
  GetSymbol();
  EXPECT_EQ(Symbol, S_IDENT);
  EXPECT_EQ(std::string(Value), "y");
  SyntaxError("oops");
  SyQuiet = 1;  // quiet: only the flush, no prompt
  GetSymbol();
  EXPECT_EQ(Symbol, S_EOF);
  GetSymbol();
  EXPECT_EQ(Symbol, S_EOF);

  ASSERT_EQ(CloseInputLog(), 1);
  ASSERT_EQ(CloseLog(), 1);
  ASSERT_EQ(CloseOutput(), 1);
  std::string printed = ReadAll(out);
  EXPECT_EQ(printed.rfind("zem> > ", 0), 0u) << printed;
  const std::string tail = "> Syntax error: oops\ny\n^\n";
  ASSERT_GE(printed.size(), tail.size());
  EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << printed;
  EXPECT_EQ(ReadAll(log), "x := 1;\n\ny\n");
  EXPECT_EQ(ReadAll(ilog), "x := 1;\n\ny\n");
}

}  // namespace
