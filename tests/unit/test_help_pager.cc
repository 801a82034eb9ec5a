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

namespace {

const std::string kDriver = std::string(ZEM_DRIVER_DIR) + "/helpdrv";
const std::string kManual = std::string(ZEM_TEST_DIR) + "/fixtures/manual";

struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string screen;  // everything written to the terminal, without '\r'
  size_t seen = 0;     // how much of it the test has waited for

  explicit Terminal(const std::vector<std::string> &args) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char *slaveName = ptsname(master);
    if (slaveName == nullptr) return;
    std::string name = slaveName;
    pid = fork();
    if (pid == 0) {
      setsid();
      int slave = open(name.c_str(), O_RDWR);  // becomes the controlling terminal
      if (slave < 0) _exit(126);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(kDriver.c_str()));
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(kDriver.c_str(), argv.data());
      _exit(127);
    }
  }

  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  // Reads what the program writes; false at the end of its output or after
  // the time limit.
  bool readSome(int milliseconds) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] != '\r') screen += buf[i];
    }
    return true;
  }

  // Waits until text has appeared behind what was waited for before.
  bool waitFor(const std::string &text) {
    for (;;) {
      size_t at = screen.find(text, seen);
      if (at != std::string::npos) {
        seen = at + text.size();
        return true;
      }
      if (!readSome(10000)) return false;
    }
  }

  void type(const std::string &keys) const {
    ssize_t n = write(master, keys.data(), keys.size());
    (void)n;
  }

  // Reads to the end of the output and answers the exit status.
  int finish() {
    while (readSome(10000)) {
    }
    int status = 0;
    pid_t done = waitpid(pid, &status, 0);
    pid = -1;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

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
  Terminal tty({"-q", "-h", kManual, "-y", "10", "--", "Sections", "Sections", "Chapters"});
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
  Terminal tty({"-q", "-h", kManual, "-y", "10", "--from", requests});
  ASSERT_GT(tty.pid, 0);
  EXPECT_EQ(tty.finish(), 0);
  EXPECT_EQ(tty.screen, kSections + Lines(0, 13));
  std::filesystem::remove_all(dir);
}

}  // namespace
