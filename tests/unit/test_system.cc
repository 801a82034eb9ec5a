// The system layer in-process: string functions, the stream table, line
// reads from files, output with the prompt kept, the workspace, temporary
// names, the clock and the services that must stay silent without a window
// handler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "system/system.h"
#include "tests/support/files.h"

namespace {

// Any failure of stat counts as absent, and a symbolic link is followed to its target.
bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Sends descriptor fd into a file while it lives; Text() answers what came.
class Capture {
 public:
  // The duplicate is taken before dup2 replaces fd, otherwise the original target would be lost.
  // The descriptor number in the file name keeps captures of 1 and 2 apart, and O_TRUNC drops the
  // text of an earlier capture.
  explicit Capture(int fd) : fd_(fd), path_(TempDir() + "/capture" + std::to_string(fd)) {
    saved_ = dup(fd);
    int f = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(f, fd);
    close(f);
  }
  ~Capture() { Restore(); }
  // Reading ends the capture: output written after the first call goes to the original target
  // again.
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  // Runs from Text() and again from the destructor; the -1 turns the second run into a no-op
  // instead of a dup2 from a closed descriptor.
  void Restore() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
      saved_ = -1;
    }
  }
  int fd_;
  int saved_;
  std::string path_;
};

// The stream table, prompt and workspace outlive a single test, so each test has to close the
// files it opens; others count on number 4 being free.
class SystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Guards against a second InitSystem when the suite is set up again in the same process, as
    // with repeated runs.
    static bool done = false;
    if (done) return;
    done = true;
    std::string lib = TempDir() + "/nolib/";
    const char *argv[] = {"zem", "-q", "-r", "-l", lib.c_str(), nullptr};
    InitSystem(5, const_cast<char **>(argv));
  }
};

TEST_F(SystemTest, StringFunctions) {
  EXPECT_EQ(SyStrlen(""), 0);
  EXPECT_EQ(SyStrlen("abc"), 3);
  EXPECT_EQ(SyStrcmp("abc", "abc"), 0);
  EXPECT_LT(SyStrcmp("ab", "abc"), 0);
  EXPECT_GT(SyStrcmp("b", "abc"), 0);
  EXPECT_GT(SyStrcmp("\xff", "a"), 0);  // bytes compare unsigned
  char buf[16] = "ab";
  // The limit counts appended characters, not the buffer size: 2 takes "cd" from "cdef", while 5
  // exceeds "xy" and appends just those two.
  EXPECT_EQ(SyStrncat(buf, "cdef", 2), buf);
  EXPECT_STREQ(buf, "abcd");
  SyStrncat(buf, "xy", 5);
  EXPECT_STREQ(buf, "abcdxy");
}

TEST_F(SystemTest, FixedStreamNamesAndModes) {
  struct {
    const char *name, *mode;
    int fid;
  } cases[] = {
      {"*stdin*", "r", 0},  {"*stdin*", "w", -1},  {"*stdin*", "rb", -1},
      {"*stdout*", "w", 1}, {"*stdout*", "a", -1}, {"*errout*", "w", 3},
      {"*errout*", "r", -1}, {"*errin*", "w", -1},
  };
  for (auto &c : cases) EXPECT_EQ(SyFopen(c.name, c.mode), c.fid) << c.name << " " << c.mode;
  // Standard error of a test is no terminal: there is no error input.
  EXPECT_EQ(SyFopen("*errin*", "r"), isatty(2) ? 2 : -1);
  SyFclose(0);
  SyFclose(1);
  SyFclose(3);
  // A closed fixed stream can be opened again and gets its old number back.
  EXPECT_EQ(SyFopen("*stdout*", "w"), 1);
}

TEST_F(SystemTest, TwelveFilesAndTheLowestFreeNumber) {
  std::string dir = TempDir() + "/streams";
  mkdir(dir.c_str(), 0700);
  int fids[12];
  for (int i = 0; i < 12; i++) {
    fids[i] = SyFopen((dir + "/f" + std::to_string(i)).c_str(), "w");
    // Numbers 0 to 3 belong to the fixed names, so twelve files fill 4 to 15.
    EXPECT_EQ(fids[i], 4 + i);
  }
  EXPECT_EQ(SyFopen((dir + "/f12").c_str(), "w"), -1);
  EXPECT_FALSE(Exists(dir + "/f12")) << "a refused open must not create the file";
  // 11 is freed before 6, so a table reusing entries in the order of their release would answer 11
  // first.
  SyFclose(11);
  SyFclose(6);
  EXPECT_EQ(SyFopen((dir + "/g").c_str(), "w"), 6);
  EXPECT_EQ(SyFopen((dir + "/h").c_str(), "w"), 11);
  EXPECT_EQ(SyFopen((dir + "/i").c_str(), "w"), -1);
  for (int fid = 4; fid < 16; fid++) SyFclose(fid);
  // A file that cannot be opened leaves its entry free; a directory opens
  // for reading but yields nothing, so it is refused as well.
  EXPECT_EQ(SyFopen((dir + "/missing").c_str(), "r"), -1);
  EXPECT_EQ(SyFopen(dir.c_str(), "r"), -1);
  EXPECT_EQ(SyFopen(dir.c_str(), "a"), -1);
  EXPECT_EQ(SyFopen((dir + "/f0").c_str(), "r"), 4);
  SyFclose(4);
}

