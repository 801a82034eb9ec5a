// The reader seen through the program at its prompt: statements typed on
// standard input (where syntax errors name no file), inputs too large for a
// language test file, and the reader's limits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
