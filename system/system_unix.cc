// The Unix part of the operating-system layer: output with the prompt kept
// for the line editor, terminal raw mode and job control, the interrupt
// signal, the workspace and the start-up with the command line.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "system/system.h"

// ---- settings and what the shared part needs ---------------------------------
const char *SyFlags = "linux gcc ansi";
char SyLibname[256] = "lib/";

const int syBufferSize = int(sizeof syBuf[0].buffer);

FILE *syOpenFile(const char *name, const char *mode) { return fopen(name, mode); }

// Between two reads of the editor the terminal is in its normal modes: a
// shell command finds it as it is.
void syExecStart() {}
void syExecDone() {}

// ---- output ----------------------------------------------------------------
void SyFputs(const char *text, int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return;
  if (fid == 1 || fid == 3) syKeepPrompt(text);
  if (syWindow && fid <= 3)
    syWinPut(fid, fid == 1 ? "@n" : "@f", text);
  else
    syWrite(fid, fileno(syBuf[fid].file), text, strlen(text));
}

// ---- terminal --------------------------------------------------------------
namespace {

struct termios syOldTty, syNewTty;
volatile sig_atomic_t syRawFid = 0;
volatile sig_atomic_t syRawOn = 0;  // the modes in syOldTty must be restored
bool syTstpIgnored = false;         // started with the stop signal ignored

void syOnStop(int);
void syOnContinue(int);

void sySetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Switches stream fid's terminal to raw mode; uses only calls that are safe
// in a signal handler.
int syRawStart(int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return 0;
  int fd = fileno(syBuf[fid].file);
  struct termios old;
  if (tcgetattr(fd, &old) != 0) return 0;
  syOldTty = old;
  syNewTty = old;
  syNewTty.c_lflag &= ~tcflag_t(ICANON | ECHO);
  syNewTty.c_iflag &= ~tcflag_t(IXON);  // Ctrl-S and Ctrl-Q reach the editor
  syNewTty.c_cc[VINTR] = _POSIX_VDISABLE;
  syNewTty.c_cc[VQUIT] = _POSIX_VDISABLE;
  syNewTty.c_cc[VMIN] = 1;
  syNewTty.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &syNewTty) != 0) return 0;
  syRawFid = fid;
  syRawOn = 1;
  if (!syTstpIgnored) sySetHandler(SIGTSTP, syOnStop);
  return 1;
}

void syRawStop(int fid) {
  if (!syRawOn) return;
  if (!syTstpIgnored) sySetHandler(SIGTSTP, SIG_DFL);
  if (fid >= 0 && fid <= 15 && syBuf[fid].file != nullptr &&
      tcsetattr(fileno(syBuf[fid].file), TCSANOW, &syOldTty) != 0) {
    const char *msg = "zem: 'ioctl' could not turn off raw mode!\n";
    ssize_t r = write(2, msg, strlen(msg));
    (void)r;
  }
  syRawOn = 0;
}

// Stop signal while the editor holds the terminal: restore it, then stop.
void syOnStop(int) {
  int saved = errno;
  syRawStop(syRawFid);
  sySetHandler(SIGCONT, syOnContinue);
  kill(getpid(), SIGTSTP);
  errno = saved;
}

// Continued: raw mode on again.
void syOnContinue(int) {
  int saved = errno;
  syRawStart(syRawFid);
  sySetHandler(SIGCONT, SIG_DFL);
  kill(getpid(), SIGCONT);
  errno = saved;
}

// One byte of descriptor fd that is not NUL, or syKeyEOF when the input has
// ended or failed.
int syReadByte(int fd) {
  for (;;) {
    unsigned char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c != 0) return c;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return syKeyEOF;
    }
  }
}

}  // namespace

int syStartraw(int fid) {
  if (syWindow) {
    if (fid == 0) syWinPut(0, "@i", "");
    else if (fid == 2) syWinPut(2, "@e", "");
    else return 0;
    return 1;
  }
  return syRawStart(fid);
}

void syStopraw(int fid) {
  if (syWindow) return;
  syRawStop(fid);
}

int syGetch(int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return syKeyEOF;
  int fd = fileno(syBuf[fid].file);
  for (;;) {
    int ch = syReadByte(fd);
    if (!syWindow || ch != '@') return ch;
    do {
      ch = syReadByte(fd);
      if (ch == syKeyEOF) return ch;
    } while (ch < '@' || ch > 'z');
    if (ch == 'y') {
      syWinPut(1, "@s", "");
      continue;
    }
    if (ch >= 'A' && ch <= 'Z') return ch - 64;
    return ch;
  }
}

void syEchoch(int ch, int fid) {
  char buf[2] = {char(ch), char(ch)};
  syWrite(fid, syEchoFd(fid), buf, (syWindow && ch == '@') ? 2 : 1);
}

void syEchoBytes(const char *text, size_t len, int fid) { syWrite(fid, syEchoFd(fid), text, len); }

void syEchos(const char *text, int fid) {
  if (syWindow && fid >= 0 && fid <= 3)
    syWinPut(fid, fid == 1 ? "@n" : "@f", text);
  else
    syWrite(fid, syEchoFd(fid), text, strlen(text));
}

