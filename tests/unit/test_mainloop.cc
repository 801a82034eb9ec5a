// The main loop, start-up and the break loop, through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace {

const std::string Zem = ZEM_BINARY;

RunResult Zem1(const std::string &input, std::vector<std::string> args = {"-q", "-r", "-n"}) {
  return RunProgram(Zem, args, input);
}

struct Case {
  const char *input, *out, *err;
};

// Piped input: no break loop (standard error is no terminal), results on
// standard output, errors on standard error.
TEST(MainLoop, StatementsAtThePrompt) {
  const Case cases[] = {
      {"x := 5;;\n", "", ""},
      {"x := 5; ;\n", "5\n", ""},
      {"x := 5;; x;\n", "5\n", ""},
      {"last;\n", "", "Error, Variable: 'last' must have a value\n"},
      {"time;\n", "", "Error, Variable: 'time' must have a value\n"},
      {"1; 2; 3; [ last, last2, last3 ];\n", "1\n2\n3\n[ 3, 2, 1 ]\n", ""},
      {"7; Print(\"\"); last;\n", "7\n7\n", ""},
      {"Print(\"\"); IsInt(time);\n", "true\n", ""},
      {"1; quit; 2;\n", "1\n", ""},
      {"Print(\"abc\"); quit;\n", "abc", ""},
      {"[ 'a', 'b' ];\nTYPE(last);\n", "\"ab\"\n\"string\"\n", ""},
      {"return 1;\n2;\n", "2\n", "Error, 'return' must not be used in main loop\n"},
      {"1/0;\n2;\n", "2\n", "Error, divisor must not be zero\n"},
      {"for i in [1..3] do return i; od;\n",
       "", "Error, 'return' must not be used in main loop\n"},
      {"f := function() quit; end;; f(); 5;\n", "", ""},
      {"f := function() quit; end;; 1 + f(); 5;\n", "", ""},
      {"[ VERSYS, LIBNAME, QUIET, BANNER ];\n", "[ \"linux gcc ansi\", \"lib/\", true, true ]\n", ""},
      {"IsString(VERSRC) and VERSRC <> \"\";\n", "true\n", ""},
  };
  for (const Case &c : cases) {
    RunResult r = Zem1(c.input);
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_EQ(r.status, 0) << c.input;
  }
}

TEST(MainLoop, PromptsOnStandardInput) {
  RunResult r = Zem1("1;\nif true\nthen x := 2; fi; x;\n", {"-r", "-n"});
  EXPECT_EQ(r.out, "zem> 1\nzem> > 2\nzem> ");
  RunResult q = Zem1("1;\n", {"-q", "-r", "-n", "-b"});
  EXPECT_EQ(q.out, "1\n");
  RunResult banner = Zem1("BANNER;\n", {"-q", "-r", "-n", "-b"});
  EXPECT_EQ(banner.out, "false\n");
}

// A line that begins with '?' goes to the help browser and counts as empty.
TEST(MainLoop, HelpLines) {
  RunResult r = Zem1("x := 1;;\n?About\nx;\n",
                     {"-q", "-r", "-n", "-h", std::string(ZEM_TEST_DIR) + "/fixtures/manual"});
  EXPECT_EQ(r.out.rfind("    About Zem ____", 0), 0u) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "1\n");
}

class StartupFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zemstartupXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const char *name, const char *text) {
    std::string p = (dir / name).string();
    std::ofstream(p) << text;
    return p;
  }
};

TEST_F(StartupFiles, ReadSilentlyInOrder) {
  std::string a = File("a.z", "x := 1;\ny := x + 1;\n");
  std::string b = File("b.z", "z := [ x, y ];\n");
  RunResult r = Zem1("z; last;\n", {"-q", "-r", "-n", a, b});
  EXPECT_EQ(r.out, "[ 1, 2 ]\n[ 1, 2 ]\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(StartupFiles, AnErrorAbandonsTheRest) {
  std::string a = File("a.z", "x := 1;\n1/0;\nx := 2;\n");
  std::string b = File("b.z", "y := 3;\n");
  RunResult r = Zem1("x; IsBound(y);\n", {"-q", "-r", "-n", a, b});
  EXPECT_EQ(r.out, "1\nfalse\n");
  EXPECT_EQ(r.err, "Error, divisor must not be zero\n");
}

TEST_F(StartupFiles, MissingReturnAndQuit) {
  RunResult r = Zem1("1;\n", {"-q", "-r", "-n", (dir / "none.z").string()});
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, "Error, can't read from \"" + (dir / "none.z").string() + "\"\n");
  std::string ret = File("r.z", "return 1;\n");
  EXPECT_EQ(Zem1("", {"-q", "-r", "-n", ret}).err, "Error, Read: 'return' must not be used\n");
  std::string quit = File("q.z", "quit;\n");
  EXPECT_EQ(Zem1("", {"-q", "-r", "-n", quit}).err, "Error, Read: 'quit' must not be used\n");
  std::string fquit = File("fq.z", "f := function() quit; end;\nf();\n");
  EXPECT_EQ(Zem1("", {"-q", "-r", "-n", fquit}).err, "Error, Read: 'quit' must not be used\n");
}