TEST_F(SystemTest, UpperCaseFixedNameIsAFile) {
  std::string dir = TempDir() + "/upper";
  mkdir(dir.c_str(), 0700);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The name has no directory part, so the file lands in the working directory. That is shared by
  // the whole process and must be changed back at the end.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int fid = SyFopen("*STDIN*", "w");
  EXPECT_GE(fid, 4);
  if (fid >= 4) SyFclose(fid);
  EXPECT_TRUE(Exists(dir + "/*STDIN*"));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(SystemTest, ClosingAClosedStreamIsFatal) {
  // 4 and 15 are the ends of the file range, 16 and -1 lie just outside it. The panic exits a
  // child process, so the stream table here stays as it was.
  for (int fid : {4, 15, 16, -1}) {
    EXPECT_EXIT(SyFclose(fid), ::testing::ExitedWithCode(1),
                "^zem: panic 'SyFclose' asked to close closed file!\n$")
        << fid;
  }
}

TEST_F(SystemTest, FileLinesKeepNulAndHighBytesAndComeInPieces) {
  std::string path = TempDir() + "/lines";
  // The explicit length 5 is needed because a plain C string would end at the NUL after "a".
  std::string text("a\0b\xff\n", 5);
  text += "0123456789\n";
  text += "tail";
  WriteFile(path, text);
  int fid = SyFopen(path.c_str(), "r");
  ASSERT_GE(fid, 4);
  char line[8];
  EXPECT_EQ(SyFgetsLen(line, 8, fid), 5);
  EXPECT_EQ(std::string(line, 5), std::string("a\0b\xff\n", 5));
  // A line longer than the buffer comes in pieces of length - 1.
  EXPECT_EQ(SyFgetsLen(line, 8, fid), 7);
  EXPECT_STREQ(line, "0123456");
  EXPECT_EQ(SyFgets(line, 8, fid), line);
  EXPECT_STREQ(line, "789\n");
  EXPECT_EQ(SyFgetsLen(line, 8, fid), 4);
  EXPECT_STREQ(line, "tail");
  EXPECT_EQ(SyFgetsLen(line, 8, fid), -1);
  EXPECT_EQ(SyFgets(line, 8, fid), nullptr);
  SyFclose(fid);
  // Streams that are not open read as the end of input.
  EXPECT_EQ(SyFgetsLen(line, 8, 9), -1);
  // 9 is a closed number inside the table, 99 lies beyond its last entry 15.
  EXPECT_EQ(SyFgetsLen(line, 8, 99), -1);
}

TEST_F(SystemTest, OutputKeepsThePromptOfStdoutAndErrout) {
  struct {
    int fid;
    std::string text;
    std::string prompt;
  } cases[] = {
      {1, "zem> ", "zem> "},
      {1, "x := 1;\n", ""},
      {3, "Error, oops\nbrk> ", "brk> "},
      {1, "> ", "> "},
      {1, std::string(300, 'p') + "!", std::string(254, 'p') + "!"},
  };
  // The kept prompt is what follows the last newline of one call. Both streams share it and a new
  // call replaces it: "> " after "brk> " leaves "> ", not the two joined. Of the 301 characters in
  // the last case the first 254 and the final one remain.
  for (auto &c : cases) {
    Capture out(c.fid == 1 ? 1 : 2);
    SyFputs(c.text.c_str(), c.fid);
    EXPECT_EQ(out.Text(), c.text);
    EXPECT_EQ(std::string(syPrompt), c.prompt);
    EXPECT_EQ(syNrchar, int(c.prompt.size()));
  }
  // Writing to a file leaves the prompt alone and reaches the file at once.
  std::string path = TempDir() + "/out";
  int fid = SyFopen(path.c_str(), "w");
  ASSERT_GE(fid, 4);
  {
    Capture out(1);
    SyFputs("zem> ", 1);
  }
  SyFputs("file text\n", fid);
  EXPECT_STREQ(syPrompt, "zem> ");
  // Read before SyFclose, so text held back in a buffer until closing would fail here.
  EXPECT_EQ(ReadFile(path), "file text\n");
  SyFclose(fid);
}

TEST_F(SystemTest, FailedWritesWarnOncePerStream) {
  std::string path = TempDir() + "/readonly";
  WriteFile(path, "x\n");
  // Streams opened for reading make each write fail. Three failures on two streams must give two
  // warnings: one shared flag would give one, no flag three.
  int a = SyFopen(path.c_str(), "r");
  int b = SyFopen(path.c_str(), "r");
  ASSERT_GE(a, 4);
  ASSERT_GE(b, 4);
  Capture err(2);
  SyFputs("one\n", a);
  SyFputs("two\n", a);
  SyFputs("three\n", b);
  std::string warn = "zem: 'SyFputs' cannot write, maybe your file system is full?\n";
  EXPECT_EQ(err.Text(), warn + warn);
  SyFclose(a);
  SyFclose(b);
}

TEST_F(SystemTest, WorkspaceGrowsInPlaceZeroFilled) {
  char *base = SyGetmem(10000);
  ASSERT_NE(base, reinterpret_cast<char *>(-1));
  for (int i = 0; i < 10000; i++) ASSERT_EQ(base[i], 0) << i;
  memset(base, 0x5a, 10000);
  EXPECT_EQ(SyGetmem(5000), base + 10000);
  EXPECT_EQ(base[10000], 0);
  EXPECT_EQ(base[14999], 0);
  const int64_t big = int64_t(64) << 20;
  char *piece = SyGetmem(big);
  ASSERT_EQ(piece, base + 15000);
  // A step just below 4096 touches each 4096-byte block of the 64 MiB piece without reading all
  // its bytes.
  for (int64_t off = 0; off < big; off += 4093) ASSERT_EQ(piece[off], 0) << off;
  piece[big - 1] = 1;
  EXPECT_EQ(base[9999], 0x5a) << "growth must not move the workspace";
  // Past the reservation the request fails and nothing is handed out.
  EXPECT_EQ(SyGetmem(int64_t(4) << 30), reinterpret_cast<char *>(-1));
  // The refused request must not have moved the end of the workspace, so this piece follows
  // directly on the last successful one.
  EXPECT_EQ(SyGetmem(1024), piece + big);
}

TEST_F(SystemTest, FirstWorkspaceRequestTooLargeIsFatal) {
  // The threadsafe style starts the test program anew for the child, so this request really is its
  // first. A forked child would inherit a workspace begun by an earlier test, where a request that
  // is too large answers -1 instead of exiting.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SyGetmem(int64_t(5) << 30), ::testing::ExitedWithCode(1),
              "^zem: panic 'SyGetmem' vm_allocate failed!\n$");
}

