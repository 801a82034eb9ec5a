// The reader: the bags it builds, read in this process, and the reader seen
// through the program at its prompt: statements typed on standard input
// (where syntax errors name no file), inputs too large for a language test
// file, and the reader's limits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "system/system.h"

namespace {

struct Result {
  std::string out;  // standard output and standard error together
  int status;
};

// Runs the program on the given standard input.
Result RunZem(const std::string &input) {
  char name[] = "/tmp/zem_read_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  {
    std::ofstream f(name, std::ios::binary);
    f << input;
  }
  close(fd);
  std::string cmd = std::string(ZEM_BINARY) + " -q -r -n < " + name + " 2>&1";
  Result run{"", -1};
  FILE *p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  int st = pclose(p);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  unlink(name);
  return run;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::string Repeat(const std::string &s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) r += s;
  return r;
}

bool EndsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// After "; expected" nothing is skipped: the rest of the line is the next
// statement.  At the prompt a syntax error names no file.
TEST(Reader, NextStatementBeginsBehindTheError) {
  Result r = RunZem("1 = 1 = 1;\na := b := 2;\n");
  EXPECT_EQ(r.out,
            "Syntax error: ; expected\n"
            "1 = 1 = 1;\n"
            "      ^\n"
            "1\n"
            "Syntax error: ; expected\n"
            "a := b := 2;\n"
            "        ^\n"
            "2\n");
  EXPECT_EQ(r.status, 0);
}

// A string literal keeps every byte of its text, a NUL among them.
TEST(Reader, StringLiteralKeepsNulBytes) {
  const char input[] = "s := \"a\0b\";;\nSIZE(s);\n";
  Result r = RunZem(std::string(input, sizeof input - 1));
  EXPECT_EQ(r.out, "4\n");
}

// A warning keeps the statement; it is not repeated when the function runs.
TEST(Reader, WarningKeepsTheStatement) {
  Result r = RunZem("f := function() return y; end;;\ny := 5;;\nf();\n");
  EXPECT_EQ(r.out,
            "Syntax error: warning, undefined global variable\n"
            "f := function() return y; end;;\n"
            "                        ^\n"
            "5\n");
}

