// The terminal side of the system layer through a real pseudo-terminal: raw
// mode and its restore, job control, the interrupt key, the end of the
// terminal, and the line editor with what it shows on the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Driver(const char *name) { return std::string(ZEM_DRIVER_DIR) + "/" + name; }

// A program on the slave side of a pseudo-terminal, as session leader with
// the terminal as its controlling terminal; its standard error is a pipe for
// results.  What it writes on the terminal feeds a small screen model.
struct PtyOptions {
  bool ignoreHangup = false;  // the program ignores the hangup signal
  bool stdoutNull = false;    // standard output goes to /dev/null, not the terminal
  bool stderrTty = false;     // standard error is the terminal too
};

class Pty {
 public:
  explicit Pty(const std::vector<std::string> &args, PtyOptions opt = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    std::string slave = ptsname(master_);
    int res[2];
    EXPECT_EQ(pipe(res), 0);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(126);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(opt.stderrTty ? fd : res[1], 2);
      if (opt.stdoutNull) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
      }
      close(fd);
      close(res[0]);
      close(res[1]);
      close(master_);
      signal(SIGHUP, opt.ignoreHangup ? SIG_IGN : SIG_DFL);
      signal(SIGINT, SIG_DFL);
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(res[1]);
    results_ = res[0];
    rows_.assign(1, "");
  }
  ~Pty() {
    if (!finished_) {
      kill(pid_, SIGKILL);
      Finish();
    }
  }

  void Send(const std::string &keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // The next result line of the program ("" when none comes in time).
  std::string Next(int ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        // A result "LINE:text\n" carries the line's own '\n'.
        if (line.compare(0, 5, "LINE:") == 0) {
          size_t nl2 = pending_.find('\n');
          if (nl2 == 0) pending_.erase(0, 1);
          return line + "\n";
        }
        return line;
      }
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         end - std::chrono::steady_clock::now())
                         .count());
      if (left <= 0 || !Pump(left)) return "";
    }
  }

  // Waits until the terminal is in raw mode (or back in normal mode).
  bool WaitMode(bool raw) {
    auto end = Deadline();
    while (std::chrono::steady_clock::now() < end) {
      Pump(0);
      struct termios t;
      if (tcgetattr(master_, &t) == 0 && ((t.c_lflag & ICANON) == 0) == raw) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Types one line's keys once the editor waits for them and answers the
  // line the program read.
  std::string Line(const std::string &keys) {
    EXPECT_TRUE(WaitMode(true));
    Send(keys);
    return Next();
  }

  struct termios Modes() {
    struct termios t;
    memset(&t, 0, sizeof t);
    EXPECT_EQ(tcgetattr(master_, &t), 0);
    return t;
  }

  // The screen row the terminal cursor is on, without trailing blanks.
  std::string Row() {
    Pump(50);
    return Trim(rows_[row_]);
  }
  // Waits until some row shows text; with wait false it only looks at what
  // has come so far.
  bool HasRow(const std::string &text, bool wait = true) {
    auto end = Deadline();
    do {
      for (auto &r : rows_)
        if (Trim(r) == text) return true;
      Pump(50);
    } while (wait && std::chrono::steady_clock::now() < end);
    return false;
  }
  // Waits until the screen has more than n rows; answers their number.
  int RowsAfter(int n) {
    auto end = Deadline();
    while (int(rows_.size()) <= n && std::chrono::steady_clock::now() < end) Pump(50);
    return int(rows_.size());
  }
  // Waits until the bell has rung n times in all; answers the count.
  std::string Dump() {
    std::string all;
    for (auto &r : rows_) all += Trim(r) + "|\n";
    return all;
  }
  int Bells(int n = 0) {
    auto end = Deadline();
    while (bells_ < n && std::chrono::steady_clock::now() < end) Pump(50);
    Pump(20);
    return bells_;
  }

  void CloseMaster() {
    close(master_);
    master_ = -1;
  }

  // Waits for the program to end (the terminal stays open meanwhile, so
  // that it sees no hangup), then closes everything.
  int Finish() {
    int status = 0;
    auto end = Deadline();
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;
      Pump(1);
    }
    if (master_ >= 0) CloseMaster();
    if (results_ >= 0) close(results_);
    results_ = -1;
    finished_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits until the cursor's row shows text; answers the row.
  std::string WaitRow(const std::string &text) {
    auto end = Deadline();
    while (Trim(rows_[row_]) != text && std::chrono::steady_clock::now() < end) Pump(50);
    return Trim(rows_[row_]);
  }

 private:
  // Every wait of the test ends at a condition, or after this long.
  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(30);
  }
  static std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void Screen(unsigned char c) {
    if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      if (++row_ == int(rows_.size())) rows_.push_back("");
    } else if (c == '\b') {
      if (col_ > 0) col_--;
    } else if (c == 7) {
      bells_++;
    } else if (c >= 32) {
      std::string &r = rows_[row_];
      if (int(r.size()) <= col_) r.resize(size_t(col_) + 1, ' ');
      r[size_t(col_++)] = char(c);
    }
  }
  // Reads what is there (waiting at most ms for something); false when
  // nothing came.
  bool Pump(int ms) {
    bool got = false;
    for (;;) {
      struct pollfd p[2];
      int n = 0;
      if (results_ >= 0) p[n++] = {results_, POLLIN, 0};
      if (master_ >= 0 && !masterDone_) p[n++] = {master_, POLLIN, 0};
      if (n == 0 || poll(p, nfds_t(n), got ? 0 : ms) <= 0) return got;
      bool any = false;
      for (int i = 0; i < n; i++) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t k = read(p[i].fd, buf, sizeof buf);
        if (k <= 0) {
          // The program has closed its side: nothing more comes from there.
          if (p[i].fd == results_) {
            close(results_);
            results_ = -1;
          } else {
            masterDone_ = true;
          }
          continue;
        }
        any = true;
        if (p[i].fd == results_) {
          pending_.append(buf, size_t(k));
        } else {
          for (ssize_t j = 0; j < k; j++) Screen(static_cast<unsigned char>(buf[j]));
        }
      }
      if (!any) {
        if (n > (results_ >= 0) + (master_ >= 0 && !masterDone_)) continue;  // a side closed
        return got;
      }
      got = true;
    }
  }

  int master_ = -1, results_ = -1;
  bool masterDone_ = false, finished_ = false;
  pid_t pid_ = -1;
  std::string pending_;
  std::vector<std::string> rows_;
  int row_ = 0, col_ = 0, bells_ = 0;
};

