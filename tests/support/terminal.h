// A program run by a test on a pseudo-terminal: the test types keys and reads
// what the program writes to its terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string screen;  // everything written to the terminal, without '\r'
  size_t seen = 0;     // how much of it the test has waited for

  // Starts program with args, its standard input, output and error on the
  // terminal (which becomes its controlling terminal).
  Terminal(const std::string &program, const std::vector<std::string> &args) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char *slaveName = ptsname(master);
    if (slaveName == nullptr) return;
    std::string name = slaveName;
    pid = fork();
    if (pid == 0) {
      setsid();
      int slave = open(name.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(program.c_str()));
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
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

  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  // Reads what the program writes; false at the end of its output or after
  // the time limit.
  bool readSome(int milliseconds) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; i++)
      if (buf[i] != '\r') screen += buf[i];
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
