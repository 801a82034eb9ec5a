// The DOS layer in-process: the workspace grown by moving the program break,
// the names the program opens, and output to files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "system/dos/system_dos.h"
#include "system/system.h"
#include "tests/support/files.h"

namespace {

char *const Failed = reinterpret_cast<char *>(-1);

// The workspace follows the break: the first piece starts 4 bytes past the
// start, pieces lie back to back and read as zeros; a request the break
// cannot follow answers -1 and changes nothing, so that a smaller one
// continues the workspace.
TEST(DosWorkspace, PiecesFollowTheBreak) {
  char *start = static_cast<char *>(dos::sbrk(0));
  ASSERT_NE(start, Failed);
  char *base = SyGetmem(10000);
  ASSERT_EQ(base, start + 4);
  for (int i = 0; i < 10000; i++) ASSERT_EQ(base[i], 0) << i;
  memset(base, 0x5a, 10000);
  char *second = SyGetmem(5000);
  EXPECT_EQ(second, base + 10000);
  EXPECT_EQ(second[0], 0);
  EXPECT_EQ(second[4999], 0);
  const int64_t big = int64_t(64) << 20;
  char *third = SyGetmem(big);
  ASSERT_EQ(third, base + 15000);
  for (int64_t off = 0; off < big; off += 4093) ASSERT_EQ(third[off], 0) << off;
  third[big - 1] = 1;
  EXPECT_EQ(base[9999], 0x5a);
  EXPECT_EQ(SyGetmem(int64_t(4) << 30), Failed);
  EXPECT_EQ(SyGetmem(-1), Failed);
  EXPECT_EQ(SyGetmem(1024), third + big);
  EXPECT_EQ(static_cast<char *>(dos::sbrk(0)), third + big + 1024);
}

// Memory that something else took from the break in between breaks the
// workspace: the program ends.
TEST(DosWorkspace, AGapEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SyGetmem(4096);
        dos::sbrk(16);
        SyGetmem(4096);
      },
      ::testing::ExitedWithCode(1),
      "^zem: sorry, cannot extend the workspace, maybe use option '-a <memory>'\\?\n$");
}

class DosStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string lib = TempDir() + "/nolib\\";
    const char *argv[] = {"zem", "-q", "-r", "-n", "-l", lib.c_str(), nullptr};
    InitSystem(6, const_cast<char **>(argv));
  }
};

// Every name the program opens has '\' between its directories.
TEST_F(DosStreams, NamesUseBackslashes) {
  std::string dir = TempDir() + "/sub";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/file") << "line\n";
  std::string name = TempDir() + "\\sub\\file";
  int fid = SyFopen(name.c_str(), "r");
  ASSERT_GE(fid, 4);
  char line[16];
  EXPECT_STREQ(SyFgets(line, sizeof line, fid), "line\n");
  SyFclose(fid);
  fid = SyFopen((TempDir() + "\\sub\\new").c_str(), "w");
  ASSERT_GE(fid, 4);
  SyFclose(fid);
  struct stat st;
  EXPECT_EQ(stat((dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(SyFopen((TempDir() + "\\sub\\missing").c_str(), "r"), -1);
  EXPECT_EQ(SyFopen(std::string(5000, 'a').c_str(), "w"), -1);
}

// Output to a file goes through the stream's buffer, and is all there when
// the file is closed; a file that cannot be written warns once.
TEST_F(DosStreams, FileOutput) {
  std::string path = TempDir() + "/out";
  int fid = SyFopen(path.c_str(), "w");
  ASSERT_GE(fid, 4);
  std::string text;
  for (int i = 0; i < 2000; i++) text += "line " + std::to_string(i) + "\n";
  for (size_t at = 0; at < text.size(); at += 100) SyFputs(text.substr(at, 100).c_str(), fid);
  SyFclose(fid);
  EXPECT_EQ(ReadFile(path), text);

  std::string err = TempDir() + "/err";
  int saved = dup(2);
  int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(e, 2);
  close(e);
  int a = SyFopen(path.c_str(), "r");
  ASSERT_GE(a, 4);
  SyFputs("one\n", a);
  SyFputs("two\n", a);
  SyFclose(a);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(ReadFile(err), "zem: 'SyFputs' cannot write, maybe your file system is full?\n");
}

// Output to a terminal goes to standard output, output to a file into the
// file: also when the file is opened in the entry of a terminal just closed.
TEST_F(DosStreams, FileAfterATerminalInTheSameEntry) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  std::string path = TempDir() + "/after", screen = TempDir() + "/screen";
  fflush(stdout);
  int saved = dup(1);
  int s = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(s, 1);
  close(s);
  int tty = SyFopen(terminal.c_str(), "w");
  if (tty >= 0) {
    SyFputs("to the screen\n", tty);
    SyFclose(tty);
  }
  int file = SyFopen(path.c_str(), "w");
  if (file >= 0) {
    SyFputs("to the file\n", file);
    SyFclose(file);
  }
  dup2(saved, 1);
  close(saved);
  close(master);
  ASSERT_GE(tty, 4);
  ASSERT_EQ(file, tty);
  EXPECT_EQ(ReadFile(screen), "to the screen\n");
  EXPECT_EQ(ReadFile(path), "to the file\n");
}

}  // namespace
