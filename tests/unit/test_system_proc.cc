// The system layer as a program sees it over pipes: the command line with
// its texts and exit codes, the window-handler protocol against a scripted
// peer, and the interrupt signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

const std::string Usage =
    "usage: zem [-l <libname>] [-h <hlpname>] [-m <memory>]\n"
    "           [-g] [-n] [-q] [-b] [-x <nr>]  [-y <nr>]\n"
    "           <file>...\n"
    "  run the Zem system.\n";

std::string Driver(const char *name) { return std::string(ZEM_DRIVER_DIR) + "/" + name; }

struct Options {
  std::string cwd;
  const char *home = nullptr;  // HOME of the child; unset when null
  bool ignoreInt = false;      // start the child with the interrupt signal ignored
};

struct Child {
  pid_t pid;
  int in, out, err;
};

Child Spawn(const std::vector<std::string> &args, const Options &opt) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; e++)
    if (strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);
  if (opt.home != nullptr) env.push_back(std::string("HOME=") + opt.home);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
    signal(SIGINT, opt.ignoreInt ? SIG_IGN : SIG_DFL);
    std::vector<char *> argv, envp;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (auto &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  return {pid, in[1], out[0], err[0]};
}

struct Result {
  std::string out, err;
  int code;
};

// Collects both outputs until the child has closed them, then its exit code.
Result Finish(Child c) {
  Result r;
  bool openOut = true, openErr = true;
  while (openOut || openErr) {
    struct pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
    if (poll(p, 2, 20000) <= 0) break;
    char buf[4096];
    for (int i = 0; i < 2; i++) {
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, size_t(n));
      } else {
        (i == 0 ? openOut : openErr) = false;
      }
    }
  }
  close(c.out);
  close(c.err);
  if (c.in >= 0) close(c.in);
  int status;
  waitpid(c.pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Result RunChild(const std::vector<std::string> &args, const Options &opt, const std::string &input = "") {
  Child c = Spawn(args, opt);
  if (!input.empty()) {
    EXPECT_EQ(write(c.in, input.data(), input.size()), ssize_t(input.size()));
  }
  close(c.in);
  c.in = -1;
  return Finish(c);
}

// Reads from fd until text holds want, or the time runs out.
bool ReadUntil(int fd, std::string &text, const std::string &want, int ms = 10000) {
  while (text.find(want) == std::string::npos) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, size_t(n));
  }
  return true;
}

void Touch(const std::string &path) { std::ofstream(path) << "\n"; }

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/zemcmdXXXXXX";
    dir = mkdtemp(templ);
    mkdir((dir + "/lib").c_str(), 0700);
    Touch(dir + "/lib/init.q");
    mkdir((dir + "/home").c_str(), 0700);
    Touch(dir + "/home/.zemrc");
    mkdir((dir + "/nohome").c_str(), 0700);
    mkdir((dir + "/b").c_str(), 0700);
    Touch(dir + "/b/init.q");
    mkdir((dir + "/elsewhere").c_str(), 0700);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string dir;
};

