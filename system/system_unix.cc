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
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include "system/system.h"

// ---- output ----------------------------------------------------------------
void SyFputs(const char *text, int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return;
  if (fid == 1 || fid == 3) {
    const char *line = strrchr(text, '\n');
    line = line != nullptr ? line + 1 : text;
    size_t n = strlen(line);
    if (n > sizeof syPrompt - 1) {
      line += n - (sizeof syPrompt - 1);
      n = sizeof syPrompt - 1;
    }
    memcpy(syPrompt, line, n);
    syPrompt[n] = '\0';
    syNrchar = int(n);
  }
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
// One range of address space is reserved at the first request; pages of it
// are made accessible as the workspace grows, so it never moves.
namespace {

constexpr uint64_t syRange = uint64_t(1) << 32;
char *syBase = nullptr;
uint64_t syCommitted = 0;  // bytes made accessible, a multiple of the page size
uint64_t syUsed = 0;       // bytes handed out

uint64_t syRoundPage(uint64_t n) {
  static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace

char *SyGetmem(int64_t size) {
  if (syBase == nullptr) {
    void *base = MAP_FAILED;
    if (size >= 0 && uint64_t(size) <= syRange)
      base = mmap(nullptr, syRange, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    uint64_t commit = base != MAP_FAILED ? syRoundPage(uint64_t(size)) : 0;
    if (base != MAP_FAILED && commit > 0 && mprotect(base, commit, PROT_READ | PROT_WRITE) != 0) {
      munmap(base, syRange);
      base = MAP_FAILED;
    }
    if (base == MAP_FAILED) {
      const char *msg = "zem: panic 'SyGetmem' vm_allocate failed!\n";
      fwrite(msg, 1, strlen(msg), stderr);
      exit(1);
    }
    syBase = static_cast<char *>(base);
    syCommitted = commit;
    syUsed = uint64_t(size);
    return syBase;
  }
  if (size < 0 || uint64_t(size) > syRange - syUsed) return reinterpret_cast<char *>(-1);
  uint64_t need = syUsed + uint64_t(size);
  if (need > syCommitted) {
    uint64_t commit = syRoundPage(need);
    if (mprotect(syBase + syCommitted, commit - syCommitted, PROT_READ | PROT_WRITE) != 0)
      return reinterpret_cast<char *>(-1);
    syCommitted = commit;
  }
  syUsed = need;
  return syBase + need - uint64_t(size);
}

// ---- start-up --------------------------------------------------------------
namespace {

void syErr(const char *text) { fwrite(text, 1, strlen(text), stderr); }

[[noreturn]] void syUsage() {
  syErr("usage: zem [-l <libname>] [-h <hlpname>] [-m <memory>]\n");
  syErr("           [-g] [-n] [-q] [-b] [-x <nr>]  [-y <nr>]\n");
  syErr("           <file>...\n");
  syErr("  run the Zem system.\n");
  exit(1);
}

// atoi that cannot overflow: the magnitude stops growing at 2^42.
int64_t syAtoi(const char *s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') s++;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (v < (int64_t(1) << 42)) v = v * 10 + (*s - '0');
  if (v > (int64_t(1) << 42)) v = int64_t(1) << 42;
  return neg ? -v : v;
}

// An amount with an optional unit 'k' or 'm' as its last character.
int64_t syAmount(const char *s) {
  int64_t v = syAtoi(s);
  size_t n = strlen(s);
  char unit = n > 0 ? s[n - 1] : '\0';
  if (unit == 'k' || unit == 'K') return v * 1024;
  if (unit == 'm' || unit == 'M') return v * 1048576;
  return v;
}

// The editor's screen images and the printer's line need 20..256 columns;
// the pager needs at least 10 rows.
int syClampCols(int64_t n) { return int(n < 20 ? 20 : n > 256 ? 256 : n); }
int syClampRows(int64_t n) { return int(n < 10 ? 10 : n > INT_MAX ? INT_MAX : n); }

// Copies at most 254 characters of value and appends '/' unless the copy
// ends in '/' (or in ';' when semicolon is set).
void sySetDir(char *dst, const char *value, bool semicolon) {
  size_t n = strnlen(value, 254);
  memcpy(dst, value, n);
  if (n == 0 || (dst[n - 1] != '/' && !(semicolon && dst[n - 1] == ';'))) dst[n++] = '/';
  dst[n] = '\0';
}

// The name of the terminal on descriptor fd ("/dev/tty" when it has none).
void syTtyName(int fd, char *name, size_t size) {
  const char *tty = ttyname(fd);
  snprintf(name, size, "%s", tty != nullptr ? tty : "/dev/tty");
}

void syCloseOnExec(FILE *file) {
  int flags = fcntl(fileno(file), F_GETFD);
  if (flags >= 0) fcntl(fileno(file), F_SETFD, flags | FD_CLOEXEC);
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
  int64_t preAlloc = 64512;
  bool userFile = true;
  bool colsGiven = false, rowsGiven = false;
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    const char *arg = argv[i];
    if (strlen(arg) != 2) {
      syErr("zem: sorry, options must not be grouped '");
      syErr(arg);
      syErr("'.\n");
      syUsage();
    }
    char letter = arg[1];
    const char *value = nullptr;
    if (strchr("ahlmxy", letter) != nullptr) {
      if (i + 1 >= argc) {
        char msg[64];
        snprintf(msg, sizeof msg, "zem: option '-%c' must have an argument.\n", letter);
        syErr(msg);
        syUsage();
      }
      value = argv[++i];
    }
    switch (letter) {
      case 'a': preAlloc = syAmount(value); break;
      case 'b': SyBanner = !SyBanner; break;
      case 'e': if (!syWindow) syCTRD = !syCTRD; break;
      case 'f': if (!syWindow) syLineEdit = 2; break;
      case 'g': SyKorvel = !SyKorvel; break;
      case 'h': sySetDir(SyHelpname, value, false); break;
      case 'l': sySetDir(SyLibname, value, true); break;
      case 'm': SyMemory = syAmount(value); break;
      case 'n': if (!syWindow) syLineEdit = 0; break;
      case 'p':
        syWindow = syLineEdit = syCTRD = 1;
        // Every message of the window protocol travels on standard output.
        syBuf[0].echo = stdout;
        syWinPut(0, "@p", "");
        if (syBuf[2].file != nullptr && syBuf[2].file != stdin) fclose(syBuf[2].file);
        syBuf[2].file = stdin;
        syBuf[2].echo = stdout;
        syBuf[3].file = stdout;
        break;
      case 'q': SyQuiet = !SyQuiet; break;
      case 'r': userFile = !userFile; break;
      case 'x':
        SyNrCols = syClampCols(syAtoi(value));
        colsGiven = true;
        break;
      case 'y':
        SyNrRows = syClampRows(syAtoi(value));
        rowsGiven = true;
        break;
      default:
        syErr("zem: '");
        syErr(arg);
        syErr("' option is unknown.\n");
        syUsage();
    }
    i++;
  }

  // The screen's size: the terminal's, unless the options give it.
  struct winsize ws;
  if ((!colsGiven || !rowsGiven) && isatty(1) && ioctl(1, TIOCGWINSZ, &ws) == 0) {
    if (!colsGiven && ws.ws_col > 0) SyNrCols = syClampCols(ws.ws_col);
    if (!rowsGiven && ws.ws_row > 0) SyNrRows = syClampRows(ws.ws_row);
  }

  // "-a": claim memory from the standard allocator before the workspace.
  if (preAlloc > 0 && preAlloc <= (int64_t(1) << 40)) free(malloc(size_t(preAlloc)));

  // The library's start-up file, searched along the ';'-separated path.
  int next = 0;
  const char *piece = SyLibname;
  const char *end = SyLibname + strlen(SyLibname);
  bool found = false;
  for (;;) {
    const char *stop = piece;
    while (*stop != '\0' && *stop != ';') stop++;
    size_t len = size_t(stop - piece);
    SyInitfiles[0][0] = '\0';
    if (len + 7 > 256) {
      syErr("zem: <libname> is too long\n");
      syUsage();
    }
    memcpy(SyInitfiles[0], piece, len);
    strcpy(SyInitfiles[0] + len, "init.q");
    int fid = SyFopen(SyInitfiles[0], "r");
    if (fid >= 0) {
      SyFclose(fid);
      found = true;
      break;
    }
    piece = stop + 1;
    if (piece > end) break;
  }
  if (found) {
    next = 1;
  } else {
    SyInitfiles[0][0] = '\0';
    if (!SyQuiet) {
      syErr("zem: hmm, I cannot find '");
      syErr(SyLibname);
      syErr("init.q', maybe use option '-l <libname>'?\n");
    }
  }

  // The user's own start-up file.
  const char *home = getenv("HOME");
  if (userFile && home != nullptr) {
    char *entry = SyInitfiles[next];
    size_t len = strnlen(home, 255);
    memcpy(entry, home, len);
    entry[len] = '\0';
    strncat(entry, "/.zemrc", 255 - len);
    int fid = SyFopen(SyInitfiles[next], "r");
    if (fid >= 0) {
      SyFclose(fid);
      next++;
    } else {
      SyInitfiles[next][0] = '\0';
    }
  }

  // The files named on the command line.
  for (; i < argc; i++) {
    if (next > 15) {
      syErr("zem: sorry, cannot handle so many init files.\n");
      syUsage();
    }
    snprintf(SyInitfiles[next], sizeof SyInitfiles[next], "%s", argv[i]);
    next++;
  }

  syStartTime = SyTime();
}