// ---- raw mode, job control, interrupts -------------------------------------

TEST(Terminal, RawModeDeliversControlKeysAndIsRestored) {
  Pty t({Driver("systty"), "raw", "-q", "-r"});
  ASSERT_EQ(t.Next(), "raw 1");
  struct termios raw = t.Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "the suspend key must still work";
  EXPECT_EQ(raw.c_iflag & IXON, 0u);
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
  // The interrupt, Ctrl-S and the quit key arrive as ordinary keys.
  t.Send("\x03\x13\x1cq");
  EXPECT_EQ(t.Next(), "key 3");
  EXPECT_EQ(t.Next(), "key 19");
  EXPECT_EQ(t.Next(), "key 28");
  EXPECT_EQ(t.Next(), "key 113");
  EXPECT_EQ(t.Next(), "stopped");
  struct termios normal = t.Modes();
  EXPECT_NE(normal.c_lflag & ICANON, 0u);
  EXPECT_NE(normal.c_lflag & ECHO, 0u);
  EXPECT_NE(normal.c_iflag & IXON, 0u);
  EXPECT_EQ(normal.c_cc[VINTR], 3);
  t.Send("\n");
  EXPECT_EQ(t.Finish(), 0);
}

TEST(Terminal, SuspendRestoresTheTerminalAndContinueReentersRawMode) {
  Pty t({Driver("systty"), "jobctl", "-q", "-r"});
  std::string pid = t.Next();
  ASSERT_EQ(pid.compare(0, 4, "pid "), 0) << pid;
  pid_t editor = atoi(pid.c_str() + 4);
  ASSERT_TRUE(t.WaitMode(true));
  t.Send("ab");
  ASSERT_EQ(t.WaitRow("zem> ab"), "zem> ab");
  t.Send("\x1a");
  ASSERT_TRUE(t.WaitMode(false));
  // The editor is stopped, with the terminal's modes back.
  char state = '?';
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (state != 'T' && std::chrono::steady_clock::now() < end) {
    std::ifstream stat("/proc/" + std::to_string(editor) + "/stat");
    std::string s;
    std::getline(stat, s);
    size_t close = s.rfind(')');
    if (close != std::string::npos && close + 2 < s.size()) state = s[close + 2];
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(state, 'T');
  EXPECT_NE(t.Modes().c_lflag & ECHO, 0u);
  kill(editor, SIGCONT);
  ASSERT_TRUE(t.WaitMode(true));
  t.Send("c\r");
  EXPECT_EQ(t.Next(), "LINE:abc\n");
  EXPECT_EQ(t.Line("quit\r"), "LINE:quit\n");
  EXPECT_EQ(t.Finish(), 0);
}

TEST(Terminal, InterruptKeyDuringAComputation) {
  Pty t({Driver("systty"), "intr", "-q", "-r"});
  ASSERT_EQ(t.Next(), "ready");
  t.Send("\x03");
  EXPECT_EQ(t.Next(), "intr 0");
  EXPECT_EQ(t.Finish(), 0);
}

TEST(Terminal, VanishedTerminalEndsTheInput) {
  PtyOptions opt;
  opt.ignoreHangup = true;
  Pty t({Driver("systty"), "edit", "-q", "-r"}, opt);
  ASSERT_TRUE(t.WaitMode(true));
  t.Send("partial");
  ASSERT_EQ(t.WaitRow("zem> partial"), "zem> partial");
  t.CloseMaster();
  // The line typed so far is the last one; then the input has ended.  Output
  // that can no longer be written is reported once for each stream.
  std::vector<std::string> lines;
  int warnings = 0;
  for (std::string r = t.Next(); !r.empty(); r = t.Next()) {
    if (r == "zem: 'SyFputs' cannot write, maybe your file system is full?") warnings++;
    else if (r != "zem: 'ioctl' could not turn off raw mode!") lines.push_back(r);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"LINE:partial\n", "EOF", "EOF", "EOF"}));
  EXPECT_LE(warnings, 2);
  EXPECT_EQ(t.Finish(), 0);
}