// A directory is a file that cannot be read, on the command line and for
// READ and ReadTest alike: never an empty file that reads without a fault.
TEST_F(StartupFiles, ADirectoryCannotBeRead) {
  std::string d = dir.string();
  RunResult r = Zem1("1;\n", {"-q", "-r", "-n", d});
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, "Error, can't read from \"" + d + "\"\n");
  r = Zem1("READ(\"" + d + "\"); ReadTest(\"" + d + "\"); 2;\n", {"-q", "-r", "-n"});
  EXPECT_EQ(r.out, "false\n2\n");
  EXPECT_EQ(r.err, "Error, ReadTest: file '" + d + "' must exist and be readable\n\n");
}

TEST_F(StartupFiles, ASyntaxErrorStopsEvaluationButNotReading) {
  std::string a = File("a.z", "x := 1;\ny := ;\nz := 3;\nw := );\n");
  RunResult r = Zem1("[ IsBound(x), IsBound(z) ];\n", {"-q", "-r", "-n", a});
  EXPECT_EQ(r.out,
            "Syntax error: expression expected in " + a + " line 2\ny := ;\n     ^\n"
            "Syntax error: expression expected in " + a + " line 4\nw := );\n     ^\n"
            "[ true, false ]\n");
}

// Deep recursion and deeply nested lists end in errors, never in a crash,
// and the interpreter goes on.  (Far too slow with a collection on every
// allocation.)
TEST(MainLoop, DepthGuards) {
#if ZEM_GC_STRESS
  GTEST_SKIP();
#endif
  RunResult r = Zem1(
      "f := n -> f(n + 1);; f(1);\n"
      "l := [];; for i in [ 1 .. 100000 ] do l := [ l ]; od;\n"
      "c := Copy(l);; PrintTo(\"/dev/null\", l);\n"
      "l := [];; for i in [ 1 .. 4000000 ] do l := [ l ]; od;\n"
      "c := Copy(l);;\nPrintTo(\"/dev/null\", l);\n\"done\";\n");
  EXPECT_EQ(r.out, "\"done\"\n") << "exit status " << r.status;
  EXPECT_EQ(r.err.rfind("Error, Function: calls nested too deeply at\nreturn f( n + 1 ) ... in\nf( n + 1 ) ", 0),
            0u);
  // How deep a copy goes before its guard depends on the build's frame
  // sizes; printing, with its larger frames, always meets the guard here.
  size_t tail = r.err.find("...\nError, ");
  ASSERT_NE(tail, std::string::npos) << r.err;
  std::string rest = r.err.substr(tail + 4);
  EXPECT_TRUE(rest == "Error, Copy: <obj> nested too deeply\nError, Print: <obj> nested too deeply\n" ||
              rest == "Error, Print: <obj> nested too deeply\n")
      << rest;
  EXPECT_EQ(r.status, 0);

  // Lists and records that contain themselves compare and compute until they
  // are stopped.
  RunResult c = Zem1(
      "l := [ 1 ];; l[2] := l;; m := [ 1 ];; m[2] := m;;\nl = m;\nl < m;\nl + 1;\n"
      "s := rec();; s.s := s;; t := rec();; t.s := t;; s = t;\n\"still here\";\n");
  EXPECT_EQ(c.out, "\"still here\"\n");
  EXPECT_EQ(c.err,
            "Error, List: <list> nested too deeply\nError, List: <list> nested too deeply\n"
            "Error, List: <list> nested too deeply\nError, Record: <rec> nested too deeply\n");
}

// On a terminal the error input exists, so an error inside a function enters
// the break loop.
TEST(BreakLoop, LocalsReturnAndQuit) {
  Terminal t(Zem, {"-q", "-r"});
  ASSERT_GE(t.pid, 0);
  t.type("f := function(n) local m; m := n + 1; return 10 / (n - 3); end;;\n");
  t.type("f(3);\n");
  ASSERT_TRUE(t.waitFor("Error, divisor must not be zero at\n"
                        "return 10 / (n - 3) ... in\nf( 3 ) called from\nmain loop\nbrk> "));
  t.type("[ n, m ];\n");
  ASSERT_TRUE(t.waitFor("[ 3, 4 ]\nbrk> "));
  t.type("x := 99;; return 7;\n");
  ASSERT_TRUE(t.waitFor("7\n"));
  t.type("f(3);\n");
  ASSERT_TRUE(t.waitFor("brk> "));
  t.type("quit;\n");
  t.type("IsBound(n); x;\n");
  ASSERT_TRUE(t.waitFor("false\n99\n"));
  ASSERT_TRUE(t.waitRaw()) << t.screen;
  t.type("\x04");
  EXPECT_EQ(t.finish(), 0);
}

// A break loop entered at the depth guard of a runaway recursion still has
// room to look at values and to leave.
TEST(BreakLoop, AfterARunawayRecursion) {
#if ZEM_GC_STRESS
  GTEST_SKIP();
#endif
  Terminal t(Zem, {"-q", "-r"});
  ASSERT_GE(t.pid, 0);
  t.type("f := n -> f(n + 1);; f(1);\n");
  ASSERT_TRUE(t.waitFor("Error, Function: calls nested too deeply at\n"));
  ASSERT_TRUE(t.waitFor("brk> "));
  t.type("[ n > 1000, IsInt(n) ];\n");
  ASSERT_TRUE(t.waitFor("[ true, true ]\nbrk> "));
  t.type("quit;\n");
  t.type("1 + 1;\n");
  ASSERT_TRUE(t.waitFor("2\n"));
  ASSERT_TRUE(t.waitRaw()) << t.screen;
  t.type("\x04");
  EXPECT_EQ(t.finish(), 0);
}

}  // namespace
