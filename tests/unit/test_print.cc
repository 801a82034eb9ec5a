// Pr's directives and the line buffer's breaking of long lines, printed
// into a real output file.
#include <gtest/gtest.h>

#include "tests/support/start.h"
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kernel/scanner.h"
#include "system/system.h"

namespace {

std::string TempPath() {
  static int counter = 0;
  return ::testing::TempDir() + "zem_print_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + ".txt";
}

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// What the printing does at screen width cols, as written to a file.
std::string Printed(int cols, const std::function<void()> &print) {
  int saved = SyNrCols;
  SyNrCols = cols;
  std::string path = TempPath();
  EXPECT_EQ(OpenOutput(path.c_str()), 1);
  print();
  EXPECT_EQ(CloseOutput(), 1);
  SyNrCols = saved;
  return ReadAll(path);
}

std::string Rep(char c, int n) { return std::string(size_t(n), c); }

class PrintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModules(UpToScanner); }
};

TEST_F(PrintTest, Directives) {
  struct Case {
    const char *format;
    PrArg a, b;
    std::string want;
  } cases[] = {
      {"%d", 42, 0, "42"},
      {"%d", -7, 0, "-7"},
      {"%d", 0, 0, "0"},
      {"%5d", 42, 0, "   42"},
      {"%04d", 7, 0, "0007"},
      {"%2d", 12345, 0, "12345"},
      {"%5d", -42, 0, "  -42"},
      {"%05d", -42, 0, "00-42"},  // the fill comes before the sign
      {"%d", PrArg(1) << 40, 0, "1099511627776"},
      {"%d", INT64_MIN, 0, "-9223372036854775808"},
      {"%d", INT64_MAX, 0, "9223372036854775807"},
      {"%c%c", 'o', 'k', "ok"},
      {"100%%", 0, 0, "100%"},
      {"%d-%d-%d", 1, 2, "1-2-2"},  // a third value directive takes the second again
      {"%%%d%%", 9, 0, "%9%"},
      {"%q tail %d", 1, 2, "%format error"},
      {"a%d%", 1, 0, "a1%format error"},
      {"%5x", 1, 0, "%format error"},
      {"plain text", 0, 0, "plain text"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Printed(80, [&] { PrFmt(c.format, c.a, c.b); }), c.want) << c.format;

  // %s: blanks to the width, also with a leading '0'; texts are never cut.
  EXPECT_EQ(Printed(80, [] {
              Pr("%8s|%08s|", "abc", "abc");
              Pr("%2s|%s|", "long", "");
            }),
            "     abc|     abc|long||");
  EXPECT_EQ(Printed(80, [] { Pr("%s and %s", "one", "two"); }), "one and two");
  EXPECT_EQ(Printed(80, [] { Pr("%d %s", 3, "x"); }), "3 x");
  // Pr takes pointer-sized arguments of any integral or pointer type.
  EXPECT_EQ(Printed(80, [] { Pr("%d/%d", int64_t(-5000000000), 'A'); }), "-5000000000/65");
}

TEST_F(PrintTest, IndentationWithRepeatCounts) {
  // %2> raises the depth by two, %2< lowers it again; a line end starts the
  // next line with one blank per level.
  EXPECT_EQ(Printed(80, [] { Pr("%2>a\nb%2<\nc"); }), "a\n  b\nc");
  EXPECT_EQ(Printed(80, [] { Pr("%>%>a\n%<b\n%<c"); }), "a\n  b\n c");
  EXPECT_EQ(Printed(80, [] { Pr("%0>x\ny%<"); }), "x\n y");  // a count of 0 is one
  // The flush character ends a line without a line end and without blanks.
  EXPECT_EQ(Printed(80, [] { Pr("%>ab%c", 3, 0); Pr("cd%<"); }), "abcd");
  // Indentation is capped at half the width.
  EXPECT_EQ(Printed(40, [] { Pr("%200>\nx%200<"); }), "\n" + Rep(' ', 20) + "x");
}

TEST_F(PrintTest, FullLinesBreakWithABackslashWhenNothingIsMarked) {
  for (int w : {20, 40, 80, 256}) {
    // w - 2 characters fit a line exactly.
    EXPECT_EQ(Printed(w, [&] { Pr("%s\n", Rep('x', w - 2).c_str()); }), Rep('x', w - 2) + "\n")
        << w;
    // One more character goes to the next line, behind a '\' continuation.
    EXPECT_EQ(Printed(w, [&] { Pr("%s", Rep('x', w - 1).c_str()); }),
              Rep('x', w - 2) + "\\\nx")
        << w;
    std::string run = Rep('y', 2 * (w - 2) + 4);
    EXPECT_EQ(Printed(w, [&] { Pr("%s", run.c_str()); }),
              Rep('y', w - 2) + "\\\n" + Rep('y', w - 2) + "\\\n" + Rep('y', 4))
        << w;
  }
  // Continuation lines of this kind are not indented.
  EXPECT_EQ(Printed(20, [] { Pr("%4>%s", Rep('z', 20).c_str()); }), Rep('z', 18) + "\\\nzz");
}

TEST_F(PrintTest, BreakPointsAreWeighedByColumnAndDepth) {
  // At width 40 the line is full at 38 characters.  A point marked at
  // column 5, depth 1 weighs 40 - 5 + 16 = 51; a point d levels deeper wins
  // only at least 16 d columns further right, equal weights going to the
  // later point.
  auto run = [](int k) {
    return Printed(40, [k] {
      Pr("%>abcde%>%s%>%s", Rep('x', k).c_str(), Rep('y', 40).c_str());
    });
  };
  // k = 15: the later point (column 20, depth 2) weighs 52: the first stays,
  // and the continuation line gets its one blank.
  EXPECT_EQ(run(15), "abcde\n " + Rep('x', 15) + Rep('y', 22) + "\\\n" + Rep('y', 18));
  // k = 16: equal weights (column 21): the later point wins, depth 2.
  EXPECT_EQ(run(16), "abcde" + Rep('x', 16) + "\n  " + Rep('y', 36) + "\\\n" + Rep('y', 4));
  // k = 20: lighter.
  EXPECT_EQ(run(20), "abcde" + Rep('x', 20) + "\n  " + Rep('y', 36) + "\\\n" + Rep('y', 4));

  // A later point at the same or a smaller depth always wins (here column 6,
  // depth 1, over column 4 at depths 3 and 2).
  EXPECT_EQ(Printed(40, [] { Pr("%>%>ab%>cd%2<ef%<%s", Rep('g', 40).c_str()); }),
            "abcdef\n " + Rep('g', 37) + "\\\nggg");
  // Marks only count behind the indentation.
  EXPECT_EQ(Printed(20, [] { Pr("%>\n%>%>%s", Rep('h', 20).c_str()); }),
            "\n " + Rep('h', 17) + "\\\nhhh");
}

TEST_F(PrintTest, ListLikeOutputBreaksAtTheBestPoint) {
  // The pattern of a list printer: "%>[ " elements "%<, %>" ... " %<]".
  auto list = [](int n) {
    Pr("%>[ ");
    for (int i = 1; i <= n; i++) {
      Pr("%d", i);
      if (i < n) Pr("%<, %>");
    }
    Pr(" %<]");
  };
  EXPECT_EQ(Printed(20, [&] { list(8); }), "[ 1, 2, 3, 4, 5, \n6, 7, 8 ]");
  EXPECT_EQ(Printed(80, [&] { list(8); }), "[ 1, 2, 3, 4, 5, 6, 7, 8 ]");
  // Nested: the inner list's points lie deeper and lose to the outer ones
  // unless they are far enough to the right.
  auto nested = [&] {
    Pr("%>[ ");
    for (int i = 0; i < 4; i++) {
      list(3);
      if (i < 3) Pr("%<, %>");
    }
    Pr(" %<]");
  };
  EXPECT_EQ(Printed(40, nested), "[ [ 1, 2, 3 ], [ 1, 2, 3 ], \n[ 1, 2, 3 ], [ 1, 2, 3 ] ]");
}

TEST_F(PrintTest, ABlankAtAFullLineOnTheBreakIsDropped) {
  // The mark falls exactly at the end of a full line: the blank that follows
  // is dropped, and no line of blanks appears.
  EXPECT_EQ(Printed(20, [] { Pr("%s%> b%<", Rep('a', 18).c_str()); }), Rep('a', 18) + "\nb");
  EXPECT_EQ(Printed(20, [] { Pr("%s%>   b%<", Rep('a', 18).c_str()); }), Rep('a', 18) + "\nb");
  // Elsewhere a blank is kept like any character.
  EXPECT_EQ(Printed(20, [] { Pr("%s b", Rep('a', 18).c_str()); }), Rep('a', 18) + "\\\n b");
}

TEST_F(PrintTest, DeepNestingNeverOverrunsTheLine) {
  for (int w : {20, 80, 256}) {
    std::string out = Printed(w, [] {
      for (int i = 0; i < 600; i++) Pr("%>[%d, ", i);
      for (int i = 0; i < 600; i++) Pr("%<]");
      Pr("\n");
    });
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      EXPECT_LE(int(line.size()), w - 1) << w << ": " << line;
      count++;
    }
    EXPECT_GT(count, 10);
  }
}

TEST_F(PrintTest, ANulByteDoesNotCutTheLine) {
  // The NUL itself cannot be written, but the rest of its line is.
  EXPECT_EQ(Printed(80, [] {
              Pr("'%c'|end\n", 0);
              Pr("%c%cx%c\nnext\n", 0, 0);
            }),
            "''|end\nx\nnext\n");
}

TEST_F(PrintTest, ResetOutputsClearsDepthButKeepsText) {
  std::string path = TempPath();
  ASSERT_EQ(OpenOutput(path.c_str()), 1);
  Pr("%3>pending");
  ResetOutputs();
  Pr("\nnext");
  ASSERT_EQ(CloseOutput(), 1);
  EXPECT_EQ(ReadAll(path), "pending\nnext");
}

}  // namespace