TEST(Terminal, StandardStreamsOnTheTerminal) {
  // Standard error on the same terminal as standard input: the error input
  // reads standard input.
  PtyOptions both;
  both.stderrTty = true;
  Pty t({Driver("sysinit"), "-q", "-r"}, both);
  EXPECT_TRUE(t.HasRow("errin=2")) << t.Dump();
  EXPECT_EQ(t.Finish(), 0);
  // Standard output elsewhere: the editor echoes on the terminal by its name,
  // while the prompt goes to standard output.
  PtyOptions away;
  away.stdoutNull = true;
  Pty e({Driver("systty"), "edit", "-q", "-r"}, away);
  EXPECT_EQ(e.Line("abc\x02X\r"), "LINE:abXc\n");
  EXPECT_TRUE(e.HasRow("abXc"));
}

// ---- the line editor --------------------------------------------------------

struct KeyCase {
  std::string keys, line;
};

void RunCases(Pty &t, const std::vector<KeyCase> &cases) {
  for (auto &c : cases) EXPECT_EQ(t.Line(c.keys), "LINE:" + c.line) << c.keys;
}

const std::string Esc = "\x1b";

TEST(LineEditor, MotionDeletionAndSearch) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  RunCases(t, {
                  {"abcdef" + Esc + "3\x02X\r", "abcXdef\n"},
                  {"ab\x14\r", "ba\n"},
                  {"ab\x04\r", "ab\n"},
                  {"ab\x01\x04\r", "b\n"},
                  {"abc\x08\x7f\r", "a\n"},
                  {"abc\x01\x02\x06\x06\x05\x06Z\r", "abcZ\n"},
                  {"one two three\x01" + Esc + "f" + Esc + "fX\r", "one twoX three\n"},
                  {"one two three" + Esc + "bY\r", "one two Ythree\n"},
                  {"abcabc\x12" "bX\r", "abcaXbc\n"},
                  {"abcabc\x01\x13" "cY\r", "abYcabc\n"},
                  {"abc\x01\x12" "cY\r", "Yabc\n"},
                  // Keys that are no command insert themselves.
                  {"a\x03" "b\r", "a\x03" "b\n"},
                  {"\x16\x01\x16\x02\r", "\x01\x02\n"},
                  {Esc + "\x16" "a\r", "\xe1\n"},
                  {Esc + "x" + Esc + "[Hy\r", "yx\n"},
                  // An unbound meta letter inserts itself as typed; bound ones
                  // work in either case.
                  {Esc + "Q" + Esc + "q" + Esc + "Z\r", "QqZ\n"},
                  {"one two" + Esc + "B" + Esc + "D\x19\x19\r", "one twotwo\n"},
                  {"\x1d\x07\r", "\x1d\x07\n"},
              });
}