// An error while a statement is read (a permutation literal is evaluated at
// once) leaves no scope and no left side behind: the next top-level
// statements see no enclosing function, and the variable f, never assigned,
// is an undefined global again.
TEST(Reader, ErrorWhileReadingResetsTheReader) {
  Result r = RunZem(
      "f := function() return (1,1); end;\n"
      "w := 5;;\n"
      "g := function() return f; end;;\n"
      "w;\n");
  EXPECT_NE(r.out.find("Error, "), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "warning"), 1u) << r.out;
  EXPECT_NE(r.out.find("Syntax error: warning, undefined global variable\n"
                       "g := function() return f; end;;\n"
                       "                        ^\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(EndsWith(r.out, "\n5\n")) << r.out;
}

// At the break loop of an error raised where the native stack ran low (a
// runaway recursion) ordinary statements can still be read.  The break loop
// exists in test mode, where it reads the test file: run as a language test,
// which passes when it prints nothing.  (Far too slow with a collection on
// every allocation.)
TEST(Reader, BreakLoopOfARunawayRecursionReads) {
#if ZEM_GC_STRESS
  GTEST_SKIP();
#endif
  std::string path = ::testing::TempDir() + "zem_read_brk_" + std::to_string(getpid()) + ".zt";
  std::ofstream(path) << "ok := false;; deep := 0;;\n"
                         "f := function(n) return f(n + 1); end;;\n"
                         "f(1);\n"
                         "#>Error, Function: calls nested too deeply at\n"
                         "#>return f( n + 1 ) ... in\n"
                      << Repeat("#>f( n + 1 ) called from\n", 5)
                      << "#>...\n"
                         "ok := n > 100;;\n"
                         "deep := [ 1, [ 2, [ 3 ] ] ];;\n"
                         "return 0;\n"
                         "#>0\n"
                         "ok;\n"
                         "#>true\n"
                         "deep;\n"
                         "#>[ 1, [ 2, [ 3 ] ] ]\n";
  Result r = RunZem("ReadTest(\"" + path + "\");\n");
  unlink(path.c_str());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
}

// Nesting deeper than the native stack allows is a syntax error, reported
// once; the construct is skipped as a whole and the next statement is read
// normally.
TEST(Reader, NestingTooDeepIsASyntaxError) {
  const size_t depth = 3000000;
  const std::string next = "\n1 + 1;\n";
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"parentheses", "x := " + Repeat(Repeat("(", 100) + "\n", depth / 100) + "1" +
                          Repeat(")", depth) + ";"},
      {"lists", "x := " + Repeat("[", depth) + "1" + Repeat("]", depth) + ";"},
      {"calls", "x := " + Repeat("f(", depth) + "1" + Repeat(")", depth) + ";"},
      {"selections", "x := " + Repeat("l[", depth) + "1" + Repeat("]", depth) + ";"},
      {"statements", Repeat("if 1 then ", depth * 2 / 3) + "x := 1;" + Repeat(" fi;", depth * 2 / 3)},
  };
  for (const Case &c : cases) {
    Result r = RunZem(c.text + next);
    EXPECT_EQ(r.out.rfind("Syntax error: expression nested too deeply\n", 0), 0u)
        << c.name << ": " << r.out.substr(0, 200);
    EXPECT_EQ(Count(r.out, "Syntax error"), 1u) << c.name;
    EXPECT_TRUE(EndsWith(r.out, "^\n2\n")) << c.name << ": " << r.out.substr(0, 200);
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

// A body holds at most 1024 statements.
TEST(Reader, AtMost1024Statements) {
  std::string ok = "f := function() local x;\nx := 0;\n" + Repeat("x := x + 1;\n", 1022) +
                   "return x;\nend;;\nf();\n";
  Result r = RunZem(ok);
  EXPECT_EQ(r.out, "1022\n");

  std::string over = "f := function() local x;\n" + Repeat("x := 1;\n", 1025) + "end;;\n1 + 1;\n";
  r = RunZem(over);
  EXPECT_EQ(r.out,
            "Syntax error: sorry, can not read more than 1024 statements\n"
            "x := 1;\n"
            "^\n"
            "2\n");
}

// Argument and local counts are 16-bit numbers: 32767 of each can be read,
// one more is a syntax error.
TEST(Reader, AtMost32767ArgumentsAndLocals) {
#if ZEM_GC_STRESS
  GTEST_SKIP();  // tens of thousands of variables: minutes with a collection on every allocation
#endif
  auto names = [](size_t n, const char *last) {
    std::string s;
    for (size_t i = 1; i < n; i++) s += "a" + std::to_string(i) + ",\n";
    return s + "a" + std::to_string(n) + last;
  };
  std::string args = "f := function(" + names(32767, ") return a32767; end;;\n") + "f(" +
                     Repeat("1,", 32766) + "5);\n";
  Result r = RunZem(args);
  EXPECT_EQ(r.out, "5\n");

  r = RunZem("f := function(" + names(32768, ") return a1; end;;\n") + "1 + 1;\n");
  EXPECT_EQ(r.out,
            "Syntax error: sorry, can not read more than 32767 arguments\n"
            "a32768) return a1; end;;\n"
            "     ^\n"
            "2\n");

  r = RunZem("f := function() local " + names(32767, "; a32767 := 6; return a32767; end;;\n") +
             "f();\n");
  EXPECT_EQ(r.out, "6\n");

  r = RunZem("f := function() local " + names(32768, "; return 1; end;;\n") + "1 + 1;\n");
  EXPECT_EQ(r.out,
            "Syntax error: sorry, can not read more than 32767 locals\n"
            "a32768; return 1; end;;\n"
            "     ^\n"
            "2\n");
}

// Function literals nest as deep as the scope stack holds: 1023.
TEST(Reader, AtMost1023NestedFunctions) {
  std::string ok = "x := " + Repeat("function() return\n", 1023) + "7;\n" +
                   Repeat("end;\n", 1022) + "end;;\nx" + Repeat("()", 1023) + ";\n";
  Result r = RunZem(ok);
  EXPECT_EQ(r.out, "7\n");

  std::string over = "x := " + Repeat("function() return\n", 1024) + "7;\n" +
                     Repeat("end;\n", 1023) + "end;;\n1 + 1;\n";
  r = RunZem(over);
  EXPECT_EQ(r.out,
            "Syntax error: sorry, can not read more than 1023 nested functions\n"
            "function() return\n"
            "        ^\n"
            "2\n");
}

// ---- the bags, read in this process --------------------------------------

namespace {

std::string TempName() {
  static int counter = 0;
  return ::testing::TempDir() + "zem_read_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + ".txt";
}

std::string Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Handle Word(Handle h, int i) { return PtrBag(h)[i]; }
int32_t Level(Handle h) {
  int32_t level;
  std::memcpy(&level, BagData(h) + 8, 4);
  return level;
}

class ReaderBags : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    static char arg0[] = "zem", arg1[] = "-q";
    static char *argv[] = {arg0, arg1, nullptr};
    InitSystem(2, argv);
    InitScanner();
    InitKorvel();
    InitIdents();
    InitEval();
  }
  // The bags stay in this level until the test ends.
  void SetUp() override { EnterKernel(); }
  void TearDown() override {
    ExitKernel(0);
    EXPECT_EQ(HdCurLHS, 0u);
    EXPECT_EQ(TopStack, 0);
  }

  // Reads every statement of the text, as READ does but with the error
  // count reset for each; syntax errors go to messages.
  std::vector<Handle> Read(const std::string &text) {
    std::string in = TempName(), out = TempName();
    std::ofstream(in, std::ios::binary) << text;
    EXPECT_EQ(OpenOutput(out.c_str()), 1);
    EXPECT_EQ(OpenInput(in.c_str()), 1);
    std::vector<Handle> stats;
    while (Symbol != S_EOF) {
      NrError = 0;
      Handle hd = ReadIt();
      if (hd != 0 || Symbol != S_EOF) stats.push_back(hd);
    }
    EXPECT_EQ(CloseInput(), 1);
    EXPECT_EQ(CloseOutput(), 1);
    messages = Slurp(out);
    unlink(in.c_str());
    unlink(out.c_str());
    return stats;
  }
  Handle ReadOne(const std::string &text) {
    std::vector<Handle> s = Read(text);
    EXPECT_EQ(s.size(), 1u) << text;
    return s.empty() ? 0 : s[0];
  }

  std::string messages;
};

}  // namespace

