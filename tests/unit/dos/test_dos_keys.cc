// The keyboard of the DOS layer on a pseudo-terminal that is the program's
// controlling terminal: the key codes of the BIOS key call, the keys the line
// editor gets from them, and how often the interrupt poll looks at the keys.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/terminal.h"

namespace {

const std::string Keys = std::string(ZEM_DRIVER_DIR) + "/dos_keys";
const std::string Esc = "\x1b";

struct KeyCase {
  std::string typed;
  std::vector<int> codes;
};

// Types each case's bytes in one go and expects the codes reported for them.
void RunKeys(const std::string &exercise, const std::vector<KeyCase> &cases) {
  Terminal t(Keys, {exercise, "-q", "-r"});
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.waitFor("ready\n")) << t.screen;
  for (const KeyCase &c : cases) {
    t.type(c.typed);
    for (int code : c.codes)
      EXPECT_TRUE(t.waitFor("key " + std::to_string(code) + "\n"))
          << exercise << " " << c.typed.substr(c.typed[0] == 27 ? 1 : 0) << ": " << code << "\n"
          << t.screen.substr(t.seen);
  }
  t.type("q");
  EXPECT_TRUE(t.waitFor("key 113\n"));
  EXPECT_EQ(t.finish(), 0);
}

TEST(DosKeyboard, KeyCodesOfTheBiosCall) {
  RunKeys("getkey", {
                        {"a", {97}},
                        // Ctrl-C, Ctrl-S and Ctrl-Z are keys; a NUL byte is none
                        {std::string("\x03\x13\x1a\0x", 5), {3, 19, 26, 120}},
                        // the cursor and editing keys in both cursor modes
                        {Esc + "[A", {328}},
                        {Esc + "[B", {336}},
                        {Esc + "[C", {333}},
                        {Esc + "[D", {331}},
                        {Esc + "OA", {328}},
                        {Esc + "OB", {336}},
                        {Esc + "OC", {333}},
                        {Esc + "OD", {331}},
                        {Esc + "[H", {327}},
                        {Esc + "OH", {327}},
                        {Esc + "[1~", {327}},
                        {Esc + "[F", {335}},
                        {Esc + "OF", {335}},
                        {Esc + "[4~", {335}},
                        {Esc + "[3~", {339}},
                        // Alt with the keys of the three letter rows: 256 plus the scan code
                        {Esc + "q", {272}},
                        {Esc + "P", {281}},
                        {Esc + "f", {289}},
                        {Esc + "F", {289}},
                        {Esc + "c", {302}},
                        {Esc + "m", {306}},
                        {Esc + "[", {282}},
                        {Esc + "]", {283}},
                        {Esc + ";", {295}},
                        {Esc + "'", {296}},
                        {Esc + "`", {297}},
                        {Esc + "\\", {299}},
                        {Esc + "O", {280}},
                        // ESC alone, and sequences without a meaning: what is no
                        // key of its own comes byte by byte
                        {Esc, {27}},
                        {Esc + "1", {27, 49}},
                        {Esc + Esc, {27, 27}},
                        {Esc + "Ox", {280, 120}},
                        {Esc + "[2~", {282, 50, 126}},
                        {Esc + "[1;5C", {282, 49, 59, 53, 67}},
                    });
}

TEST(DosKeyboard, KeysOfTheLineEditor) {
  RunKeys("getch", {
                       {"a", {97}},
                       // the cursor keys become the editor's control keys
                       {Esc + "[A", {16}},
                       {Esc + "[B", {14}},
                       {Esc + "[C", {6}},
                       {Esc + "[D", {2}},
                       {Esc + "[H", {1}},
                       {Esc + "[F", {5}},
                       {Esc + "[3~", {4}},
                       // Alt with a letter is the meta code of the upper-case letter,
                       // Alt with a key between the letter rows a meta blank
                       {Esc + "f", {256 + 'F'}},
                       {Esc + "B", {256 + 'B'}},
                       {Esc + "c", {256 + 'C'}},
                       {Esc + "[", {256 + ' '}},
                       {Esc + "\\", {256 + ' '}},
                       {Esc + "'", {256 + ' '}},
                       {Esc, {27}},
                   });
}

// SyIsIntr looks at the keyboard at its first call and then on every
// syIsIntrFreq-th call (20, or the value of "-z").
TEST(DosKeyboard, InterruptPollCounting) {
  struct Case {
    std::vector<std::string> options;
    std::vector<int> calls;
  } cases[] = {
      {{}, {1, 21, 41}},
      {{"-z", "5"}, {1, 6, 11}},
      {{"-z", "1"}, {1, 2, 3}},
      {{"-z", "0"}, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"count", "-q", "-r"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Terminal t(Keys, args);
    ASSERT_GT(t.pid, 0);
    for (int call : c.calls) {
      ASSERT_TRUE(t.waitFor("ready\n")) << t.screen;
      t.type("\x03");
      EXPECT_TRUE(t.waitFor("interrupt at " + std::to_string(call) + "\n")) << call << "\n" << t.screen;
    }
    EXPECT_EQ(t.finish(), 0);
  }
}

// Keys typed during a computation are echoed and kept, 255 at most; the
// rest are dropped.
TEST(DosKeyboard, TypeaheadKeepsAtMost255Keys) {
  Terminal t(Keys, {"typeahead:300", "-q", "-r"});
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.waitFor("ready\n")) << t.screen;
  t.type(std::string(300, 'a'));
  ASSERT_TRUE(t.waitFor("polled\n")) << t.screen;
  EXPECT_EQ(t.screen.substr(t.screen.find("ready\n") + 6), std::string(255, 'a') + "polled\n");
  t.type("q");
  EXPECT_TRUE(t.waitFor("keys 255\n")) << t.screen;
  EXPECT_EQ(t.finish(), 0);
}

// With "-n" the keyboard is never opened: the terminal keeps its modes, and
// a line typed while SyIsIntr is called is still there to be read.
TEST(DosKeyboard, NoPollingWithOptionN) {
  Terminal t(Keys, {"nopoll", "-q", "-r", "-n"});
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.waitFor("ready\n")) << t.screen;
  struct termios modes;
  ASSERT_EQ(tcgetattr(t.master, &modes), 0);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
  t.type("abc\n");
  EXPECT_TRUE(t.waitFor("interrupts 0 line abc\n")) << t.screen;
  EXPECT_EQ(t.finish(), 0);
}

}  // namespace