TEST_F(SystemTest, TemporaryNamesLieInAPrivateDirectory) {
  std::string first = SyTmpname();
  std::string second = SyTmpname();
  EXPECT_NE(first, second);
  std::string dir = first.substr(0, first.rfind('/'));
  EXPECT_EQ(dir, second.substr(0, second.rfind('/')));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  // Just the name is handed out; the file is not created.
  EXPECT_FALSE(Exists(first));
  // A name that has come into use is not handed out again.
  std::string taken = dir + "/tmp" + std::to_string(std::stoi(second.substr(second.rfind('p') + 1)) + 1);
  WriteFile(taken, "");
  std::string third = SyTmpname();
  EXPECT_NE(third, taken);
  EXPECT_FALSE(Exists(third));
  unlink(taken.c_str());
}

TEST_F(SystemTest, ClockCountsUserTimeFromStartUp) {
  int t0 = SyTime();
  EXPECT_GE(t0, 0);
  EXPECT_LT(t0, 2000);
  volatile uint64_t x = 1;
  int t1 = t0;
  // The clock counts user time, so the loop has to compute rather than sleep; volatile keeps the
  // multiplications from being optimised away.
  while (t1 - t0 < 100) {
    for (int i = 0; i < 1000000; i++) x = x * 6364136223846793005u + 1;
    t1 = SyTime();
  }
  EXPECT_GE(t1, t0 + 100);
}

TEST_F(SystemTest, WithoutWindowHandlerNothingIsSent) {
  Capture out(1);
  EXPECT_STREQ(SyWinCmd("a@b", 3), "I1+S52000000No Window Handler Present");
  SyPinfo(3, 1024);
  syWinPut(1, "@n", "text");
  std::string path = TempDir() + "/exec";
  SyExec(("echo ran > " + path).c_str());
  EXPECT_EQ(out.Text(), "");
  // The file is read right after the call, so SyExec must have waited for the command. The
  // redirection is done by a shell and keeps the echo out of the captured output.
  EXPECT_EQ(ReadFile(path), "ran\n");
}

}  // namespace