TEST_F(ReaderBags, ListLiteralsHoldTheirPositions) {
  // [1,,3]: length 3 with a hole; [1,2,]: length 2 in four words; [,]: length
  // 0 in three; []: one word.
  std::vector<Handle> s = Read("[1,,3]; [1,2,]; [,]; [];");
  ASSERT_EQ(s.size(), 4u);
  for (Handle h : s) EXPECT_EQ(BagType(h), TMakeList);
  EXPECT_EQ(BagSize(s[0]), 16u);
  EXPECT_EQ(Word(s[0], 0), IntToHd(3));
  EXPECT_EQ(Word(s[0], 1), IntToHd(1));
  EXPECT_EQ(Word(s[0], 2), 0u);
  EXPECT_EQ(Word(s[0], 3), IntToHd(3));
  EXPECT_EQ(BagSize(s[1]), 16u);
  EXPECT_EQ(Word(s[1], 0), IntToHd(2));
  EXPECT_EQ(Word(s[1], 3), 0u);
  EXPECT_EQ(BagSize(s[2]), 12u);
  EXPECT_EQ(Word(s[2], 0), IntToHd(0));
  EXPECT_EQ(BagSize(s[3]), 4u);
  EXPECT_EQ(Word(s[3], 0), IntToHd(0));

  s = Read("[1..10]; [1,3..11];");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(BagType(s[0]), TMakeRange);
  EXPECT_EQ(BagSize(s[0]), 8u);
  EXPECT_EQ(Word(s[0], 1), IntToHd(10));
  EXPECT_EQ(BagSize(s[1]), 12u);
  EXPECT_EQ(Word(s[1], 1), IntToHd(3));
}

