// The start-up of the DOS build: its command line with the texts and exit
// codes, its start-up files, its paths with '\', and its error input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace {

const std::string Usage =
    "usage: zem [-l <libname>] [-h <hlpname>] [-m <memory>]\n"
    "           [-g] [-n] [-q] [-b] [-x <nr>]  [-y <nr>]\n"
    "           <file>...\n"
    "  run the Zem system.\n";

const std::string SysInit = std::string(ZEM_DRIVER_DIR) + "/dos_sysinit";
const std::string ZemDos = ZEM_DOS_BINARY;

class DosStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/zemdosinitXXXXXX";
    dir = mkdtemp(templ);
    for (const char *d : {"/lib", "/b", "/home", "/rchome", "/nohome", "/elsewhere"})
      mkdir((dir + d).c_str(), 0700);
    Write("/lib/init.q", "Print(\"init.q read\\n\");\n");
    Write("/b/init.q", "\n");
    Write("/home/zem.rc", "Print(\"zem.rc read\\n\");\n");
    Write("/rchome/.zemrc", "Print(\"not for this build\\n\");\n");
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  void Write(const std::string &name, const std::string &text) { std::ofstream(dir + name) << text; }
  // Runs program in the directory cwd below the test directory, with HOME
  // below it too (unset when home is null), without a controlling terminal.
  RunResult Run(const std::string &program, const std::vector<std::string> &args, const char *cwd,
                const char *home, const std::string &input = "") {
    std::vector<std::string> sh = {"-c", "cd \"$0\" || exit 126; unset HOME; [ -n \"$1\" ] && export HOME=\"$1\"; shift; exec \"$@\"",
                                   dir + cwd, home != nullptr ? dir + home : "", program};
    sh.insert(sh.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", sh, input, {}, true);
  }
  std::string dir;
};

