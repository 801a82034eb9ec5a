// Exercises the system layer in a child process for the tests of the window
// protocol and of the interrupt signal.  argv[1] names the exercise; the
// arguments after it are the command line given to InitSystem.  Results go
// to standard error, which the protocol does not use.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "system/system.h"

namespace {

void Report(const std::string &text) {
  std::string line = text + "\n";
  ssize_t r = write(2, line.data(), line.size());
  (void)r;
}

// Spins for the given seconds of wall time; with poll set it polls for
// interrupts and reports each one with the answer of the next poll.
void Spin(int seconds, bool poll) {
  time_t end = time(nullptr) + seconds;
  volatile unsigned x = 0;
  while (time(nullptr) < end) {
    for (int i = 0; i < 100000; i++) x = x + 1;
    if (poll && SyIsIntr()) Report("intr " + std::to_string(SyIsIntr()));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string what = argv[1];
  InitSystem(argc - 1, argv + 1);
  if (what == "output") {
    SyFputs("a@b\001z\n", 1);
    SyFputs("oops\n", 3);
    syEchos("e@", 0);
    syEchoch('@', 0);
    SyPinfo(3, 1024);
    SyPinfo(4, 0);
    SyExec("printf hi");
  } else if (what == "wincmd") {
    const char *texts[] = {"a@b", "second", "third", "fourth", "fifth", "sixth"};
    for (const char *t : texts) Report(SyWinCmd(t, int(strlen(t))));
  } else if (what == "keys") {
    char line[256];
    int n;
    while ((n = SyFgetsLen(line, sizeof line, 0)) >= 0) Report("LINE:" + std::string(line, size_t(n)));
    Report("EOF");
  } else if (what == "intr") {
    Report("ready");
    Spin(3, true);
  } else if (what == "nopoll") {
    Report("ready");
    Spin(5, false);
  } else {
    return 2;
  }
  return 0;
}
