// The part of the operating-system layer that both layers share and that
// does not depend on the terminal: settings, string functions, the stream
// table, line reads from files, exit, shell commands, the CPU clock,
// temporary names, the reserved range of the workspace and the
// window-handler protocol.
#include "system/system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- settings (the layers define SyFlags and SyLibname) ----------------------
char SyHelpname[256] = "";
int SyBanner = 1;
int SyQuiet = 0;
int SyNrCols = 80;
int SyNrRows = 24;
int SyKorvel = 0;
int64_t SyMemory = 4194304;
char SyInitfiles[16][256];

int syWindow = 0;
int syLineEdit = 1;
int syCTRD = 1;

char syPrompt[256];
int syNrchar = 0;
int64_t syStartTime = 0;

char *SyStackLimit = nullptr;

SyStream syBuf[16];

// ---- string functions ------------------------------------------------------
int SyStrlen(const char *str) { return int(strlen(str)); }

int SyStrcmp(const char *left, const char *right) { return strcmp(left, right); }

char *SyStrncat(char *dst, const char *src, int n) {
  return n > 0 ? strncat(dst, src, size_t(n)) : dst;
}

// ---- streams ---------------------------------------------------------------
namespace {

bool syWarned[16];  // a failed write on this stream has been reported

void syPanic(const char *text) {
  fwrite(text, 1, strlen(text), stderr);
  exit(1);
}

}  // namespace

int SyFopen(const char *name, const char *mode) {
  if (SyStrcmp(name, "*stdin*") == 0) return SyStrcmp(mode, "r") == 0 ? 0 : -1;
  if (SyStrcmp(name, "*stdout*") == 0) return SyStrcmp(mode, "w") == 0 ? 1 : -1;
  if (SyStrcmp(name, "*errin*") == 0)
    return SyStrcmp(mode, "r") == 0 && syBuf[2].file != nullptr ? 2 : -1;
  if (SyStrcmp(name, "*errout*") == 0) return SyStrcmp(mode, "w") == 0 ? 3 : -1;
  int fid = 4;
  while (fid < 16 && syBuf[fid].file != nullptr) fid++;
  if (fid == 16) return -1;
  FILE *file = syOpenFile(name, mode);
  if (file == nullptr) return -1;
  // A directory opens for reading but yields no lines: it is refused as a
  // missing file is, so that nobody reads it as an empty file.
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(file);
    return -1;
  }
  // Shell commands started by Exec do not inherit the files of the program.
  int flags = fcntl(fileno(file), F_GETFD);
  if (flags >= 0) fcntl(fileno(file), F_SETFD, flags | FD_CLOEXEC);
  setvbuf(file, syBuf[fid].buffer, _IOFBF, size_t(syBufferSize));
  syBuf[fid].file = file;
  syBuf[fid].echo = nullptr;
  syWarned[fid] = false;
  return fid;
}

void SyFclose(int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr)
    syPanic("zem: panic 'SyFclose' asked to close closed file!\n");
  if (fid <= 3) return;
  if (fclose(syBuf[fid].file) == EOF) {
    const char *text = "zem: 'SyFclose' cannot close file, maybe your file system is full?\n";
    fwrite(text, 1, strlen(text), stderr);
  }
  syBuf[fid].file = nullptr;
}

int syFileFd(int fid) {
  if (fid >= 0 && fid <= 15 && syBuf[fid].file != nullptr) return fileno(syBuf[fid].file);
  return 1;
}

int syEchoFd(int fid) {
  if (fid >= 0 && fid <= 15 && syBuf[fid].echo != nullptr) return fileno(syBuf[fid].echo);
  return syFileFd(fid);
}

void syWrite(int fid, int fd, const char *text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n > 0) {
      text += n;
      len -= size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      syWriteFailed(fid);
      return;
    }
  }
}

void syWriteFailed(int fid) {
  int slot = (fid >= 0 && fid <= 15) ? fid : 1;
  if (syWarned[slot]) return;
  syWarned[slot] = true;
  const char *msg = "zem: 'SyFputs' cannot write, maybe your file system is full?\n";
  ssize_t r = write(2, msg, strlen(msg));
  (void)r;
}