TEST_F(ReaderBags, SelectorLevels) {
  // The level counts the sublist selectors since the last call or record
  // selector.
  Handle h = ReadOne("l[1]{[2]}[3];");
  ASSERT_EQ(BagType(h), TListElmLevel);
  EXPECT_EQ(Level(h), 1);
  EXPECT_EQ(BagType(Word(h, 0)), TListElms);
  EXPECT_EQ(BagType(Word(Word(h, 0), 0)), TListElm);

  h = ReadOne("l{[1]}{[2]}[3];");
  ASSERT_EQ(BagType(h), TListElmLevel);
  EXPECT_EQ(Level(h), 2);
  ASSERT_EQ(BagType(Word(h, 0)), TListElmsLevel);
  EXPECT_EQ(Level(Word(h, 0)), 1);
  EXPECT_EQ(BagType(Word(Word(h, 0), 0)), TListElms);

  EXPECT_EQ(BagType(ReadOne("l{[1]}.a[2];")), TListElm);
  EXPECT_EQ(BagType(ReadOne("f{[1]}(2)[3];")), TListElm);

  // Assignments by the kind of their left side.
  std::vector<Handle> s =
      Read("x := 1; l[1] := 2; l{[1]}[2] := 3; l{[1]} := 4; l{[1]}{[2]} := 5; r.a := 6;");
  ASSERT_EQ(s.size(), 6u);
  const int types[] = {TVarAss, TListAss, TListAssLevel, TListAsss, TListAsssLevel, TRecAss};
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(BagType(s[i]), types[i]) << i;
    EXPECT_EQ(BagSize(s[i]), 8u) << i;
    EXPECT_EQ(Word(s[i], 1), IntToHd(int32_t(i + 1))) << i;
  }
}

TEST_F(ReaderBags, RecordNames) {
  Handle h = ReadOne("rec(a := 1, (x) := 2, (\"b\") := 3, 4 := 5);");
  ASSERT_EQ(BagType(h), TMakeRec);
  ASSERT_EQ(BagSize(h), 32u);
  EXPECT_EQ(Word(h, 0), FindRecname("a"));
  EXPECT_EQ(Word(h, 2), FindIdent("x"));
  EXPECT_EQ(Word(h, 4), FindRecname("b"));
  EXPECT_EQ(Word(h, 6), FindRecname("4"));
  EXPECT_EQ(BagSize(ReadOne("rec();")), 0u);

  std::vector<Handle> s = Read("r.(\"a\"); r.(s); r.1;");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(Word(s[0], 1), FindRecname("a"));
  EXPECT_EQ(Word(s[1], 1), FindIdent("s"));
  EXPECT_EQ(Word(s[2], 1), FindRecname("1"));
}

TEST_F(ReaderBags, FunctionLiterals) {
  Handle f = ReadOne("function(x) local y; return x + y; end;");
  ASSERT_EQ(BagType(f), TMakeFunc);
  EXPECT_EQ(BagSize(f), 20u);
  EXPECT_EQ(FuncNrArgs(f), 1);
  EXPECT_EQ(FuncNrLocals(f), 1);
  EXPECT_STREQ(VarName(Word(f, 1)), "x");
  EXPECT_STREQ(VarName(Word(f, 2)), "y");
  EXPECT_EQ(Word(f, 3), 0u);
  Handle body = Word(f, 0);
  ASSERT_EQ(BagType(body), TReturn);
  Handle sum = Word(body, 0);
  ASSERT_EQ(BagType(sum), TSum);
  EXPECT_EQ(Word(sum, 0), Word(f, 1));  // the argument, not a global x
  EXPECT_EQ(Word(sum, 1), Word(f, 2));

  f = ReadOne("function(arg) return arg; end;");
  EXPECT_EQ(BagSize(f), 16u);
  EXPECT_EQ(FuncNrArgs(f), -1);
  f = ReadOne("function(a, arg) return arg; end;");
  EXPECT_EQ(BagSize(f), 20u);
  EXPECT_EQ(FuncNrArgs(f), 2);

  // x -> e: one argument, no locals, returning e.
  f = ReadOne("x -> x ^ 2;");
  ASSERT_EQ(BagType(f), TMakeFunc);
  EXPECT_EQ(BagSize(f), 16u);
  EXPECT_EQ(FuncNrArgs(f), 1);
  EXPECT_EQ(FuncNrLocals(f), 0);
  ASSERT_EQ(BagType(Word(f, 0)), TReturn);
  Handle pow = Word(Word(f, 0), 0);
  ASSERT_EQ(BagType(pow), TPow);
  EXPECT_EQ(Word(pow, 0), Word(f, 1));
  EXPECT_NE(Word(f, 1), FindIdent("x"));
}

