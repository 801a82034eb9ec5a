// A program run by a test on a pseudo-terminal: the test types keys and reads
// what the program writes to its terminal.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct Terminal {
  int master = -1;
  int input = -1;  // the write end of the program's standard input, when it is a pipe
  pid_t pid = -1;
  std::string screen;  // everything written to the terminal, without '\r'
  size_t seen = 0;     // how much of it the test has waited for

  // Starts program with args, its standard input, output and error on the
  // terminal (which becomes its controlling terminal).  A terminal of cols
  // columns and rows rows reports that size; with 0 it reports none.  With
  // pipeInput the standard input is a pipe that feed() writes to instead.
  Terminal(const std::string &program, const std::vector<std::string> &args, int cols = 0,
           int rows = 0, bool pipeInput = false) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char *slaveName = ptsname(master);
    if (slaveName == nullptr) return;
    std::string name = slaveName;
    int in[2] = {-1, -1};
    if (pipeInput && pipe(in) != 0) return;
    pid = fork();
    if (pid == 0) {
      setsid();
      int slave = open(name.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      struct winsize size = {};
      size.ws_col = static_cast<unsigned short>(cols);
      size.ws_row = static_cast<unsigned short>(rows);
      ioctl(slave, TIOCSWINSZ, &size);
      dup2(pipeInput ? in[0] : slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      if (pipeInput) {
        close(in[0]);
        close(in[1]);
      }
      close(master);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(program.c_str()));
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (pipeInput) {
      close(in[0]);
      input = in[1];
    }
  }

  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    closeInput();
  }

  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  // Calls f with the /proc directory of each thread of the program.
  template <class F>
  void forEachThread(F f) const {
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] != '.') f(dir + "/" + e->d_name);
    closedir(d);
  }
  // Waits until ready() holds, reading the output meanwhile; false when it
  // does not hold within the time limit.
  template <class F>
  bool waitUntil(F ready, int milliseconds = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      if (!readSome(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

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

  // Waits until text has appeared behind what was waited for before; false
  // when it has not appeared within the time limit, also while the program
  // goes on writing something else.
  bool waitFor(const std::string &text, int milliseconds = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      size_t at = screen.find(text, seen);
      if (at != std::string::npos) {
        seen = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(int(left.count()))) return false;
    }
  }

  // Whether one of the program's threads waits in a read, and how often its
  // threads have waited for anything so far (a thread that waits in a read
  // and is woken by a key counts one more once it waits again).  A program
  // that waits in a read has taken every key that has reached it.  Where the
  // system does not tell what a thread waits for, every thread counts as
  // reading.
  bool reading() const {
    bool found = false, told = false;
    forEachThread([&found, &told](const std::string &task) {
      std::ifstream in(task + "/syscall");
      std::string what;
      if (!(in >> what)) return;
      told = true;
      if (what != "running" && atol(what.c_str()) == SYS_read) found = true;
    });
    return found || !told;
  }
  long waits() const {
    long total = 0;
    forEachThread([&total](const std::string &task) {
      std::ifstream in(task + "/status");
      for (std::string line; std::getline(in, line);)
        if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0) total += atol(line.c_str() + 24);
    });
    return total;
  }

  // How many reads the program has made so far, of its terminal or of
  // anything else.
  long reads() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, 6, "syscr:") == 0) return atol(line.c_str() + 6);
    return -1;
  }

  // Waits until the program waits for keys, reading its output meanwhile.
  bool waitReading(int milliseconds = 30000) {
    return waitUntil([this] { return reading(); }, milliseconds);
  }

  // Waits until the program's editor holds the terminal in raw mode and
  // waits for keys.  A control key typed while the terminal is in normal
  // mode is taken by the terminal itself (Ctrl-D becomes a NUL byte), so a
  // test types one only after this.  The terminal is in normal mode between
  // two lines: a test that has typed the end of a line waits for what the
  // program writes after that line (its result, or at least the line end
  // echoed), since the editor may still be reading the old one.
  bool waitRaw(int milliseconds = 30000) {
    return waitUntil(
        [this] {
          struct termios t;
          return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0 && reading();
        },
        milliseconds);
  }

  void type(const std::string &keys) const {
    ssize_t n = write(master, keys.data(), keys.size());
    (void)n;
  }

  // Writes to the program's standard input when it is a pipe; closing it
  // ends that input.
  void feed(const std::string &text) const {
    ssize_t n = write(input, text.data(), text.size());
    (void)n;
  }
  void closeInput() {
    if (input >= 0) close(input);
    input = -1;
  }

  // Reads to the end of the output and answers the exit status; -1 when the
  // program has not ended within the time limit (it is then killed).
  int finish(int milliseconds = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    pid_t done = 0;
    while (done == 0 && std::chrono::steady_clock::now() < end) {
      if (readSome(10)) continue;
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (done == 0) return -1;  // the destructor kills it
    while (readSome(0)) {
    }
    pid = -1;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};
