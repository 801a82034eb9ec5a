// The BIOS key calls and the program break of the DOS layer, over what this
// platform has: the controlling terminal, read byte by byte in
// non-canonical mode, and the reserved range of the workspace.
#include "system/dos/system_dos.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <ctime>
#include <unistd.h>

#include "system/system.h"

namespace {

// ---- the terminal ------------------------------------------------------------
int syKeyFd = -1;
bool syKeyEnded = false;          // the terminal has gone or failed
struct termios syKeySaved;        // its modes as found
struct termios syKeyRaw;          // its modes while it is the keyboard
volatile sig_atomic_t syKeyIsRaw = 0;  // syKeySaved must be given back

// Bytes read from the terminal and not yet taken as keys.
unsigned char syKeyBuf[256];
int syKeyHead = 0, syKeyTail = 0;

// The tick of the coarse clock in which kbhit last asked the terminal.
struct timespec syKeyAsked = {-1, 0};

// The dispositions found for the signals whose default ends the program.
constexpr int syFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGABRT,
                                  SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction syOldActions[NSIG];

void syGiveBack() {
  if (syKeyIsRaw) tcsetattr(syKeyFd, TCSANOW, &syKeySaved);
  syKeyIsRaw = 0;
}

// A fatal signal: the terminal gets its modes back, then the signal takes
// the course it would have taken.  A fault happens again on the return.
void syOnFatal(int sig) {
  int saved = errno;
  if (syKeyIsRaw) tcsetattr(syKeyFd, TCSANOW, &syKeySaved);
  syKeyIsRaw = 0;
  sigaction(sig, &syOldActions[sig], nullptr);
  if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) raise(sig);
  errno = saved;
}

void syCatchFatalSignals() {
  for (int sig : syFatalSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    syOldActions[sig] = old;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = syOnFatal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// Reads more bytes of the terminal into the buffer: with wait until at least
// one has come, otherwise only those already waiting.  Answers whether any
// came; the end of the terminal is remembered.  A NUL byte is no key and is
// dropped, so that a waiting byte is always a key.
bool syKeyFill(bool wait) {
  if (syKeyFd < 0 || syKeyEnded) return false;
  if (syKeyHead > 0) {
    memmove(syKeyBuf, syKeyBuf + syKeyHead, size_t(syKeyTail - syKeyHead));
    syKeyTail -= syKeyHead;
    syKeyHead = 0;
  }
  if (syKeyTail == int(sizeof syKeyBuf)) return false;
  if (!wait) {
    struct pollfd p = {syKeyFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
  }
  for (;;) {
    ssize_t n = read(syKeyFd, syKeyBuf + syKeyTail, sizeof syKeyBuf - size_t(syKeyTail));
    if (n > 0) {
      int from = syKeyTail;
      for (ssize_t i = 0; i < n; i++)
        if (syKeyBuf[from + i] != 0) syKeyBuf[syKeyTail++] = syKeyBuf[from + i];
      if (syKeyTail > from) return true;
      if (!wait) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    syKeyEnded = true;
    return false;
  }
}

// The byte i places after the next one, if it is already waiting; else -1.
int syKeyPeek(int i) {
  while (syKeyHead + i >= syKeyTail) {
    if (!syKeyFill(false)) return -1;
  }
  return syKeyBuf[syKeyHead + i];
}

// The PC scan code of a key of the three letter rows, 0 for any other key.
int syScanCode(int c) {
  static const char *const rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm"};
  static const int first[] = {16, 30, 43};
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  for (int r = 0; r < 3; r++) {
    const char *at = c != 0 ? strchr(rows[r], c) : nullptr;
    if (at != nullptr) return first[r] + int(at - rows[r]);
  }
  return 0;
}

int syCursorKey(int c) {
  switch (c) {
    case 'A': return dos::KeyUp;
    case 'B': return dos::KeyDown;
    case 'C': return dos::KeyRight;
    case 'D': return dos::KeyLeft;
    case 'H': return dos::KeyHome;
    case 'F': return dos::KeyEnd;
    default: return 0;
  }
}

// After ESC: a key sequence from the bytes already waiting, or ESC alone.
int syEscapeKey() {
  int b = syKeyPeek(0);
  if (b < 0) return 27;
  if (b == '[' || b == 'O') {
    int c = syKeyPeek(1);
    int key = syCursorKey(c);
    if (key != 0) {
      syKeyHead += 2;
      return key;
    }
    if (b == '[' && (c == '1' || c == '3' || c == '4') && syKeyPeek(2) == '~') {
      syKeyHead += 3;
      return c == '1' ? dos::KeyHome : c == '3' ? dos::KeyDelete : dos::KeyEnd;
    }
  }
  int scan = syScanCode(b);
  if (scan == 0) return 27;
  syKeyHead++;
  return 256 + scan;
}

// ---- the program break -------------------------------------------------------
uint64_t syBreak = 0;  // offset of the break in the reserved range

}  // namespace

namespace dos {

void OpenKeyboard() {
  if (syKeyFd >= 0) return;
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return;
  }
  syKeyFd = fd;
  syKeySaved = t;
  syKeyRaw = t;
  syKeyRaw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
  syKeyRaw.c_iflag &= ~tcflag_t(IXON);
  syKeyRaw.c_cc[VMIN] = 1;
  syKeyRaw.c_cc[VTIME] = 0;
  syCatchFatalSignals();
  atexit(syGiveBack);
  if (tcsetattr(fd, TCSANOW, &syKeyRaw) == 0) syKeyIsRaw = 1;
}

void ReleaseKeyboard() { syGiveBack(); }

void TakeKeyboard() {
  if (syKeyFd >= 0 && !syKeyIsRaw && tcsetattr(syKeyFd, TCSANOW, &syKeyRaw) == 0) syKeyIsRaw = 1;
}

// Asking the terminal is a system call, which costs as much as a few hundred
// steps of a loop that polls: it is asked at most once per tick of the coarse
// clock (a few milliseconds), whose reading costs no system call.
int kbhit() {
  if (syKeyHead < syKeyTail) return 1;
  if (syKeyFd < 0 || syKeyEnded) return 0;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if (now.tv_sec == syKeyAsked.tv_sec && now.tv_nsec == syKeyAsked.tv_nsec) return 0;
  syKeyAsked = now;
  return syKeyFill(false) ? 1 : 0;
}

int getkey() {
  if (syKeyHead == syKeyTail && !syKeyFill(true)) return syKeyEOF;
  int c = syKeyBuf[syKeyHead++];
  return c == 27 ? syEscapeKey() : c;
}

void *sbrk(int64_t increment) {
  void *failed = reinterpret_cast<void *>(-1);
  char *base = syRangeBase();
  if (base == nullptr || increment < 0 || uint64_t(increment) > syRangeSize - syBreak) return failed;
  if (!syRangeCommit(syBreak + uint64_t(increment))) return failed;
  char *old = base + syBreak;
  syBreak += uint64_t(increment);
  return old;
}

}  // namespace dos