TEST_F(ReaderBags, Statements) {
  Handle h = ReadOne("if a then b := 1; elif c then d := 1; else e := 1; fi;");
  EXPECT_EQ(BagType(h), TIf);
  EXPECT_EQ(BagSize(h), 20u);
  h = ReadOne("for i in l do ; od;");
  ASSERT_EQ(BagType(h), TFor);
  EXPECT_EQ(Word(h, 0), FindIdent("i"));
  EXPECT_EQ(BagType(Word(h, 2)), TStatseq);
  EXPECT_EQ(BagSize(Word(h, 2)), 0u);
  h = ReadOne("while a do b := 1; c := 1; od;");
  ASSERT_EQ(BagType(h), TWhile);
  EXPECT_EQ(BagSize(Word(h, 1)), 8u);
  h = ReadOne("repeat b := 1; until a;");
  ASSERT_EQ(BagType(h), TRepeat);
  EXPECT_EQ(Word(h, 0), FindIdent("a"));  // the condition first
  EXPECT_EQ(BagType(Word(h, 1)), TVarAss);

  std::vector<Handle> s = Read("return; return 1; quit;");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(Word(s[0], 0), HdVoid);
  EXPECT_EQ(Word(s[1], 0), IntToHd(1));
  EXPECT_EQ(Word(s[2], 0), HdReturn);
}

TEST_F(ReaderBags, SignsAndIntegerLiterals) {
  std::vector<Handle> s = Read(
      "-5; 2^-1; x^-y; -2^2; - -x; -268435456; 00000000000000000007; 123456789012345678; "
      "-x^2;");
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0], IntToHd(-5));
  ASSERT_EQ(BagType(s[1]), TPow);
  EXPECT_EQ(Word(s[1], 1), IntToHd(-1));
  ASSERT_EQ(BagType(s[2]), TPow);
  ASSERT_EQ(BagType(Word(s[2], 1)), TProd);
  EXPECT_EQ(Word(Word(s[2], 1), 0), IntToHd(-1));
  ASSERT_EQ(BagType(s[3]), TProd);
  EXPECT_EQ(Word(s[3], 0), IntToHd(-1));
  EXPECT_EQ(BagType(Word(s[3], 1)), TPow);
  EXPECT_EQ(s[4], FindIdent("x"));
  EXPECT_EQ(s[5], IntToHd(-268435456));
  EXPECT_EQ(s[6], IntToHd(7));
  EXPECT_EQ(BagType(s[7]), TIntPos);
  ASSERT_EQ(BagType(s[8]), TProd);
  EXPECT_EQ(BagType(Word(s[8], 1)), TPow);
}

TEST_F(ReaderBags, OtherLiteralsAndCalls) {
  std::vector<Handle> s = Read("(); \"abc\"; 'a'; f(1, 2); f(); not not a; not a = b;");
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(BagType(s[0]), TPerm16);
  EXPECT_EQ(BagSize(s[0]), 0u);
  EXPECT_EQ(BagType(s[1]), TMakeString);
  EXPECT_EQ(BagSize(s[1]), 4u);
  EXPECT_STREQ(BagData(s[1]), "abc");
  EXPECT_EQ(BagType(s[2]), TChar);
  EXPECT_EQ(BagData(s[2])[0], 'a');
  EXPECT_EQ(BagType(s[3]), TFunccall);
  EXPECT_EQ(BagSize(s[3]), 12u);
  EXPECT_EQ(BagSize(s[4]), 4u);
  EXPECT_EQ(s[5], FindIdent("a"));
  ASSERT_EQ(BagType(s[6]), TNot);
  EXPECT_EQ(BagType(Word(s[6], 0)), TEq);
}

namespace {
Handle evaluatedPerm = 0;
Handle RecordPerm(Handle perm) {
  evaluatedPerm = perm;
  return IntToHd(42);
}
}  // namespace

