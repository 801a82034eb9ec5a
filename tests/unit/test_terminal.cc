// The interpreter at its prompt on a pseudo-terminal: long statements typed
// in one burst, the terminal's cursor and editing keys, and the screen size
// taken from the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/terminal.h"

namespace {

const std::string Zem = ZEM_BINARY;
const std::string Esc = "\x1b";

// Types one line once the editor waits for keys.
void TypeLine(Terminal &t, const std::string &keys) {
  ASSERT_TRUE(t.waitRaw()) << t.screen;
  t.type(keys);
}

void Quit(Terminal &t) {
  ASSERT_TRUE(t.waitRaw()) << t.screen;
  t.type("\x04");
  EXPECT_EQ(t.finish(), 0) << t.screen;
}

// A statement far longer than a line of the editor, typed (or pasted) in
// one burst, is read whole: no character is lost or read twice, and the
// places where it is cut into pieces are no line starts (no help request, no
// prompt removed).
TEST(Prompt, LongStatementsAreReadWhole) {
  Terminal t(Zem, {"-q", "-r"});
  ASSERT_GT(t.pid, 0);
  std::string sum;
  for (int i = 1; i <= 150; i++) sum += (i > 1 ? " + " : "") + std::to_string(i);
  ASSERT_GT(sum.size(), 600u);
  TypeLine(t, sum + ";\r");
  ASSERT_TRUE(t.waitFor("\n11325\n")) << t.screen;

  // The editor hands out 254 characters at a time: the second piece begins
  // with '?', the third with "> ".
  std::string text = "s := \"";
  text += std::string(254 - text.size(), 'a') + "?";
  text += std::string(508 - text.size(), 'b') + "> ";
  text += std::string(90, 'c') + "\";;";
  TypeLine(t, text + "\r");
  TypeLine(t, "[ s{[ 245 .. 251 ]}, s{[ 499 .. 505 ]}, IsBound( s[594] ), IsBound( s[595] ) ];\r");
  ASSERT_TRUE(t.waitFor("\n[ \"aaaa?bb\", \"bbbb> c\", true, false ]\n")) << t.screen;
  EXPECT_EQ(t.screen.find("Help:"), std::string::npos) << t.screen;
  EXPECT_EQ(t.screen.find("Syntax error"), std::string::npos) << t.screen;
  Quit(t);
}

// Home, End, Delete, the arrows in application mode and Ctrl-Right edit the
// statement as the editor's own commands do; an unknown sequence inserts
// nothing.
TEST(Prompt, TerminalKeysEditTheStatement) {
  Terminal t(Zem, {"-q", "-r"});
  ASSERT_GT(t.pid, 0);
  TypeLine(t, "2 + 3" + Esc + "[H10 * " + Esc + "[F;\r");
  ASSERT_TRUE(t.waitFor("\n23\n")) << t.screen;
  TypeLine(t, Esc + "OA" + Esc + "OF" + Esc + "OD" + "0\r");
  ASSERT_TRUE(t.waitFor("\n50\n")) << t.screen;
  TypeLine(t, "12345;" + Esc + "[1~" + Esc + "[3~\r");
  ASSERT_TRUE(t.waitFor("\n2345\n")) << t.screen;
  TypeLine(t, "1 + 2;" + Esc + "OH" + Esc + "[1;5C0\r");
  ASSERT_TRUE(t.waitFor("\n12\n")) << t.screen;
  TypeLine(t, "7" + Esc + "[15~" + Esc + "[1;2D;\r");
  ASSERT_TRUE(t.waitFor("\n7\n")) << t.screen;
  Quit(t);
}

// The screen size comes from the terminal unless -x and -y give it; it is
// clamped as the options are.
TEST(Prompt, ScreenSizeFollowsTheTerminal) {
  struct Case {
    int cols, rows;
    std::vector<std::string> options;
    const char *size;
  } cases[] = {
      {100, 30, {}, "[ 100, 30 ]"},        {100, 30, {"-x", "60"}, "[ 60, 30 ]"},
      {100, 30, {"-y", "12"}, "[ 100, 12 ]"}, {300, 5, {}, "[ 256, 10 ]"},
      {0, 0, {}, "[ 80, 24 ]"},          {100, 30, {"-y", "99999999999"}, "[ 100, 268435455 ]"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"-q", "-r"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Terminal t(Zem, args, c.cols, c.rows);
    ASSERT_GT(t.pid, 0);
    TypeLine(t, "SizeScreen();\r");
    EXPECT_TRUE(t.waitFor(std::string("\n") + c.size + "\n")) << c.size << "\n" << t.screen;
    Quit(t);
  }
  // The editor scrolls sideways only at the terminal's width: 95 characters
  // fit a line of 100 columns whole, with no '$' at either end.
  Terminal t(Zem, {"-q", "-r"}, 100, 30);
  TypeLine(t, std::string(95, 'b'));
  ASSERT_TRUE(t.waitFor(std::string(95, 'b'))) << t.screen;
  t.type("\x18\r");
  ASSERT_TRUE(t.waitFor("\n")) << t.screen;
  EXPECT_EQ(t.screen.find('$'), std::string::npos) << t.screen;
  Quit(t);
}

}  // namespace
