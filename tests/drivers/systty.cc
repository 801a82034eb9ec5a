// Exercises the terminal side of the system layer on a pseudo-terminal that
// the test holds.  argv[1] names the exercise; the arguments after it are
// the command line given to InitSystem.  Results go to standard error.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "system/system.h"

namespace {

void Report(const std::string &text) {
  std::string line = text + "\n";
  ssize_t r = write(2, line.data(), line.size());
  (void)r;
}

// Reads lines at the prompt "zem> " and reports each one ("PIECE:" for a
// piece of a long line, which has no line end), until a line "quit" or
// three ends of input in a row.
void EditLoop(int length) {
  InitKorvel();
  InitIdents();
  for (const char *name : {"Print", "PrintTo", "Product"}) FindIdent(name);
  FindIdent(std::string(600, 'q').c_str());
  FindRecname("abc");
  char *line = static_cast<char *>(malloc(size_t(length)));
  int ends = 0;
  while (ends < 3) {
    SyFputs("zem> ", 1);
    int n = SyFgetsLen(line, length, 0);
    if (n < 0) {
      Report("EOF");
      ends++;
      continue;
    }
    ends = 0;
    std::string text(line, size_t(n));
    Report((!text.empty() && text.back() == '\n' ? "LINE:" : "PIECE:") + text);
    if (text == "quit\n") break;
  }
  free(line);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string what = argv[1];
  if (what == "jobctl") {
    // The editor runs in a process group of its own in the foreground, as
    // under a shell with job control, so that the stop key can stop it.
    signal(SIGTSTP, SIG_DFL);
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
      InitSystem(argc - 1, argv + 1);
      Report("pid " + std::to_string(getpid()));
      EditLoop(256);
      return 0;
    }
    setpgid(pid, pid);
    int status;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  InitSystem(argc - 1, argv + 1);
  if (what == "raw") {
    Report("raw " + std::to_string(syStartraw(0)));
    for (;;) {
      int key = syGetch(0);
      Report("key " + std::to_string(key));
      if (key == 'q' || key == syKeyEOF) break;
    }
    syStopraw(0);
    Report("stopped");
    char c;
    while (read(0, &c, 1) == 1 && c != '\n') {
    }
  } else if (what.compare(0, 4, "edit") == 0) {
    EditLoop(what.size() > 5 ? atoi(what.c_str() + 5) : 256);
  } else if (what == "intr") {
    Report("ready");
    time_t end = time(nullptr) + 3;
    volatile unsigned x = 0;
    while (time(nullptr) < end) {
      for (int i = 0; i < 100000; i++) x = x + 1;
      if (SyIsIntr()) Report("intr " + std::to_string(SyIsIntr()));
    }
  } else {
    return 2;
  }
  return 0;
}