// A permutation literal is one cycle bag per cycle, each holding its points
// in order, a later cycle of one point included.  With a point other than a
// small integer it stays a literal; with small integers only (after sign
// folding and parentheses) it is evaluated while it is read.
TEST_F(ReaderBags, PermutationLiterals) {
  std::vector<Handle> s = Read("(1, x)(2, 3, y)(4); (x, -2);");
  ASSERT_EQ(s.size(), 2u);
  ASSERT_EQ(BagType(s[0]), TMakePerm);
  ASSERT_EQ(BagSize(s[0]), 12u);
  const uint32_t sizes[] = {8, 12, 4};
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(BagType(Word(s[0], i)), TCycle) << i;
    EXPECT_EQ(BagSize(Word(s[0], i)), sizes[i]) << i;
  }
  EXPECT_EQ(Word(Word(s[0], 0), 0), IntToHd(1));
  EXPECT_EQ(Word(Word(s[0], 0), 1), FindIdent("x"));
  EXPECT_EQ(Word(Word(s[0], 1), 2), FindIdent("y"));
  EXPECT_EQ(Word(Word(s[0], 2), 0), IntToHd(4));
  ASSERT_EQ(BagType(s[1]), TMakePerm);
  EXPECT_EQ(Word(Word(s[1], 0), 1), IntToHd(-2));

  EvFunc saved = EvTab[TMakePerm];
  EvTab[TMakePerm] = RecordPerm;
  evaluatedPerm = 0;
  Handle h = ReadOne("(1, 2)(3, -4, (5));");
  EvTab[TMakePerm] = saved;
  EXPECT_EQ(h, IntToHd(42));
  ASSERT_NE(evaluatedPerm, 0u);
  ASSERT_EQ(BagSize(evaluatedPerm), 8u);
  EXPECT_EQ(BagSize(Word(evaluatedPerm, 0)), 8u);
  ASSERT_EQ(BagSize(Word(evaluatedPerm, 1)), 12u);
  EXPECT_EQ(Word(Word(evaluatedPerm, 1), 1), IntToHd(-4));
  EXPECT_EQ(Word(Word(evaluatedPerm, 1), 2), IntToHd(5));
}

namespace {
Handle nestedStat = 0;
// A break loop entered while a statement is read reads statements of its own.
Handle ReadNestedStatement(Handle) {
  nestedStat = ReadIt();
  return IntToHd(7);
}
}  // namespace

// A statement read while another is being read starts with no left side of
// its own: the variable that the outer statement assigns is an undefined
// global there, and the outer statement gets its left side back.
TEST_F(ReaderBags, StatementReadWhileAnotherIsRead) {
  EvFunc saved = EvTab[TMakePerm];
  EvTab[TMakePerm] = ReadNestedStatement;
  nestedStat = 0;
  // The nested statement is the second line, read from behind the literal.
  Handle h = ReadOne("yy := function() return (1, 2);\ng := function() return yy; end; end;\n");
  EvTab[TMakePerm] = saved;
  ASSERT_EQ(BagType(h), TVarAss);
  EXPECT_EQ(Word(h, 0), FindIdent("yy"));
  ASSERT_NE(nestedStat, 0u);
  ASSERT_EQ(BagType(nestedStat), TVarAss);
  EXPECT_EQ(Word(nestedStat, 0), FindIdent("g"));
  // Both globals of the nested statement are undefined: g at its ":=" and
  // yy inside g.
  EXPECT_EQ(Count(messages, "warning, undefined global variable"), 2u) << messages;
  EXPECT_NE(messages.find("g := function() return yy; end; end;\n" + std::string(25, ' ') + "^\n"),
            std::string::npos)
      << messages;
}

// Entered where the native stack is already low, as in the break loop of an
// error that a runaway recursion raised, the reader still reads ordinary
// statements; a deep nesting is still refused.
TEST_F(ReaderBags, ReadsWhenEnteredWithALowStack) {
  char probe = 0;
  char *saved = SyStackLimit;
  SyStackLimit = SyStackOffset(&probe, 4096);  // everything below here counts as low
  std::vector<Handle> s = Read("x := [ 1, [ 2, [ 3 ] ] ];\nx := " + Repeat("(", 100000) + "1" +
                               Repeat(")", 100000) + ";\ny := 1;\n");
  SyStackLimit = saved;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(BagType(s[0]), TVarAss);
  EXPECT_EQ(s[1], 0u);
  EXPECT_EQ(BagType(s[2]), TVarAss);
  EXPECT_EQ(messages.rfind("Syntax error: expression nested too deeply", 0), 0u) << messages;
  EXPECT_EQ(Count(messages, "Syntax error"), 1u) << messages;
}
