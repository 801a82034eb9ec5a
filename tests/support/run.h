// Runs a program as a child process with the given standard input and
// collects its standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct RunResult {
  std::string out, err;
  int status = -1;  // the exit code, or 128 + the signal
};

// With detach the child runs in a session of its own, without a controlling
// terminal.
inline RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                            const std::string &input, const std::vector<std::string> &env = {},
                            bool detach = false) {
  RunResult r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    if (detach) setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  bool outOpen = true, errOpen = true;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  while (outOpen || errOpen) {
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    int np = in[1] >= 0 ? 3 : 2;
    // Four minutes without output count as a hang; a loaded machine can
    // keep a long silent computation (a deep copy) quiet for over a minute.
    if (poll(p, np, 240000) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    for (int k = 0; k < 2; k++) {
      if (!(p[k].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(p[k].fd, buf, sizeof buf);
      if (n <= 0) {
        (k == 0 ? outOpen : errOpen) = false;
        close(p[k].fd);
        (k == 0 ? out[0] : err[0]) = -1;
      } else {
        (k == 0 ? r.out : r.err).append(buf, size_t(n));
      }
    }
    if (np == 3 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += size_t(n);
      if (n < 0 || written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  if (err[0] >= 0) close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}
