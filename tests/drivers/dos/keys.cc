// Exercises the keyboard of the DOS layer on a pseudo-terminal that the test
// holds as the controlling terminal.  argv[1] names the exercise; the
// arguments after it are the command line given to InitSystem.  Results go
// to standard error, one line each.
//
//   getkey   reports the code of every key getkey reads, until 'q' or the end
//   getch    the same for syGetch
//   count    three times: waits until a key is waiting, then calls SyIsIntr
//            until it answers 1 and reports the number of that call,
//            counted from the first call of the run
//   typeahead:N  waits until the terminal holds N keys, calls SyIsIntr
//            until it has taken every key the terminal holds, then reads
//            keys with syGetch until 'q' and reports how many came before it
//   nopoll   waits until the terminal holds a line, calls SyIsIntr 1000
//            times, then reads the line itself and reports it with the
//            number of calls that answered 1
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "system/dos/system_dos.h"
#include "system/system.h"

namespace {

void Report(const std::string &text) {
  std::string line = text + "\n";
  ssize_t r = write(2, line.data(), line.size());
  (void)r;
}

// The number of bytes the terminal holds for reading.
int Waiting(int tty) {
  int n = 0;
  return ioctl(tty, FIONREAD, &n) == 0 ? n : 0;
}

// Waits until ready() holds, at most thirty seconds.
template <class F>
bool WaitUntil(F ready) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string what = argv[1];
  InitSystem(argc - 1, argv + 1);
  if (what == "getkey" || what == "getch") {
    Report("ready");
    for (;;) {
      int key = what == "getkey" ? dos::getkey() : syGetch(0);
      Report("key " + std::to_string(key));
      if (key == 'q' || key == syKeyEOF) break;
    }
  } else if (what == "count") {
    long calls = 0;
    for (int round = 0; round < 3; round++) {
      Report("ready");
      if (!WaitUntil([] { return dos::kbhit() != 0; })) return 1;
      do calls++;
      while (SyIsIntr() == 0 && calls < 1000000);
      Report("interrupt at " + std::to_string(calls));
    }
  } else if (what.compare(0, 10, "typeahead:") == 0) {
    int typed = atoi(what.c_str() + 10);
    int tty = open("/dev/tty", O_RDONLY);
    if (tty < 0) return 1;
    Report("ready");
    if (!WaitUntil([tty, typed] { return Waiting(tty) >= typed; })) return 1;
    while (dos::kbhit() || Waiting(tty) > 0) SyIsIntr();
    Report("polled");
    int keys = 0;
    for (int key = syGetch(0); key != 'q' && key != syKeyEOF; key = syGetch(0)) keys++;
    Report("keys " + std::to_string(keys));
  } else if (what == "nopoll") {
    int tty = open("/dev/tty", O_RDONLY);
    if (tty < 0) return 1;
    Report("ready");
    if (!WaitUntil([tty] {
          struct pollfd p = {tty, POLLIN, 0};
          return poll(&p, 1, 0) > 0;
        }))
      return 1;
    int interrupts = 0;
    for (int i = 0; i < 1000; i++) interrupts += SyIsIntr();
    char line[256];
    ssize_t n = read(tty, line, sizeof line - 1);
    std::string text = n > 0 ? std::string(line, size_t(n)) : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Report("interrupts " + std::to_string(interrupts) + " line " + text);
  } else {
    return 2;
  }
  return 0;
}
