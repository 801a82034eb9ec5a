// The operating-system layer: the only part of Zem that touches files, the
// terminal, memory and processes.  Everything above it names an open file by
// its stream number (0 *stdin*, 1 *stdout*, 2 *errin*, 3 *errout*, 4..15 files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- settings, filled by InitSystem from the command line ------------------
extern const char *SyFlags;        // build description, bound to VERSYS
extern char SyLibname[256];        // library path, pieces separated by ';'
extern char SyHelpname[256];       // directory of the manual files
extern int SyBanner;               // the library shows its banner
extern int SyQuiet;                // no prompt on *stdin*, no missing-library warning
extern int SyNrCols;               // screen width (20..256)
extern int SyNrRows;               // screen height (at least 10)
extern int SyKorvel;               // storage manager prints its collection message
extern int64_t SyMemory;           // initial workspace size in bytes
extern char SyInitfiles[16][256];  // start-up files, empty entries skipped

// Private settings shared by the files of the system layer.
extern int syWindow;    // 1 under a window handler ("-p")
extern int syLineEdit;  // 0 plain reads, 1 editing in raw mode, 2 editing without raw mode
extern int syCTRD;      // Ctrl-D on an empty line ends the input

// ---- string functions ------------------------------------------------------
int SyStrlen(const char *str);
int SyStrcmp(const char *left, const char *right);
char *SyStrncat(char *dst, const char *src, int n);

// ---- streams ---------------------------------------------------------------
int SyFopen(const char *name, const char *mode);  // stream number or -1
void SyFclose(int fid);
// Reads one line of stream fid (with its '\n') into line; nullptr at end of input.
char *SyFgets(char *line, int length, int fid);
// The same, answering the number of bytes stored before the terminating NUL
// (a NUL byte read from a file is an ordinary byte of the line), or -1 at end
// of input.  The scanner reads its lines through this.
int SyFgetsLen(char *line, int length, int fid);
void SyFputs(const char *text, int fid);

// ---- interrupts, process, time, workspace ---------------------------------
int SyIsIntr();               // 1 once after each interrupt
[[noreturn]] void SyExit(int code);
void SyExec(const char *cmd);
int SyTime();                 // user CPU milliseconds since start-up
char *SyTmpname();            // nullptr when there is none
// Hands out size more bytes directly behind the workspace obtained so far
// (the first call gives its start), zero-filled; (char*)-1 when none can be had.
char *SyGetmem(int64_t size);

// ---- window handler --------------------------------------------------------
void SyPinfo(int nr, int64_t size);
char *SyWinCmd(const char *text, int len);

// ---- help browser ----------------------------------------------------------
void SyHelp(const char *topic, int fid);

// ---- start-up --------------------------------------------------------------
void InitSystem(int argc, char **argv);

// ---- primitives shared by the files of the system layer --------------------
int syStartraw(int fid);
void syStopraw(int fid);
int syGetch(int fid);
void syEchoch(int ch, int fid);
void syEchos(const char *text, int fid);
void syWinPut(int fid, const char *cmd, const char *text);
extern char syPrompt[256];   // text after the last line end written to *stdout*/*errout*
extern int syNrchar;         // its length
extern int64_t syStartTime;  // origin of SyTime, milliseconds

// An entry of the stream table: the stdio stream, the echo of an input
// (entries 0 and 2 only) and the full buffer given to the stream.
struct SyStream {
  FILE *file;
  FILE *echo;
  char buffer[BUFSIZ];
};
extern SyStream syBuf[16];

// Descriptors of stream fid's file and of its echo; the echo falls back to
// the file, and both to standard output.
int syFileFd(int fid);
int syEchoFd(int fid);
// Writes len bytes of text on descriptor fd for stream fid, looping on short
// writes and EINTR; the first failure on a stream prints one warning.
void syWrite(int fid, int fd, const char *text, size_t len);
// The warning of a failed write, printed once for each stream.
void syWriteFailed(int fid);
// Keeps the text after the last line end of text in syPrompt (its last 255
// characters), for the line editor.
void syKeepPrompt(const char *text);

// ---- what each layer provides to the shared part ---------------------------
// The size of the full buffer a stream gets (at most sizeof SyStream::buffer).
extern const int syBufferSize;
// Opens a file by the name the program uses (the layer turns it into the
// platform's path).
FILE *syOpenFile(const char *name, const char *mode);
// Writes len bytes of the line editor's echo, as syEchoch does one by one.
void syEchoBytes(const char *text, size_t len, int fid);
// Called around a shell command of Exec: the terminal is the command's
// while it runs.
void syExecStart();
void syExecDone();

// ---- start-up pieces shared by the layers ----------------------------------
struct SyOptions {
  int64_t preAlloc = 64512;  // "-a"
  bool userFile = true;      // "-r" toggles the user's start-up file
  bool colsGiven = false;    // "-x" was given
  bool rowsGiven = false;    // "-y" was given
};
// The letters and directory separator of a layer's command line.
struct SyLayerOptions {
  char separator;      // appended to the values of "-l" and "-h"
  const char *valued;  // the layer's own letters that take a value
  // Acts on one of the layer's own letters; false for an unknown letter.
  bool (*option)(char letter, const char *value);
};
// Reads the options of argv into the settings; answers the index of the
// first argument that is no option.  A wrong command line ends the program.
int syReadOptions(int argc, char **argv, const SyLayerOptions &layer, SyOptions &opt);
// The amounts and numbers of the options: atoi that cannot overflow, with
// the units 'k' and 'm' for amounts.
int64_t syAtoi(const char *s);
int64_t syAmount(const char *s);
int syClampCols(int64_t n);
int syClampRows(int64_t n);
// Writes text to standard error; the usage text ends the program.
void syErr(const char *text);
[[noreturn]] void syUsage();
// "-a": claims memory from the standard allocator before the workspace.
void syPreAllocate(int64_t amount);
// Fills SyInitfiles: the library's init.q, the user's file (HOME followed by
// userName) and the arguments from first on.
void syFindStartupFiles(int argc, char **argv, int first, bool userFile, const char *userName);

// ---- the reserved range of the workspace ------------------------------------
// One range of address space, reserved at the first call and never moved;
// nullptr when it cannot be had.
constexpr uint64_t syRangeSize = uint64_t(1) << 32;
char *syRangeBase();
// Makes the first n bytes of the range usable (pages read as zeros when they
// are first made usable); false when n is too large or the pages cannot be had.
bool syRangeCommit(uint64_t n);
// Reads one line of a stdio stream as SyFgetsLen does.
int syReadLine(FILE *file, char *line, int length);
// The line editor: reads one line of keyboard stream fid (0 or 2) into line.
int syEditLine(char *line, int length, int fid);

// syGetch answers this instead of a key when the input has ended or failed.
constexpr int syKeyEOF = 0x100;

// Native stack guard: true when the current native stack has less than a safe
// margin left.  Deeply recursive code (evaluator, reader, printer, copier)
// asks this and reports an error instead of overrunning the stack.
extern char *SyStackLimit;
inline bool SyStackLow() {
  char probe;
  return reinterpret_cast<uintptr_t>(&probe) < reinterpret_cast<uintptr_t>(SyStackLimit);
}
// The address offset bytes beyond p (offset may be negative), computed as a
// number: a stack limit lies outside every object, where pointer arithmetic
// has no meaning.
inline char *SyStackOffset(const void *p, intptr_t offset) {
  return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(p) + uintptr_t(offset));
}