TEST_F(CommandLine, OptionsTextsAndExitCodes) {
  std::string nolib = "zem: hmm, I cannot find 'lib/init.q', maybe use option '-l <libname>'?\n";
  std::string longPiece(249, 'p');
  std::vector<std::string> fourteen, fifteen;
  for (int i = 0; i < 14; i++) fourteen.push_back("f" + std::to_string(i));
  fifteen = fourteen;
  fifteen.push_back("f14");
  struct Case {
    std::vector<std::string> args;
    const char *cwd;   // below the test directory
    const char *home;  // below the test directory, or null for no HOME
    int code;
    std::string err;
    std::vector<std::string> out;  // lines that must be printed
  };
  std::vector<Case> cases = {
      {{}, "", "nohome", 0, "",
       {"SyLibname=lib/", "SyHelpname=", "SyBanner=1", "SyQuiet=0", "SyNrCols=80", "SyNrRows=24",
        "SyKorvel=0", "SyMemory=4194304", "syWindow=0", "syLineEdit=1", "syCTRD=1", "errin=-1",
        "SyInitfiles[0]=lib/init.q", "SyFlags=linux gcc ansi"}},
      {{"-gq"}, "", "nohome", 1, "zem: sorry, options must not be grouped '-gq'.\n" + Usage, {}},
      {{"-"}, "", "nohome", 1, "zem: sorry, options must not be grouped '-'.\n" + Usage, {}},
      {{"-q", "-k"}, "", "nohome", 1, "zem: '-k' option is unknown.\n" + Usage, {}},
      {{"-x"}, "", "nohome", 1, "zem: option '-x' must have an argument.\n" + Usage, {}},
      {{"-b", "-m"}, "", "nohome", 1, "zem: option '-m' must have an argument.\n" + Usage, {}},
      // A value is taken whatever it looks like.
      {{"-h", "-q"}, "", "nohome", 0, "", {"SyHelpname=-q/", "SyQuiet=0"}},
      {{"-m", "8m"}, "", "nohome", 0, "", {"SyMemory=8388608"}},
      {{"-m", "100k"}, "", "nohome", 0, "", {"SyMemory=102400"}},
      {{"-m", "5"}, "", "nohome", 0, "", {"SyMemory=5"}},
      {{"-m", "64G"}, "", "nohome", 0, "", {"SyMemory=64"}},
      {{"-m", "99999999999999999999m"}, "", "nohome", 0, "", {"SyMemory=4611686018427387904"}},
      {{"-a", "10m", "-g", "-b", "-q"}, "", "nohome", 0, "", {"SyKorvel=1", "SyBanner=0", "SyQuiet=1"}},
      {{"-g", "-g", "-b", "-b"}, "", "nohome", 0, "", {"SyKorvel=0", "SyBanner=1"}},
      {{"-x", "10", "-y", "3"}, "", "nohome", 0, "", {"SyNrCols=20", "SyNrRows=10"}},
      {{"-x", "1000", "-y", "500"}, "", "nohome", 0, "", {"SyNrCols=256", "SyNrRows=500"}},
      // the rows stay an integer of the language
      {{"-y", "268435455"}, "", "nohome", 0, "", {"SyNrRows=268435455"}},
      {{"-y", "99999999999"}, "", "nohome", 0, "", {"SyNrRows=268435455"}},
      {{"-x", "100"}, "", "nohome", 0, "", {"SyNrCols=100"}},
      {{"-l", "/usr/lib/zem", "-q"}, "", "nohome", 0, "", {"SyLibname=/usr/lib/zem/"}},
      {{"-l", "/usr/lib/zem"}, "", "nohome", 0,
       "zem: hmm, I cannot find '/usr/lib/zem/init.q', maybe use option '-l <libname>'?\n", {}},
      // The pieces of a path end in '/' by themselves: a;b looks for ainit.q, then b/init.q.
      {{"-l", "a;b"}, "", "nohome", 0, "", {"SyLibname=a;b/", "SyInitfiles[0]=b/init.q"}},
      {{"-l", "x/;"}, "elsewhere", "nohome", 0,
       "zem: hmm, I cannot find 'x/;init.q', maybe use option '-l <libname>'?\n", {"SyLibname=x/;"}},
      {{"-h", "/doc"}, "", "nohome", 0, "", {"SyHelpname=/doc/"}},
      {{"-h", "/doc/"}, "", "nohome", 0, "", {"SyHelpname=/doc/"}},
      {{"-l", std::string(248, 'p')}, "", "nohome", 0,
       "zem: hmm, I cannot find '" + std::string(248, 'p') + "/init.q', maybe use option '-l <libname>'?\n", {}},
      {{"-l", longPiece}, "", "nohome", 1, "zem: <libname> is too long\n" + Usage, {}},
      {{"-l", "lib/;" + longPiece}, "", "nohome", 0, "", {"SyInitfiles[0]=lib/init.q"}},
      {{"-q"}, "elsewhere", "nohome", 0, "", {"SyQuiet=1", "SyFlags=linux gcc ansi"}},
      {{}, "elsewhere", "nohome", 0, nolib, {}},
      // Without the library file the user's file takes entry 0.
      {{"-q"}, "elsewhere", "home", 0, "", {"SyInitfiles[0]=HOME/.zemrc"}},
      {{"one", "two"}, "", "home", 0, "",
       {"SyInitfiles[0]=lib/init.q", "SyInitfiles[1]=HOME/.zemrc", "SyInitfiles[2]=one",
        "SyInitfiles[3]=two"}},
      {{"-r", "one"}, "", "home", 0, "", {"SyInitfiles[0]=lib/init.q", "SyInitfiles[1]=one"}},
      {{"one"}, "", nullptr, 0, "", {"SyInitfiles[0]=lib/init.q", "SyInitfiles[1]=one"}},
      {fourteen, "", "home", 0, "", {"SyInitfiles[15]=f13"}},
      {fifteen, "", "home", 1, "zem: sorry, cannot handle so many init files.\n" + Usage, {}},
      // Options end at the first other argument; a last argument is still an option.
      {{"one", "-q"}, "", "nohome", 0, "", {"SyQuiet=0", "SyInitfiles[2]=-q"}},
      {{"-e"}, "", "nohome", 0, "", {"syCTRD=0"}},
      {{"-n"}, "", "nohome", 0, "", {"syLineEdit=0"}},
      {{"-f"}, "", "nohome", 0, "", {"syLineEdit=2"}},
      {{"-n", "-p"}, "", "nohome", 0, "", {"@pSyLibname=lib/", "syWindow=1", "syLineEdit=1", "errin=2"}},
      {{"-p", "-n", "-f", "-e"}, "", "nohome", 0, "", {"syLineEdit=1", "syCTRD=1"}},
  };
  for (auto &c : cases) {
    std::vector<std::string> args = {Driver("sysinit")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options opt;
    opt.cwd = dir + "/" + c.cwd;
    std::string home = c.home != nullptr ? dir + "/" + c.home : "";
    opt.home = c.home != nullptr ? home.c_str() : nullptr;
    Result r = RunChild(args, opt);
    std::string shown;
    for (auto &a : c.args) shown += " " + a.substr(0, 20);
    EXPECT_EQ(r.code, c.code) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    for (std::string want : c.out) {
      size_t at = want.find("HOME");
      if (at != std::string::npos) want.replace(at, 4, home);
      EXPECT_NE(("\n" + r.out).find("\n" + want + "\n"), std::string::npos) << shown << ": " << want
                                                                           << "\n" << r.out;
    }
    if (c.code != 0) {
      EXPECT_EQ(r.out, "") << shown;
    }
  }
}

TEST_F(CommandLine, LongHomeIsCutToTheEntry) {
  std::string home = "/" + std::string(300, 'h');
  Options opt;
  opt.cwd = dir;
  opt.home = home.c_str();
  Result r = RunChild({Driver("sysinit")}, opt);
  EXPECT_EQ(r.code, 0);
  // The user's file cannot be opened, so its entry stays empty.
  EXPECT_EQ(r.out.find("SyInitfiles[1]"), std::string::npos);
}

// ---- the window-handler protocol ------------------------------------------

TEST(WindowProtocol, OutputEchoStatisticsAndShellCommands) {
  Result r = RunChild({Driver("sysproc"), "output", "-q", "-r", "-p"}, Options{});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "@p@na@@b@Az@J@foops@J@fe@@@@@34201+@4+@zhi@mAgIc");
}