void syKeepPrompt(const char *text) {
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

// ---- line reads ------------------------------------------------------------
int syReadLine(FILE *file, char *line, int length) {
  if (length < 2) {
    if (length == 1) line[0] = '\0';
    return -1;
  }
  int n = 0;
  while (n < length - 1) {
    int c = getc_unlocked(file);
    if (c == EOF) {
      if (ferror(file) && errno == EINTR) {
        clearerr(file);
        continue;
      }
      break;
    }
    line[n++] = char(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n == 0 ? -1 : n;
}

// ---- process, time, temporary names ----------------------------------------
void SyExit(int code) { exit(code); }

void SyExec(const char *cmd) {
  syWinPut(0, "@z", "");
  if (cmd != nullptr) {
    syExecStart();
    int status = system(cmd);
    (void)status;
    syExecDone();
  }
  syWinPut(0, "@mAgIc", "");
}

int SyTime() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) syPanic("zem: panic 'SyTime' cannot get time!\n");
  int64_t ms = int64_t(usage.ru_utime.tv_sec) * 1000 + usage.ru_utime.tv_usec / 1000;
  return int(ms - syStartTime);
}

namespace {

char syTmpDir[PATH_MAX];
char syTmpName[PATH_MAX + 32];
unsigned syTmpCount;

void syRemoveTmpDir() { rmdir(syTmpDir); }  // only when it was left empty

}  // namespace

// Names inside a directory of our own, made on the first call, so that no
// other user can claim a name between its choice and its use.
char *SyTmpname() {
  if (syTmpDir[0] == '\0') {
    const char *base = getenv("TMPDIR");
    if (base == nullptr || base[0] != '/' || strlen(base) > 200) base = "/tmp";
    char templ[PATH_MAX];
    snprintf(templ, sizeof templ, "%s/zemXXXXXX", base);
    if (mkdtemp(templ) == nullptr) return nullptr;
    strcpy(syTmpDir, templ);
    atexit(syRemoveTmpDir);
  }
  for (int tries = 0; tries < 1000; tries++) {
    snprintf(syTmpName, sizeof syTmpName, "%s/tmp%u", syTmpDir, ++syTmpCount);
    struct stat st;
    if (lstat(syTmpName, &st) != 0 && errno == ENOENT) return syTmpName;
  }
  return nullptr;
}

// ---- the reserved range of the workspace ------------------------------------
namespace {

char *syRange = nullptr;
uint64_t syRangeUsable = 0;  // a multiple of the page size

}  // namespace

char *syRangeBase() {
  if (syRange == nullptr) {
    void *base = mmap(nullptr, syRangeSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base != MAP_FAILED) syRange = static_cast<char *>(base);
  }
  return syRange;
}

bool syRangeCommit(uint64_t n) {
  static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  if (syRangeBase() == nullptr || n > syRangeSize) return false;
  uint64_t usable = (n + page - 1) / page * page;
  if (usable <= syRangeUsable) return true;
  if (mprotect(syRange + syRangeUsable, usable - syRangeUsable, PROT_READ | PROT_WRITE) != 0) return false;
  syRangeUsable = usable;
  return true;
}

// ---- window handler --------------------------------------------------------
void syWinPut(int fid, const char *cmd, const char *text) {
  if (!syWindow || fid < 0 || fid > 3) return;
  int fd = (fid == 0 || fid == 2) ? syEchoFd(fid) : syFileFd(fid);
  syWrite(fid, fd, cmd, strlen(cmd));
  char buf[160];
  int n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; p++) {
    if (*p == '@') {
      buf[n++] = '@';
      buf[n++] = '@';
    } else if (*p >= 1 && *p <= 26) {
      buf[n++] = '@';
      buf[n++] = char(*p + 64);
    } else {
      buf[n++] = char(*p);
    }
    if (n >= 128) {
      syWrite(fid, fd, buf, size_t(n));
      n = 0;
    }
  }
  if (n > 0) syWrite(fid, fd, buf, size_t(n));
}

void SyPinfo(int nr, int64_t size) {
  if (!syWindow) return;
  char cmd[32];
  int n = 0;
  cmd[n++] = '@';
  cmd[n++] = char('0' + nr);
  for (uint64_t v = size < 0 ? 0 : uint64_t(size); v != 0; v /= 10) cmd[n++] = char('0' + v % 10);
  cmd[n++] = '+';
  cmd[n] = '\0';
  syWinPut(1, cmd, "");
}

namespace {

char WinCmdBuffer[8000];

// Reads exactly len bytes of descriptor 0; false at end of input or an error.
bool syReadAnswer(char *buf, size_t len) {
  while (len > 0) {
    ssize_t n = read(0, buf, len);
    if (n > 0) {
      buf += n;
      len -= size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

char *SyWinCmd(const char *text, int len) {
  static char noHandler[] = "I1+S52000000No Window Handler Present";
  static char illegal[] = "I1+S41000000Illegal Answer";
  if (!syWindow) return noHandler;
  uint64_t n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; p++)
    n += (*p == '@' || (*p >= 1 && *p <= 26)) ? 2 : 1;
  char cmd[16] = "@w";
  for (int i = 0; i < 8; i++, n /= 10) cmd[2 + i] = char('0' + n % 10);
  cmd[10] = '\0';
  syWinPut(1, cmd, "");
  syWinPut(1, "", text);

  char head[10];
  if (!syReadAnswer(head, 10)) return illegal;
  while (head[0] == '@' && head[1] == 'y') {
    memmove(head, head + 2, 8);
    if (!syReadAnswer(head + 8, 2)) return illegal;
  }
  if (head[0] != '@' || head[1] != 'a') return illegal;
  uint64_t answer = 0;
  for (int i = 9; i >= 2; i--) {
    if (head[i] < '0' || head[i] > '9') return illegal;
    answer = answer * 10 + uint64_t(head[i] - '0');
  }
  // Only the first bytes that fit are kept; the rest is read and dropped so
  // that the next message starts where it should.
  size_t keep = answer < sizeof WinCmdBuffer - 1 ? size_t(answer) : sizeof WinCmdBuffer - 1;
  if (!syReadAnswer(WinCmdBuffer, keep)) return illegal;
  for (uint64_t rest = answer - keep; rest > 0;) {
    char sink[512];
    size_t chunk = rest < sizeof sink ? size_t(rest) : sizeof sink;
    if (!syReadAnswer(sink, chunk)) return illegal;
    rest -= chunk;
  }
  size_t out = 0;
  for (size_t i = 0; i < keep; i++) {
    char c = WinCmdBuffer[i];
    if (c != '@') {
      WinCmdBuffer[out++] = c;
    } else if (i + 1 < keep) {
      char d = WinCmdBuffer[++i];
      if (d == '@') WinCmdBuffer[out++] = '@';
      else if (d >= 'A' && d <= 'Z') WinCmdBuffer[out++] = char(d - 64);
    }
    // a lone '@' as the last byte is dropped
  }
  WinCmdBuffer[out] = '\0';
  return WinCmdBuffer;
}