TEST(LineEditor, CountsAndCase) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  RunCases(t, {
                  {"\x15x\r", "xxxx\n"},
                  {"\x15\x15x\r", std::string(16, 'x') + "\n"},
                  {"\x15" "12x\r", std::string(12, 'x') + "\n"},
                  {Esc + "12x\r", std::string(12, 'x') + "\n"},
                  {Esc + "2\x15y\r", std::string(8, 'y') + "\n"},
                  {Esc + "0z\r", "\n"},
                  {"a bc\x01" + Esc + "cX\r", "A bcX\n"},
                  {"hello world\x01" + Esc + "u\r", "HELLO world\n"},
                  {"hello world\x01" + Esc + "U" + Esc + "uX\r", "HELLO WORLDX\n"},
                  {"ABC DEF\x01" + Esc + "l\r", "abc DEF\n"},
                  {"  x1y z\x01" + Esc + "c\r", "  X1y z\n"},
              });
}

TEST(LineEditor, KillsCollectIntoTheYankText) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  RunCases(t, {
                  {"abc\x01\x0b\x19!\r", "abc!\n"},
                  {"foo bar baz\x01" + Esc + "d" + Esc + "d\x05 \x19\r", " baz foo bar\n"},
                  {"foo bar baz\x01" + Esc + "d\x06\x02" + Esc + "d\x05\x19\r", " baz bar\n"},
                  {"one two" + Esc + "\x7f\x01\x19\r", "twoone \n"},
                  {"a b" + Esc + "\x7f" + Esc + "\x7f\x19\x19\r", "a ba b\n"},
                  {"abc\x18\x19\x19\r", "abcabc\n"},
                  // The yank text lives on from line to line.
                  {"\x19\r", "abc\n"},
              });
}

TEST(LineEditor, HistoryBrowsing) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  RunCases(t, {
                  {"y:=2;\r", "y:=2;\n"},
                  {"x:=1;\r", "x:=1;\n"},
                  // The newest matching line, then nothing: the rest is deleted.
                  {"x\x10\x10\r", "x\n"},
                  {"x:\x10\r", "x:=1;\n"},
                  {"\x10\x10\r", "x\n"},
                  {Esc + "<\r", "y:=2;\n"},
                  {"\x0c-\x0c\r", "y:=2;-y:=2;\n"},
                  {Esc + "[A\r", "y:=2;-y:=2;\n"},
                  {"abc" + Esc + ">\r", "\n"},
                  // The oldest line, then the lines entered after it.
                  {Esc + "<\x0e\r", "x:=1;\n"},
                  {Esc + "<\x0e\x0e\r", "x\n"},
                  // Lines copied with their prompt are read without it but kept with it.
                  {"zem> 1+1;\r", "1+1;\n"},
                  {"\x10\x01\x04\r", "em> 1+1;\n"},
                  {"brk> > 2;\r", "2;\n"},
                  {"> zem> 3;\r", "zem> 3;\n"},
              });
}

TEST(LineEditor, CtrlOAcceptsTheFollowingLines) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  RunCases(t, {{"a\r", "a\n"}, {"b\r", "b\n"}, {"c\r", "c\n"}, {"d\r", "d\n"}});
  // Back to a, then accept it and the next line, and offer the one after.
  EXPECT_EQ(t.Line("\x10\x10\x10\x10" + Esc + "2\x0f"), "LINE:a\n");
  EXPECT_EQ(t.Next(), "LINE:b\n");
  EXPECT_EQ(t.Line("\r"), "LINE:c\n");
  // A plain Ctrl-O offers the next line for editing.
  EXPECT_EQ(t.Line("\x10\x10\x0f"), "LINE:b\n");
  EXPECT_EQ(t.Line("!\r"), "LINE:!c\n") << "the cursor stays where it was";
}