TEST(WindowProtocol, CommandsAndTheirAnswers) {
  std::string answers;
  answers += "@a70000000x@@y@Jz";             // an answer with escapes
  answers += "@y@y@a00000000";                 // questions before the head are dropped
  answers += "@b00000000";                     // no answer head
  answers += "@a00090000";                     // 9000 bytes: only what fits is kept
  answers += std::string(9000, 'q');
  answers += "@a30000000ab@";                  // a lone '@' at the end is dropped
  answers += "@a90000000abc";                  // the input ends inside the answer
  Result r = RunChild({Driver("sysproc"), "wincmd", "-q", "-r", "-p"}, Options{}, answers);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "@p@w40000000a@@b@w60000000second@w50000000third@w60000000fourth@w50000000fifth"
            "@w50000000sixth");
  std::string want = "x@y\nz\n\nI1+S41000000Illegal Answer\n" + std::string(7999, 'q') +
                     "\nab\nI1+S41000000Illegal Answer\n";
  EXPECT_EQ(r.err, want);
}

TEST(WindowProtocol, EscapedKeysAndEditedLines) {
  // Keys: x y Ctrl-A w Ctrl-E '@' Ctrl-M; a question '@' 'y'; then a key whose
  // escape carries a byte outside '@'..'z' before its letter (Ctrl-J).
  std::string keys = "xy@Aw@E@@@y@M" "k@\001J";
  Result r = RunChild({Driver("sysproc"), "keys", "-q", "-r", "-p"}, Options{}, keys);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "LINE:wxy@\n\nLINE:k\n\nEOF\n");
  // Raw mode is announced, the question answered, each line sent back.
  auto at = [&](const std::string &s, size_t from = 0) { return r.out.find(s, from); };
  ASSERT_EQ(r.out.substr(0, 4), "@p@i");
  EXPECT_NE(at("@s"), std::string::npos);
  size_t first = at("@rwxy@@@J");
  ASSERT_NE(first, std::string::npos) << r.out;
  size_t second = at("@rk@J", first);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_NE(at("@i", first), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "@x") << r.out;
}

