// The DOS part of the operating-system layer: keys from the BIOS key calls
// with the Alt and cursor keys mapped for the line editor, all terminal
// output on standard output with a pause key, interrupts found by polling
// the keyboard every so many calls with the other keys kept as typeahead, a
// workspace grown by moving the program break, and the start-up with the
// command line.  There are no signals and no terminal modes to switch, and
// no window mode.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "system/dos/system_dos.h"
#include "system/system.h"

// ---- settings and what the shared part needs ---------------------------------
const char *SyFlags = "msdos linux gcc ansi";
char SyLibname[256] = "lib\\";

const int syBufferSize = 4096;
static_assert(sizeof(SyStream::buffer) >= 4096);

namespace {

// Whether the file of each stream is a terminal, kept for the file it was
// asked for.
FILE *syTtyFile[16];
bool syTtyAnswer[16];

bool syIsTerminal(int fid) {
  FILE *file = syBuf[fid].file;
  if (file != syTtyFile[fid]) {
    syTtyFile[fid] = file;
    syTtyAnswer[fid] = isatty(fileno(file)) != 0;
  }
  return syTtyAnswer[fid];
}

}  // namespace

// The program's names use '\' between directories; the platform's use '/'.
// A file opened may get the stdio stream of one closed before it: what was
// known about the files of the stream table is asked again.
FILE *syOpenFile(const char *name, const char *mode) {
  for (int fid = 4; fid < 16; fid++) syTtyFile[fid] = nullptr;
  char path[4096];
  size_t n = strlen(name);
  if (n >= sizeof path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  for (size_t i = 0; i <= n; i++) path[i] = name[i] == '\\' ? '/' : name[i];
  return fopen(path, mode);
}

void syExecStart() { dos::ReleaseKeyboard(); }
void syExecDone() { dos::TakeKeyboard(); }

// ---- keyboard and terminal -----------------------------------------------------
namespace {

// Keys typed during a computation, oldest first; at most 255 are kept.
char syTypeahead[256];
int syTypeaheadLen = 0;

// 1 while output is paused by Ctrl-S.
int syStopout = 0;

// The keyboard is looked at on every syIsIntrFreq-th call of SyIsIntr; the
// first call looks at once.
int syIsIntrFreq = 20;
int syIsIntrCount = 0;

// Alt with the keys of scan codes 16 to 50 (the three letter rows and the
// keys between them).
const char syAltMap[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
static_assert(sizeof syAltMap == 35 + 1);

void syPutOut(const char *text, size_t len) { syWrite(1, 1, text, len); }

// While output is paused, each key read ends the pause unless it is Ctrl-S.
void syWaitWhilePaused() {
  while (syStopout) syStopout = dos::getkey() == 19;
}

}  // namespace

int syStartraw(int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return 0;
  return syIsTerminal(fid) ? 1 : 0;
}

void syStopraw(int) {}

int syGetch(int) {
  int key;
  if (syTypeaheadLen > 0) {
    key = static_cast<unsigned char>(syTypeahead[0]);
    memmove(syTypeahead, syTypeahead + 1, size_t(syTypeaheadLen));  // with the NUL
    syTypeaheadLen--;
  } else {
    key = dos::getkey();
  }
  if (key == syKeyEOF) return key;
  if (key >= 272 && key <= 306) return 256 + syAltMap[key - 272];
  switch (key) {
    case dos::KeyHome: return 'A' & 0x1f;
    case dos::KeyUp: return 'P' & 0x1f;
    case dos::KeyLeft: return 'B' & 0x1f;
    case dos::KeyRight: return 'F' & 0x1f;
    case dos::KeyEnd: return 'E' & 0x1f;
    case dos::KeyDown: return 'N' & 0x1f;
    case dos::KeyDelete: return 'D' & 0x1f;
    default: return key & 0xff;
  }
}

void syEchoch(int ch, int) {
  char c = char(ch);
  syPutOut(&c, 1);
}

void syEchoBytes(const char *text, size_t len, int) { syPutOut(text, len); }

void syEchos(const char *text, int) {
  syWaitWhilePaused();
  syPutOut(text, strlen(text));
}

void SyFputs(const char *text, int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) return;
  if (!syIsTerminal(fid)) {
    if (fputs(text, syBuf[fid].file) == EOF) syWriteFailed(fid);
    return;
  }
  syKeepPrompt(text);
  syWaitWhilePaused();
  syWrite(fid, 1, text, strlen(text));
}

// ---- interrupts ----------------------------------------------------------------
namespace {

// Looks at the keyboard: answers 1 for an interrupt key, keeps the other keys.
int syLookAtKeyboard() {
  syIsIntrCount = syIsIntrFreq;
  if (syLineEdit == 0 || !dos::kbhit()) return 0;
  while (dos::kbhit()) {
    int key = dos::getkey();
    if (key == 3 || key == 26 || key == 256 + 46) {  // Ctrl-C, Ctrl-Z, Alt-C
      syPutOut("^C", 2);
      syTypeaheadLen = 0;
      syTypeahead[0] = '\0';
      syStopout = 0;
      return 1;
    }
    if (key == 24) {  // Ctrl-X
      syPutOut("^X", 2);
      syTypeaheadLen = 0;
      syTypeahead[0] = '\0';
      syStopout = 0;
    } else if (key == 19) {  // Ctrl-S
      syStopout = 1;
    } else if (syStopout) {
      syStopout = 0;
    } else if (syTypeaheadLen < 255) {
      char c = char(key & 0xff);
      syPutOut(&c, 1);
      syTypeahead[syTypeaheadLen++] = c;
      syTypeahead[syTypeaheadLen] = '\0';
    }
  }
  return 0;
}

}  // namespace

int SyIsIntr() {
  if (--syIsIntrCount > 0) return 0;
  return syLookAtKeyboard();
}

// ---- workspace -------------------------------------------------------------------
namespace {

char *syHighmem = nullptr;  // the end of the last piece handed out

}  // namespace

char *SyGetmem(int64_t size) {
  char *failed = reinterpret_cast<char *>(-1);
  if (syHighmem == nullptr) {
    // The workspace starts at a multiple of 4, 4 bytes on when the break is one.
    char *brk = static_cast<char *>(dos::sbrk(0));
    if (brk != failed) dos::sbrk(int64_t(4 - reinterpret_cast<uintptr_t>(brk) % 4));
  }
  char *piece = size >= 0 ? static_cast<char *>(dos::sbrk(size)) : failed;
  if (piece == failed) return failed;
  if (syHighmem != nullptr && piece != syHighmem) {
    syErr("zem: sorry, cannot extend the workspace, ");
    syErr("maybe use option '-a <memory>'?\n");
    SyExit(1);
  }
  syHighmem = piece + size;
  return piece;
}

// ---- start-up ----------------------------------------------------------------------
namespace {

// "-z": the keyboard is looked at on every this-many-th call of SyIsIntr.
bool syDosOption(char letter, const char *value) {
  if (letter != 'z') return false;
  int64_t freq = syAtoi(value);
  syIsIntrFreq = int(freq < 1 ? 1 : freq > INT_MAX ? INT_MAX : freq);
  return true;
}

}  // namespace

void InitSystem(int argc, char **argv) {
  // The standard streams: standard input with its own buffer, standard output
  // and error unbuffered, and an error input only when standard error is a
  // terminal.  The line editor reads the keyboard whatever the stream.
  syBuf[0].file = stdin;
  setvbuf(stdin, syBuf[0].buffer, _IOFBF, size_t(syBufferSize));
  syBuf[1].file = stdout;
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (isatty(2)) {
    int fd = dup(2);
    FILE *errin = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (errin == nullptr) {
      if (fd >= 0) close(fd);
      errin = fopen("/dev/tty", "r");
    }
    if (errin != nullptr) {
      setvbuf(errin, syBuf[2].buffer, _IOFBF, size_t(syBufferSize));
      int flags = fcntl(fileno(errin), F_GETFD);
      if (flags >= 0) fcntl(fileno(errin), F_SETFD, flags | FD_CLOEXEC);
      syBuf[2].file = errin;
    }
  }
  syBuf[3].file = stderr;
  setvbuf(stderr, nullptr, _IONBF, 0);

  SyOptions opt;
  int first = syReadOptions(argc, argv, {'\\', "z", syDosOption}, opt);
  syPreAllocate(opt.preAlloc);
  if (syLineEdit != 0) dos::OpenKeyboard();
  syFindStartupFiles(argc, argv, first, opt.userFile, "/zem.rc");

  syStartTime = SyTime();
}