TEST_F(DosStartup, CommandLine) {
  std::vector<std::string> fourteen, fifteen;
  for (int i = 0; i < 14; i++) fourteen.push_back("f" + std::to_string(i));
  fifteen = fourteen;
  fifteen.push_back("f14");
  struct Case {
    std::vector<std::string> args;
    const char *cwd;
    const char *home;
    int code;
    std::string err;
    std::vector<std::string> out;  // lines that must be printed; DIR is the test directory
  } cases[] = {
      {{}, "", "/nohome", 0, "",
       {"SyLibname=lib\\", "SyHelpname=", "SyBanner=1", "SyQuiet=0", "SyNrCols=80", "SyNrRows=24",
        "syLineEdit=1", "syCTRD=1", "errin=-1", "SyInitfiles[0]=lib\\init.q",
        "SyFlags=msdos linux gcc ansi"}},
      // no window mode, and only lower-case letters
      {{"-p"}, "", "/nohome", 1, "zem: '-p' option is unknown.\n" + Usage, {}},
      {{"-q", "-Q"}, "", "/nohome", 1, "zem: '-Q' option is unknown.\n" + Usage, {}},
      {{"-1"}, "", "/nohome", 1, "zem: '-1' option is unknown.\n" + Usage, {}},
      {{"-z"}, "", "/nohome", 1, "zem: option '-z' must have an argument.\n" + Usage, {}},
      {{"-zq"}, "", "/nohome", 1, "zem: sorry, options must not be grouped '-zq'.\n" + Usage, {}},
      {{"-z", "5", "-a", "1m", "-g"}, "", "/nohome", 0, "", {"SyKorvel=1"}},
      {{"-m", "8m", "-x", "10"}, "", "/nohome", 0, "", {"SyMemory=8388608", "SyNrCols=20"}},
      // "-l" and "-h" append '\'
      {{"-l", "DIR\\lib"}, "/elsewhere", "/nohome", 0, "",
       {"SyLibname=DIR\\lib\\", "SyInitfiles[0]=DIR\\lib\\init.q"}},
      {{"-l", "DIR/lib/"}, "/elsewhere", "/nohome", 0, "", {"SyInitfiles[0]=DIR/lib/\\init.q"}},
      {{"-l", "a;b"}, "", "/nohome", 0, "", {"SyLibname=a;b\\", "SyInitfiles[0]=b\\init.q"}},
      {{"-l", "x\\;"}, "/elsewhere", "/nohome", 0,
       "zem: hmm, I cannot find 'x\\;init.q', maybe use option '-l <libname>'?\n", {"SyLibname=x\\;"}},
      {{"-h", "/doc"}, "", "/nohome", 0, "", {"SyHelpname=/doc\\"}},
      {{"-h", "doc\\"}, "", "/nohome", 0, "", {"SyHelpname=doc\\"}},
      {{}, "/elsewhere", "/nohome", 0,
       "zem: hmm, I cannot find 'lib\\init.q', maybe use option '-l <libname>'?\n", {}},
      // the user's file is zem.rc
      {{}, "", "/home", 0, "", {"SyInitfiles[0]=lib\\init.q", "SyInitfiles[1]=DIR/home/zem.rc"}},
      {{"-q"}, "/elsewhere", "/home", 0, "", {"SyInitfiles[0]=DIR/home/zem.rc"}},
      {{"-r", "one"}, "", "/home", 0, "", {"SyInitfiles[1]=one"}},
      {{"one"}, "", "/rchome", 0, "", {"SyInitfiles[1]=one"}},
      {fourteen, "", "/home", 0, "", {"SyInitfiles[15]=f13"}},
      {fifteen, "", "/home", 1, "zem: sorry, cannot handle so many init files.\n" + Usage, {}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args;
    for (std::string a : c.args) {
      size_t at = a.find("DIR");
      if (at != std::string::npos) a.replace(at, 3, dir);
      args.push_back(a);
    }
    RunResult r = Run(SysInit, args, c.cwd, c.home);
    std::string shown;
    for (auto &a : c.args) shown += " " + a;
    EXPECT_EQ(r.status, c.code) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    for (std::string want : c.out) {
      size_t at = want.find("DIR");
      if (at != std::string::npos) want.replace(at, 3, dir);
      EXPECT_NE(("\n" + r.out).find("\n" + want + "\n"), std::string::npos) << shown << ": " << want << "\n"
                                                                           << r.out;
    }
    if (c.code != 0) {
      EXPECT_EQ(r.out, "") << shown;
    }
    // the user's file of the other build is never read
    EXPECT_EQ(r.out.find(".zemrc"), std::string::npos) << shown;
  }
}

// The program reads its start-up files by their names with '\', and shows
// its settings in the start-up variables.
TEST_F(DosStartup, StartupFilesAndVariables) {
  RunResult r = Run(ZemDos, {"-l", dir + "\\lib", "-n"}, "/elsewhere", "/home",
                    "Print(LIBNAME, \"|\", VERSYS, \"\\n\");\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "init.q read\nzem.rc read\nzem> " + dir + "\\lib\\|msdos linux gcc ansi\nzem> ");
  r = Run(ZemDos, {"-n", "-q"}, "/elsewhere", "/nohome", "Print(LIBNAME, \"\\n\");\n");
  EXPECT_EQ(r.out, "lib\\\n");
}

// The error input exists only when standard error is a terminal; it is read
// from standard error itself, or from the terminal when standard error is
// open for writing only.
TEST_F(DosStartup, ErrorInputOnlyWithATerminal) {
  RunResult r = Run(SysInit, {"-q"}, "", "/nohome");
  EXPECT_NE(r.out.find("\nerrin=-1\n"), std::string::npos) << r.out;
  {
    Terminal t(SysInit, {"-q", "-n"});
    ASSERT_GT(t.pid, 0);
    EXPECT_TRUE(t.waitFor("\nerrin=2\n")) << t.screen;
    EXPECT_EQ(t.finish(), 0);
  }
  {
    Terminal t("/bin/sh", {"-c", "exec 2>>/dev/tty; exec \"$0\" -q -n", SysInit});
    ASSERT_GT(t.pid, 0);
    EXPECT_TRUE(t.waitFor("\nerrin=2\n")) << t.screen;
    EXPECT_EQ(t.finish(), 0);
  }
}

}  // namespace