TEST(EditedPipe, OptionFEditsStandardInputFromAPipe) {
  Result r = RunChild({Driver("sysproc"), "keys", "-q", "-r", "-f"}, Options{}, "ab\x01X\r\x10\x05!\r");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "LINE:Xab\n\nLINE:Xab!\n\nEOF\n");
  // The echo goes to standard output.
  EXPECT_NE(r.out.find("ab\b\bXab"), std::string::npos) << r.out;
}

// ---- the interrupt signal ----------------------------------------------------

// Waits until the clock has just passed into a new second.
void AtStartOfSecond() {
  time_t now = time(nullptr);
  while (time(nullptr) == now) usleep(1000);
}

// Sends the interrupt signal and waits until the program's handler has
// taken it and returned: the signal is neither pending nor blocked, as it is
// while its handler runs.  Two signals sent before the program runs again
// would arrive as one.
bool Interrupt(pid_t pid) {
  kill(pid, SIGINT);
  const unsigned long bit = 1ul << (SIGINT - 1);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    bool taken = true, seen = false;
    for (std::string line; std::getline(in, line);)
      for (const char *field : {"SigPnd:", "ShdPnd:", "SigBlk:"})
        if (line.compare(0, strlen(field), field) == 0) {
          seen = true;
          if (std::stoul(line.substr(strlen(field)), nullptr, 16) & bit) taken = false;
        }
    if (!seen) return false;
    if (taken) return true;
    usleep(1000);
  }
  return false;
}

TEST(Interrupts, PollAnswersOnceForEachInterrupt) {
  Child c = Spawn({Driver("sysproc"), "intr", "-q", "-r"}, Options{});
  std::string err;
  ASSERT_TRUE(ReadUntil(c.err, err, "ready\n"));
  kill(c.pid, SIGINT);
  ASSERT_TRUE(ReadUntil(c.err, err, "intr "));
  Result r = Finish(c);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(err + r.err, "ready\nintr 0\n");
}

TEST(Interrupts, TwiceInOneSecondEndsTheProgram) {
  Child c = Spawn({Driver("sysproc"), "nopoll", "-q", "-r"}, Options{});
  std::string err;
  ASSERT_TRUE(ReadUntil(c.err, err, "ready\n"));
  AtStartOfSecond();
  ASSERT_TRUE(Interrupt(c.pid));
  kill(c.pid, SIGINT);
  Result r = Finish(c);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(err + r.err, "ready\nzem: you hit '<ctr>-C' twice in a second, goodbye.\n");
}

TEST(Interrupts, TwiceInDifferentSecondsIsHarmless) {
  Child c = Spawn({Driver("sysproc"), "nopoll", "-q", "-r"}, Options{});
  std::string err;
  ASSERT_TRUE(ReadUntil(c.err, err, "ready\n"));
  AtStartOfSecond();
  ASSERT_TRUE(Interrupt(c.pid));
  AtStartOfSecond();
  ASSERT_TRUE(Interrupt(c.pid));
  Result r = Finish(c);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(err + r.err, "ready\n");
}

TEST(Interrupts, IgnoredAtStartStaysIgnored) {
  Options opt;
  opt.ignoreInt = true;
  Child c = Spawn({Driver("sysproc"), "intr", "-q", "-r"}, opt);
  std::string err;
  ASSERT_TRUE(ReadUntil(c.err, err, "ready\n"));
  AtStartOfSecond();
  kill(c.pid, SIGINT);
  kill(c.pid, SIGINT);
  Result r = Finish(c);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(err + r.err, "ready\n");
}

}  // namespace