// ---- interrupts ------------------------------------------------------------
namespace {

std::atomic<long> syLastIntr{0};  // clock second of an interrupt not yet polled
static_assert(std::atomic<long>::is_always_lock_free);

void syOnInterrupt(int) {
  int saved = errno;
  long now = long(time(nullptr));
  long last = syLastIntr.load(std::memory_order_relaxed);
  if (last != 0 && last == now) {
    if (syRawOn && syBuf[syRawFid].file != nullptr)
      tcsetattr(fileno(syBuf[syRawFid].file), TCSANOW, &syOldTty);
    const char *msg = "zem: you hit '<ctr>-C' twice in a second, goodbye.\n";
    ssize_t r = write(2, msg, strlen(msg));
    (void)r;
    _exit(1);
  }
  syLastIntr.store(now, std::memory_order_relaxed);
  errno = saved;
}

}  // namespace

int SyIsIntr() {
  if (syLastIntr.load(std::memory_order_relaxed) == 0) return 0;
  return syLastIntr.exchange(0) != 0 ? 1 : 0;
}

// ---- workspace -------------------------------------------------------------
// The workspace is the start of the reserved range; pages of it are made
// accessible as it grows, so it never moves.
namespace {

char *syBase = nullptr;
uint64_t syUsed = 0;  // bytes handed out

}  // namespace

char *SyGetmem(int64_t size) {
  if (syBase == nullptr) {
    char *base = size >= 0 && uint64_t(size) <= syRangeSize ? syRangeBase() : nullptr;
    if (base == nullptr || !syRangeCommit(uint64_t(size))) {
      const char *msg = "zem: panic 'SyGetmem' vm_allocate failed!\n";
      fwrite(msg, 1, strlen(msg), stderr);
      exit(1);
    }
    syBase = base;
    syUsed = uint64_t(size);
    return syBase;
  }
  if (size < 0 || uint64_t(size) > syRangeSize - syUsed) return reinterpret_cast<char *>(-1);
  uint64_t need = syUsed + uint64_t(size);
  if (!syRangeCommit(need)) return reinterpret_cast<char *>(-1);
  syUsed = need;
  return syBase + need - uint64_t(size);
}

// ---- start-up --------------------------------------------------------------
namespace {

// The name of the terminal on descriptor fd ("/dev/tty" when it has none).
void syTtyName(int fd, char *name, size_t size) {
  const char *tty = ttyname(fd);
  snprintf(name, size, "%s", tty != nullptr ? tty : "/dev/tty");
}

void syCloseOnExec(FILE *file) {
  int flags = fcntl(fileno(file), F_GETFD);
  if (flags >= 0) fcntl(fileno(file), F_SETFD, flags | FD_CLOEXEC);
}

// "-p": window mode.
bool syUnixOption(char letter, const char *) {
  if (letter != 'p') return false;
  syWindow = syLineEdit = syCTRD = 1;
  // Every message of the window protocol travels on standard output.
  syBuf[0].echo = stdout;
  syWinPut(0, "@p", "");
  if (syBuf[2].file != nullptr && syBuf[2].file != stdin) fclose(syBuf[2].file);
  syBuf[2].file = stdin;
  syBuf[2].echo = stdout;
  syBuf[3].file = stdout;
  return true;
}

}  // namespace

void InitSystem(int argc, char **argv) {
  // The standard streams.
  char name0[256] = "", name1[256] = "", name2[256] = "";
  bool tty0 = isatty(0), tty1 = isatty(1), tty2 = isatty(2);
  if (tty0) syTtyName(0, name0, sizeof name0);
  if (tty1) syTtyName(1, name1, sizeof name1);
  if (tty2) syTtyName(2, name2, sizeof name2);

  syBuf[0].file = stdin;
  setvbuf(stdin, syBuf[0].buffer, _IOFBF, sizeof syBuf[0].buffer);
  syBuf[0].echo = stdout;
  if (tty0 && !(tty1 && strcmp(name0, name1) == 0)) {
    FILE *echo = fopen(name0, "w");
    if (echo != nullptr) {
      setvbuf(echo, nullptr, _IONBF, 0);
      syCloseOnExec(echo);
      syBuf[0].echo = echo;
    }
  }
  syBuf[1].file = stdout;
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (tty2) {
    if (tty0 && strcmp(name0, name2) == 0) {
      syBuf[2].file = stdin;
    } else {
      FILE *errin = fopen(name2, "r");
      if (errin != nullptr) {
        setvbuf(errin, syBuf[2].buffer, _IOFBF, sizeof syBuf[2].buffer);
        syCloseOnExec(errin);
        syBuf[2].file = errin;
      }
    }
    if (syBuf[2].file != nullptr) syBuf[2].echo = stderr;
  }
  syBuf[3].file = stderr;
  setvbuf(stderr, nullptr, _IONBF, 0);

  // The interrupt signal, unless the program was started with it ignored.
  struct sigaction ign, old;
  memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &old);
  if (old.sa_handler != SIG_IGN) sySetHandler(SIGINT, syOnInterrupt);
  sigaction(SIGTSTP, nullptr, &old);
  syTstpIgnored = old.sa_handler == SIG_IGN;

  // The options.
  SyOptions opt;
  int first = syReadOptions(argc, argv, {'/', "", syUnixOption}, opt);

  // The screen's size: the terminal's, unless the options give it.
  struct winsize ws;
  if ((!opt.colsGiven || !opt.rowsGiven) && isatty(1) && ioctl(1, TIOCGWINSZ, &ws) == 0) {
    if (!opt.colsGiven && ws.ws_col > 0) SyNrCols = syClampCols(ws.ws_col);
    if (!opt.rowsGiven && ws.ws_row > 0) SyNrRows = syClampRows(ws.ws_row);
  }

  syPreAllocate(opt.preAlloc);
  syFindStartupFiles(argc, argv, first, opt.userFile, "/.zemrc");

  syStartTime = SyTime();
}
