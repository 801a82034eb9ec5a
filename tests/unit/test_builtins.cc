// Built-ins whose output depends on the clock or the process: the profile
// table, the storage manager's display and message, and the window command
// channel against a scripted window handler.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "tests/support/run.h"

namespace {

const std::string Zem = ZEM_BINARY;

// Newlines are dropped and a final one adds no empty entry, so "a\nb\n" gives two lines and empty
// text gives none.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Each h() calls f and g once, so two runs give 4 calls, and g(3) makes 5 under the shared entry
// f. The closing Profile(1) reports on standard error, which keeps the table on standard output
// intact.
TEST(Profile, TableCountsCallsByFunction) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-n"},
                           "mk := function() return function(x) return x + 1; end; end;;\n"
                           "f := mk();; g := mk();; h := function() return f(1) + g(2); end;;\n"
                           "Profile(true);; h();; h();; g(3);; Profile(false);; Profile();\n"
                           "Profile(1);\n");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], " count    time percent time/call child function");
  // Both closures of one literal share the entry named by the first call.
  const std::regex row(R"(( +\d+  ){5}(\w+))");
  std::map<std::string, std::string> counts;
  // Skips the header and the TOTAL line, which has no count and would not match row.
  for (size_t i = 1; i + 1 < lines.size(); i++) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
    // A repeated group keeps only its last match, so the name is group 2 and the count is cut from
    // the first six columns.
    counts[m[2]] = lines[i].substr(0, 6);
  }
  EXPECT_EQ(counts.size(), 2u) << r.out;
  EXPECT_EQ(counts["f"], "     5");
  EXPECT_EQ(counts["h"], "     2");
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"( {8} +\d+     100 {18}TOTAL)"))) << lines.back();
  EXPECT_EQ(r.err, "Error, usage: Profile( true|false ) or Profile()\n");
}

TEST(Profile, EmptyTable) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-n"}, "Profile();\n");
  EXPECT_EQ(r.out,
            " count    time percent time/call child function\n"
            "             0     100                  TOTAL\n");
}

TEST(Korvel, DisplayListsEightyTypes) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-n"}, "KORVEL(\"display\");\n");
  std::vector<std::string> lines = Lines(r.out);
  // One header and 80 types: a type without bags still gets its row of zeros.
  ASSERT_EQ(lines.size(), 81u);
  EXPECT_EQ(lines[0], "\t\t    type     alive     size     total     size");
  EXPECT_EQ(lines[1], "                    void         0        0         0        0");
  EXPECT_EQ(lines[80], "             stack frame         0        0         0        0");
}

TEST(Korvel, MessageTogglesTheCollectionMessage) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-n"},
                           "KORVEL(\"message\", \"collect\");\nKORVEL(\"message\");\nKORVEL(\"collect\");\n");
  // The match covers all of standard error, so exactly one message is allowed: the first statement
  // switches it on and collects, the second switches it off, and the last collection is silent.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("#G  collect garbage, [ \\d]{6} used, [ \\d]{6} dead, [ \\d]{6} KB free, "
                        "[ \\d]{6} KB total\n")))
      << r.err;
  // With -g the message is on from the start, without a toggle.
  RunResult g = RunProgram(Zem, {"-q", "-r", "-n", "-g"}, "KORVEL(\"collect\");\n");
  EXPECT_EQ(Lines(g.err).size(), 1u) << g.err;
}

// The window handler's side is scripted: // its answer waits in the input behind the statement, and the program reads it
// directly from standard input after sending its request.
RunResult WindowSession(const std::string &input, const std::string &answer, std::string &sent) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-p"}, input + answer + "quit;\n");
  size_t at = r.out.find("@w");
  // Runs from the request to the end of the output, so callers compare only a prefix; it stays
  // empty if no request was sent.
  sent = at == std::string::npos ? "" : r.out.substr(at);
  return r;
}

// Numbers travel with the lowest digit first and the sign last: 120 is I021+, -7 is I7- and 0 is
// I+. Lengths are eight digits in the same order, so 42000000 announces the 24 characters from abc
// on. In the answer, I0+ is the status and is not part of the resulting list.
TEST(WindowCmd, RequestAndAnswer) {
  std::string sent;
  RunResult r = WindowSession("WindowCmd([ \"abc\", 120, -7, \"hi\", 0 ]);\n",
                              "@a12000000I0+I24+S20000000okI3-", sent);
  EXPECT_EQ(sent.substr(0, 34), "@w42000000abcI021+I7-S20000000hiI+");
  EXPECT_NE(r.out.find("@n[ 42, \"ok\", -3 ]"), std::string::npos) << r.out;
}

// Here the status is 1, and the string after it becomes the error text.
TEST(WindowCmd, FailureStatusIsAnError) {
  std::string sent;
  RunResult r = WindowSession("WindowCmd([ \"xyz\" ]);\n", "@a41000000I1+S20000000no", sent);
  EXPECT_EQ(sent.substr(0, 13), "@w30000000xyz");
  EXPECT_NE(r.out.find("@fError, window system: no"), std::string::npos) << r.out;
}

// The arguments are checked before the handler is looked for: "ab" and 2^100 get their own errors,
// while the list of characters passes as a string and fails only for want of a handler. Argument
// numbers count the command as the first.
TEST(WindowCmd, WithoutHandler) {
  RunResult r = RunProgram(Zem, {"-q", "-r", "-n"},
                           "WindowCmd([ \"abc\", 1 ]);\nWindowCmd([ \"ab\" ]);\nWindowCmd([ \"abc\", 2^100 ]);\n"
                           "WindowCmd([ \"abc\", [ 'h', 'i' ] ]);\nWindowCmd(1);\n");
  EXPECT_EQ(r.err,
            "Error, window system: No Window Handler Present\n"
            "Error, <cmd> is not a valid command\n"
            "Error, 2.th argument must be a string or integer\n"
            "Error, window system: No Window Handler Present\n"
            "Error, usage: WindowCmd( <cmds> )\n");
}

}  // namespace