TEST(LineEditor, EndOfInputKey) {
  {
    Pty t({Driver("systty"), "edit", "-q", "-r"});
    EXPECT_EQ(t.Line("\x04"), "EOF");
    EXPECT_EQ(t.Line("ab\x04\r"), "LINE:ab\n");
    EXPECT_EQ(t.Line("ab\x01\x04\x04\r"), "LINE:\n");
    EXPECT_EQ(t.Line("\x04"), "EOF");
  }
  {
    Pty t({Driver("systty"), "edit", "-q", "-r", "-e"});
    EXPECT_EQ(t.Line("\x04x\r"), "LINE:x\n");
  }
}

TEST(LineEditor, CompletionOfIdentifiersAndRecordNames) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  // Several completions without a common beginning: the bell, then a list.
  int bells = t.Bells();
  t.WaitMode(true);
  t.Send("Pr\t");
  EXPECT_EQ(t.Bells(bells + 1), bells + 1);
  EXPECT_EQ(t.WaitRow("zem> Pr"), "zem> Pr");
  t.Send("\t");
  EXPECT_TRUE(t.HasRow("    Print"));
  EXPECT_TRUE(t.HasRow("    PrintTo"));
  EXPECT_TRUE(t.HasRow("    Product"));
  EXPECT_FALSE(t.HasRow("    Pr", false));
  EXPECT_EQ(t.WaitRow("zem> Pr"), "zem> Pr") << "the line is drawn again under the list";
  EXPECT_EQ(t.Line("o\t\r"), "LINE:Product\n");
  // A complete name: the bell, then the name and its longer completions.
  t.WaitMode(true);
  bells = t.Bells();
  t.Send("Print\t");
  EXPECT_EQ(t.Bells(bells + 1), bells + 1);
  t.Send("X\x08\t\t");
  EXPECT_TRUE(t.HasRow("    PrintTo"));
  EXPECT_EQ(t.Bells(bells + 2), bells + 2) << "X and its deletion break the double TAB";
  EXPECT_TRUE(t.HasRow("    Print"));
  EXPECT_EQ(t.Line("\r"), "LINE:Print\n");
  RunCases(t, {
                  {"Prin\t\r", "Print\n"},
                  {"PrintT\t\r", "PrintTo\n"},
                  {"\tX\r", "\tX\n"},
                  {"a \t\r", "a \t\n"},
                  {"r.ab\t\r", "r.abc\n"},
                  {"ab\t\r", "ab\n"},
              });
  // A name longer than the line can take goes on in pieces.
  EXPECT_EQ(t.Line("qq\t"), "PIECE:qq");
  EXPECT_EQ(t.Next(), "PIECE:" + std::string(254, 'q'));
  EXPECT_EQ(t.Next(), "PIECE:" + std::string(254, 'q'));
  EXPECT_EQ(t.Line("\r"), "LINE:" + std::string(90, 'q') + "\n");
  t.WaitMode(true);
  t.Send("zzz\t\t");
  EXPECT_TRUE(t.HasRow("    identifier has no completions"));
  EXPECT_EQ(t.Line("\r"), "LINE:zzz\n");
}

