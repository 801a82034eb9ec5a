// zemdos at its prompt on a pseudo-terminal that is its controlling
// terminal: keys typed during a computation, the interrupt keys, the pause
// key, the Alt and cursor keys of the line editor, statements from a pipe
// with keys from the terminal, and the terminal's modes given back.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/terminal.h"

namespace fs = std::filesystem;

namespace {

const std::string ZemDos = ZEM_DOS_BINARY;
const std::string Esc = "\x1b";

// With the checkout's library, without its banner: the prompt is shown.
std::vector<std::string> Options(std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-b", "-r", "-l", std::string(ZEM_TEST_DIR) + "/../lib"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A loop that runs until the file flag exists.
struct Flag {
  fs::path dir;
  Flag() {
    char name[] = "/tmp/zemdosttyXXXXXX";
    dir = mkdtemp(name);
  }
  ~Flag() { fs::remove_all(dir); }
  std::string loop() const { return "while not READ(\"" + (dir / "flag").string() + "\") do i := 0; od;"; }
  void raise() const { std::ofstream(dir / "flag") << "\n"; }
};

// A loop that runs until it is interrupted; it prints "looping" once it runs.
const std::string Endless = "i := 0;; while true do i := i + 1; if i = 1000 then Print(\"looping\\n\"); fi; od;";

void TypeLine(Terminal &t, const std::string &keys) {
  ASSERT_TRUE(t.waitRaw()) << t.screen;
  ASSERT_TRUE(t.waitFor("zem> ")) << t.screen;
  t.type(keys);
}

void Quit(Terminal &t) {
  t.type("\x04");
  EXPECT_EQ(t.finish(), 0) << t.screen;
}

// Keys typed during a computation are echoed at once and are read at the
// next prompt as if typed there; Ctrl-X drops those typed before it.  An
// extended key such as Up is kept as its low eight bits, 'H'.
TEST(DosTerminal, KeysTypedDuringAComputation) {
  Flag flag;
  Terminal t(ZemDos, Options());
  ASSERT_GT(t.pid, 0);
  TypeLine(t, "1;\r");
  ASSERT_TRUE(t.waitFor("1\n")) << t.screen;
  t.type(flag.loop() + "\r");
  ASSERT_TRUE(t.waitFor("od;\n")) << t.screen;
  t.type("abc");
  EXPECT_TRUE(t.waitFor("abc")) << t.screen;
  t.type("\x18");
  EXPECT_TRUE(t.waitFor("^X")) << t.screen;
  t.type(Esc + "[A");
  EXPECT_TRUE(t.waitFor("H")) << t.screen;
  t.type(":=2+3;\r");
  EXPECT_TRUE(t.waitFor(":=2+3;\n")) << t.screen;
  // A NUL byte (as some terminals send at the end of their input) is no key:
  // the computation goes on without waiting for one, once the poll has read
  // it (the loop reads nothing else).
  long reads = t.reads();
  t.type(std::string(1, '\0'));
  ASSERT_TRUE(t.waitUntil([&t, reads] { return t.reads() > reads; })) << "the NUL byte was not read";
  flag.raise();
  EXPECT_TRUE(t.waitFor("H:=2+3;\n5\n")) << t.screen;
  TypeLine(t, "H;\r");
  EXPECT_TRUE(t.waitFor("\n5\n")) << t.screen;
  Quit(t);
}

// Ctrl-C, Ctrl-Z and Alt-C end a computation with ^C and the interrupt
// error, and drop the keys typed during it.
TEST(DosTerminal, InterruptKeys) {
  Terminal t(ZemDos, Options());
  ASSERT_GT(t.pid, 0);
  for (const std::string key : {"\x03", "\x1a", "\x1b" "c"}) {
    TypeLine(t, Endless + "\r");
    ASSERT_TRUE(t.waitFor("looping\n")) << t.screen;
    t.type("abc");
    ASSERT_TRUE(t.waitFor("abc")) << t.screen;
    t.type(key);
    EXPECT_TRUE(t.waitFor("^CError, user interrupt\n")) << t.screen;
    TypeLine(t, "7;\r");
    EXPECT_TRUE(t.waitFor("7;\n7\n")) << t.screen;
  }
  Quit(t);
}

// Ctrl-S stops the output at its next line until a key other than Ctrl-S.
TEST(DosTerminal, PauseKey) {
  Terminal t(ZemDos, Options());
  ASSERT_GT(t.pid, 0);
  TypeLine(t, "i := 0;; while true do i := i + 1; Print(i, \"\\n\"); od;\r");
  ASSERT_TRUE(t.waitFor("\n1000\n")) << t.screen.substr(0, 300);
  // Paused, the program waits for a key: what it wrote before arrives, then
  // nothing more for ms milliseconds, in which it goes on waiting.
  auto stillPaused = [&t](int ms) {
    while (t.readSome(200)) {
    }
    size_t before = t.screen.size();
    long waits = t.waits();
    t.readSome(ms);
    return t.screen.size() == before && t.waits() == waits && t.reading();
  };
  t.type("\x13");
  ASSERT_TRUE(t.waitReading()) << "output goes on while paused";
  EXPECT_TRUE(stillPaused(500)) << "output goes on while paused";
  long waits = t.waits();
  t.type("\x13");
  ASSERT_TRUE(t.waitUntil([&t, waits] { return t.waits() > waits && t.reading(); })) << "Ctrl-S resumed the output";
  EXPECT_TRUE(stillPaused(300)) << "Ctrl-S resumed the output";
  size_t paused = t.screen.size();
  t.type(" ");
  EXPECT_TRUE(t.waitUntil([&t, paused] { return t.screen.size() > paused; })) << "no output after the pause";
  t.type("\x03");
  EXPECT_TRUE(t.waitFor("^C")) << t.screen.substr(t.screen.size() - 200);
  Quit(t);
}

// Alt with a letter is the meta key (Alt-B and Alt-F move by words), Alt
// with a key between the letter rows inserts a blank, and the cursor and
// editing keys act as the editor's control keys.
TEST(DosTerminal, AltAndCursorKeysEditTheLine) {
  Terminal t(ZemDos, Options());
  ASSERT_GT(t.pid, 0);
  struct Case {
    std::string keys, result;
  } cases[] = {
      {"12 + 34;" + Esc + "b" + Esc + "b9\r", "946"},
      {"12 + 34;" + Esc + "[H" + Esc + "f0\r", "154"},
      {"\"a" + Esc + "[b\";\r", "\"a b\""},
      {"\"a" + Esc + "'b\";\r", "\"a b\""},
      {"12345;" + Esc + "[D" + Esc + "[D" + Esc + "[3~\r", "1234"},
      {"1;" + Esc + "OH3" + Esc + "OF\r", "31"},
      {"2 * 3;" + Esc + "[1~" + Esc + "[C" + Esc + "[C" + Esc + "[C" + Esc + "[C" + "1\r", "2 * 13"},
      {Esc + "[A\r", "2 * 13"},
  };
  for (const Case &c : cases) {
    TypeLine(t, c.keys);
    std::string want = c.result == "2 * 13" ? "\n26\n" : "\n" + c.result + "\n";
    EXPECT_TRUE(t.waitFor(want)) << c.keys.substr(0, 3) << "\n" << t.screen;
  }
  Quit(t);
}

// With standard input a pipe, statements come from the pipe and keys from
// the terminal: the pipe's next statement is not taken for keys.
TEST(DosTerminal, StatementsFromAPipeKeysFromTheTerminal) {
  Terminal t(ZemDos, Options(), 0, 0, true);
  ASSERT_GT(t.pid, 0);
  t.feed(Endless + "\n\"after\";\n");
  ASSERT_TRUE(t.waitFor("looping\n")) << t.screen;
  t.type("\x03");
  EXPECT_TRUE(t.waitFor("^CError, user interrupt\n")) << t.screen;
  EXPECT_TRUE(t.waitFor("\"after\"\n")) << t.screen;
  t.closeInput();
  EXPECT_EQ(t.finish(), 0) << t.screen;
  EXPECT_EQ(t.screen.find("\"after\";"), std::string::npos) << "a statement was echoed as keys\n" << t.screen;
}

// Output to a terminal goes to standard output, error output included: with
// standard output a file and standard error the terminal, the error message
// is in the file.  Without a terminal each output keeps its own file.
TEST(DosTerminal, ErrorOutputOnStandardOutput) {
  Flag dir;
  std::string out = (dir.dir / "out").string();
  Terminal t("/bin/sh", {"-c", "exec \"$0\" -q -r -n > \"$1\"", ZemDos, out}, 0, 0, true);
  ASSERT_GT(t.pid, 0);
  t.feed("x;\n\"fine\";\n");
  t.closeInput();
  EXPECT_EQ(t.finish(), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Error, Variable: 'x' must have a value\n\"fine\"\n");
  EXPECT_EQ(t.screen, "");
}

// The terminal reads key by key for the whole run; its own modes come back
// while a shell command runs and at every exit.
TEST(DosTerminal, ModesGivenBack) {
  auto normal = [](Terminal &t) {
    struct termios m;
    if (tcgetattr(t.master, &m) != 0) return false;
    return (m.c_lflag & ICANON) && (m.c_lflag & ECHO) && (m.c_lflag & ISIG) && (m.c_iflag & IXON);
  };
  {
    Terminal t(ZemDos, Options());
    ASSERT_GT(t.pid, 0);
    TypeLine(t, "Exec(\"stty -a\");\r");
    EXPECT_TRUE(t.waitFor(" icanon ")) << t.screen;
    TypeLine(t, "1;\r");
    EXPECT_TRUE(t.waitFor("\n1\n")) << t.screen;
    EXPECT_FALSE(normal(t));
    Quit(t);
    EXPECT_TRUE(normal(t));
  }
  {
    Terminal t(ZemDos, Options());
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.waitRaw());
    kill(t.pid, SIGTERM);
    EXPECT_EQ(t.finish(), 128 + SIGTERM);
    EXPECT_TRUE(normal(t));
  }
  {
    // a wrong command line found after the options were read
    Terminal t(ZemDos, {"-q", "-r", "-l", std::string(249, 'p')});
    ASSERT_GT(t.pid, 0);
    EXPECT_EQ(t.finish(), 1);
    EXPECT_NE(t.screen.find("zem: <libname> is too long\n"), std::string::npos) << t.screen;
    EXPECT_TRUE(normal(t));
  }
}

}  // namespace
