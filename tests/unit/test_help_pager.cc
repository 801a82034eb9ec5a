// The help browser's pager, on a pseudo-terminal: helpdrv runs with the
// terminal as its standard input and output, the test reads the screen and
// types the keys at the pager's prompt.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/terminal.h"

namespace {

const std::string kDriver = std::string(ZEM_DRIVER_DIR) + "/helpdrv";
const std::string kManual = std::string(ZEM_TEST_DIR) + "/fixtures/manual";

const std::string kPrompt = "    -- <space> for more --";
const std::string kErase = std::string(26, '\b') + std::string(26, ' ') + std::string(26, '\b');

const char *const kSectionLines[] = {
    "    About Zem\n",         "        First Steps\n",         "        Help Pages\n",
    "        Help\n",          "    Permutations\n",            "        Cycle Notation\n",
    "        Permutation Products\n", "    Tietze Transformations\n", "        Tietze Moves\n",
    "        Tietze Records\n",  "    Typesetting\n",             "        Formulas and Tables\n",
    "        Verbatim Examples\n",
};

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i < to; i++) text += kSectionLines[i];
  return text;
}

const std::string kSections =
    "    Table of Sections _____________________________________ Table of Contents\n";

// With 10 rows a page holds its header and 8 lines; Return shows one line
// more, another key a new page, and q ends the request at once.
TEST(HelpPager, PagesOnTheTerminal) {
  Terminal tty(kDriver, {"-q", "-h", kManual, "-y", "10", "--", "Sections", "Sections", "Chapters"});
  ASSERT_GT(tty.pid, 0);
  ASSERT_TRUE(tty.waitFor(kPrompt)) << tty.screen;
  tty.type("\r");
  ASSERT_TRUE(tty.waitFor(kPrompt)) << tty.screen;
  tty.type(" ");
  ASSERT_TRUE(tty.waitFor(kPrompt)) << tty.screen;
  tty.type("q");
  EXPECT_EQ(tty.finish(), 0);
  EXPECT_EQ(tty.screen,
            kSections + Lines(0, 8) + kPrompt + kErase + Lines(8, 9) + kPrompt + kErase + Lines(9, 13) +
                kSections + Lines(0, 8) + kPrompt + kErase + "\n" +
                "    Table of Chapters _____________________________________ Table of Contents\n"
                "    About Zem\n    Permutations\n    Tietze Transformations\n    Typesetting\n");
}

// Requests read from a file are answered on standard output, here the
// terminal, but never paged.
TEST(HelpPager, RequestsFromAFileAreNotPaged) {
  char dir[] = "/tmp/zemhelpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string requests = std::string(dir) + "/requests";
  std::ofstream(requests) << "?Sections\n";
  Terminal tty(kDriver, {"-q", "-h", kManual, "-y", "10", "--from", requests});
  ASSERT_GT(tty.pid, 0);
  EXPECT_EQ(tty.finish(), 0);
  EXPECT_EQ(tty.screen, kSections + Lines(0, 13));
  std::filesystem::remove_all(dir);
}

}  // namespace