// A line never outgrows the buffer: when it is full, the line so far goes
// out as a piece without its line end, and the next call goes on with the
// rest; the pieces put together are the text typed.
TEST(LineEditor, LongLinesGoOutInPieces) {
  {
    Pty t({Driver("systty"), "edit", "-q", "-r"});
    int bells = t.Bells();
    EXPECT_EQ(t.Line(std::string(300, 'a') + "\r"), "PIECE:" + std::string(254, 'a'));
    EXPECT_EQ(t.Next(), "LINE:" + std::string(46, 'a') + "\n");
    EXPECT_EQ(t.Bells(), bells) << "no key is refused";
    // A count, a yank and a history line that do not fit go on the same way.
    EXPECT_EQ(t.Line(Esc + "999x\r"), "PIECE:" + std::string(254, 'x'));
    EXPECT_EQ(t.Next(), "PIECE:" + std::string(254, 'x'));
    EXPECT_EQ(t.Next(), "PIECE:" + std::string(254, 'x'));
    EXPECT_EQ(t.Next(), "LINE:" + std::string(237, 'x') + "\n");
    EXPECT_EQ(t.Line("abc\x01\x0b" + std::string(252, 'y') + "\x19\r"), "PIECE:" + std::string(252, 'y'));
    EXPECT_EQ(t.Next(), "LINE:abc\n");
    EXPECT_EQ(t.Line(std::string(200, 'h') + "\r"), "LINE:" + std::string(200, 'h') + "\n");
    EXPECT_EQ(t.Line(std::string(100, 'z') + "\x0c\r"), "PIECE:" + std::string(100, 'z'));
    EXPECT_EQ(t.Next(), "LINE:" + std::string(200, 'h') + "\n");
    // The line the pieces make is no history line, nor is any piece.
    EXPECT_EQ(t.Line("\x10\r"), "LINE:" + std::string(200, 'h') + "\n");
    // With the cursor inside the full line, the text before it goes out and
    // the cursor stays behind the key on the fresh line.
    std::string full = "abc" + std::string(251, 'y');
    EXPECT_EQ(t.Line(full + "\x01\x06Z"), "PIECE:a");
    EXPECT_EQ(t.Line("W"), "PIECE:Z");
    EXPECT_EQ(t.Line("\r"), "LINE:Wbc" + std::string(251, 'y') + "\n");
    // At the start of the full line, as much as fits goes out.
    EXPECT_EQ(t.Line(full + "\x01Q"), "PIECE:Qabc" + std::string(250, 'y'));
    EXPECT_EQ(t.Line("\x05!\r"), "LINE:y!\n");
    // A piece of the line keeps what looks like a prompt: only the start of
    // a line copied from the screen loses it.
    EXPECT_EQ(t.Line("zem> " + std::string(249, 'p') + "> q\r"), "PIECE:" + std::string(249, 'p'));
    EXPECT_EQ(t.Next(), "LINE:> q\n");
  }
  {
    // A longer line than the yank text can hold: kills keep what fits.
    Pty t({Driver("systty"), "edit:2000", "-q", "-r"});
    EXPECT_EQ(t.Line(std::string(600, 'a') + "\x01\x0b\x19\r"), "LINE:" + std::string(511, 'a') + "\n");
    std::string words = std::string(300, 'a') + " " + std::string(300, 'b');
    EXPECT_EQ(t.Line(words + Esc + "\x7f" + Esc + "\x7f\x19\r"),
              "LINE:" + std::string(300, 'a') + " " + std::string(210, 'b') + "\n");
  }
}

// The escape sequences of today's terminals for the cursor and editing keys
// are read whole and act as the editor's commands; any other sequence rings
// the bell and inserts nothing.
TEST(LineEditor, TerminalKeySequences) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  const std::string Csi = Esc + "[", Ss3 = Esc + "O";
  RunCases(t, {
                  // Home and End
                  {"abc" + Csi + "HX\r", "Xabc\n"},
                  {"abc" + Csi + "1~X\r", "Xabc\n"},
                  {"abc" + Csi + "7~X\r", "Xabc\n"},
                  {"abc" + Ss3 + "HX\r", "Xabc\n"},
                  {"abc\x01" + Csi + "FX\r", "abcX\n"},
                  {"abc\x01" + Csi + "4~X\r", "abcX\n"},
                  {"abc\x01" + Csi + "8~X\r", "abcX\n"},
                  {"abc\x01" + Ss3 + "FX\r", "abcX\n"},
                  // Delete takes the character under the cursor, and never
                  // ends the input on an empty line
                  {"abc\x01" + Csi + "3~\r", "bc\n"},
                  {"abc" + Csi + "3~\r", "abc\n"},
                  {Csi + "3~x\r", "x\n"},
                  // the arrows in both cursor modes, with counts
                  {"abc" + Csi + "DX" + Ss3 + "D" + Ss3 + "DY" + Csi + "CZ\r", "aYbZXc\n"},
                  {"abc" + Esc + "2" + Csi + "DX\r", "aXbc\n"},
                  {"abc" + Esc + "2" + Ss3 + "DX\r", "aXbc\n"},
                  {Ss3 + "A\r", "aXbc\n"},
                  {Csi + "A" + Csi + "A" + Ss3 + "B\r", "aXbc\n"},
                  // Ctrl-Right and Ctrl-Left move by words
                  {"one two three\x01" + Csi + "1;5CX\r", "oneX two three\n"},
                  {"one two three" + Csi + "1;5DY" + Csi + "5DZ\r", "one two ZYthree\n"},
                  {"one two\x01" + Csi + "5CX\r", "oneX two\n"},
                  // Escape and a letter is still the meta prefix
                  {"one two" + Esc + "bX" + Esc + "Q\r", "one XQtwo\n"},
                  {"ab" + Ss3 + "1\r", "abO1\n"},
              });
  // Sequences without a meaning: the bell, and the line stays as it was.
  const std::vector<std::string> unknown = {
      Csi + "2~",   Csi + "15~", Csi + "1;2A", Csi + "1;3C", Csi + "3;5~", Csi + "?25h",
      Csi + "200~", Csi + "Z",   Csi + "1;5A", Ss3 + "P",    Ss3 + "x",    Csi + "12345678901234567890~",
      Csi + " q",
  };
  for (const std::string &seq : unknown) {
    ASSERT_TRUE(t.WaitMode(true));
    int bells = t.Bells();
    EXPECT_EQ(t.Line("ab" + seq + "c\r"), "LINE:abc\n") << seq.substr(1);
    EXPECT_EQ(t.Bells(bells + 1), bells + 1) << seq.substr(1);
  }
  // A sequence broken off by a key that belongs to none: the bell, and the
  // key counts on its own.
  int bells = t.Bells();
  EXPECT_EQ(t.Line("ab" + Csi + "\r"), "LINE:ab\n");
  EXPECT_EQ(t.Bells(bells + 1), bells + 1);
}

TEST(LineEditor, FullHistoryKeepsARemnantOfTheOldestLine) {
  Pty t({Driver("systty"), "edit", "-q", "-r"});
  auto text = [](int i) { return std::string(1, char('0' + i / 10)) + char('0' + i % 10) + std::string(198, 'x'); };
  for (int i = 1; i <= 45; i++) ASSERT_EQ(t.Line(text(i) + "\r"), "LINE:" + text(i) + "\n");
  // 8190 bytes hold the 40 newest lines of 201 bytes and 149 characters of
  // the one before them, ended by a line end.
  EXPECT_EQ(t.Line(Esc + "<\r"), "LINE:" + text(5).substr(0, 149) + "\n");
  // Each accepted line pushes the oldest further out: line 6 is the oldest
  // now, then line 7, from which Ctrl-N walks on to the newer lines.
  EXPECT_EQ(t.Line(Esc + "<\r"), "LINE:" + text(6) + "\n");
  EXPECT_EQ(t.Line(Esc + "<\x0e\x0e\r"), "LINE:" + text(9) + "\n");
}

TEST(LineEditor, DisplayScrollsSideways) {
  // Width 20 less the prompt and 2: 13 columns for the line.
  Pty t({Driver("systty"), "edit", "-q", "-r", "-x", "20"});
  ASSERT_TRUE(t.WaitMode(true));
  t.Send("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(t.WaitRow("zem> $pqrstuvwxy"), "zem> $pqrstuvwxy");
  t.Send("\x01");
  EXPECT_EQ(t.WaitRow("zem> abcdefghijklm$"), "zem> abcdefghijklm$");
  t.Send(std::string(13, '\x06'));
  EXPECT_EQ(t.WaitRow("zem> $ijklmnopqrst$"), "zem> $ijklmnopqrst$");
  EXPECT_EQ(t.Line("\r"), "LINE:abcdefghijklmnopqrstuvwxy\n");
  ASSERT_TRUE(t.WaitMode(true));
  t.Send("abcdefghijklmn\x01");
  EXPECT_EQ(t.WaitRow("zem> abcdefghijklmn"), "zem> abcdefghijklmn") << "one hidden printable character is shown";
  EXPECT_EQ(t.Line("\r"), "LINE:abcdefghijklmn\n");
  // Control characters, bytes above 127 and a tab to the next multiple of 8.
  ASSERT_TRUE(t.WaitMode(true));
  const std::string shown = "zem> ^A\\351^?   .";
  t.Send("\x16\x01\xe9\x16\x7f\x16\t.");
  EXPECT_EQ(t.WaitRow(shown), shown);
  int rows = t.RowsAfter(0);
  t.Send(Esc + "\x0c");
  EXPECT_EQ(t.RowsAfter(rows), rows + 1) << "redrawn on a new line";
  EXPECT_EQ(t.WaitRow(shown), shown);
  EXPECT_EQ(t.Line("\r"), "LINE:\x01\xe9\x7f\t.\n");
}

}  // namespace
