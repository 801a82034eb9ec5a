// The output stack, its line buffers with line breaking, the test-mode
// comparison of output lines, and the formatted printer Pr.

#include <cstring>

#include "kernel/scanner.h"
#include "system/system.h"

int scTestOutputLevel = -1;

namespace {

constexpr int MaxOutputs = 16;
// Lines never grow beyond the width (at most 256) plus a continuation mark;
// the buffer leaves room to spare and every append is bounded.
constexpr int OutLineSize = 512;
constexpr int64_t NoBreak = 666;
constexpr int MaxWidth = 256;
constexpr int MinWidth = 20;

struct OutputRecord {
  int fid;
  char line[OutLineSize];
  int pos;       // characters in line
  int64_t ind;   // indentation depth
  int bpos;      // break position, 0 when none is marked
  int64_t bind;  // indentation depth at the break position
};

OutputRecord OutputFiles[MaxOutputs];
int NrOutputs = 0;
OutputRecord *Output = nullptr;

int Width() {
  int w = SyNrCols;
  if (w > MaxWidth) w = MaxWidth;
  if (w < MinWidth) w = MinWidth;
  return w;
}

inline void Append(OutputRecord *o, char ch) {
  if (o->pos < OutLineSize - 1) o->line[o->pos++] = ch;
}

// Blanks that start a continuation line: one per level, at most half the width.
void Indent(OutputRecord *o, int64_t depth) {
  int64_t cap = Width() / 2;
  if (depth > cap) depth = cap;
  for (int64_t i = 0; i < depth; i++) Append(o, ' ');
}

inline void ClearBreak(OutputRecord *o) {
  o->bpos = 0;
  o->bind = NoBreak;
}

int PushOutput(const char *name, const char *mode) {
  if (NrOutputs >= MaxOutputs) return 0;
  // In test mode error messages go to the current output, where the test
  // comparison sees them.
  if (TestInput != -1 && std::strcmp(name, "*errout*") == 0) return 1;
  int fid = SyFopen(name, mode);
  if (fid < 0) return 0;
  OutputRecord *o = &OutputFiles[NrOutputs];
  NrOutputs++;
  o->fid = fid;
  o->line[0] = '\0';
  o->pos = 0;
  o->ind = 0;
  ClearBreak(o);
  Output = o;
  return 1;
}

int PopOutput() {
  if (NrOutputs <= 1) return 0;
  if (TestInput != -1 && NrOutputs - 1 == scTestOutputLevel) return 0;
  Pr("%c", 3);
  SyFclose(Output->fid);
  NrOutputs--;
  Output = &OutputFiles[NrOutputs - 1];
  return 1;
}

}  // namespace

int OpenOutput(const char *name) { return PushOutput(name, "w"); }
int CloseOutput() { return PopOutput(); }
int OpenAppend(const char *name) { return PushOutput(name, "a"); }
int CloseAppend() { return PopOutput(); }

int CurrentOutputLevel() { return NrOutputs - 1; }
int CurrentOutputStream() { return Output ? Output->fid : -1; }

void InitOutputs() {
  NrOutputs = 0;
  Output = nullptr;
  PushOutput("*stdout*", "w");
  if (NrOutputs == 0) {  // no stream table yet: the standard output all the same
    OutputRecord *o = &OutputFiles[0];
    o->fid = 1;
    o->pos = 0;
    o->ind = 0;
    ClearBreak(o);
    NrOutputs = 1;
    Output = o;
  }
}

void ResetOutputs() {
  for (int i = 0; i < NrOutputs; i++) {
    OutputFiles[i].ind = 0;
    ClearBreak(&OutputFiles[i]);
  }
}

namespace {
// Streams take NUL-terminated texts: a line that holds a NUL byte (a printed
// character NUL) is written in the pieces between, so nothing after it is lost.
void WriteLine(const char *line, int len, int fid) {
  for (int i = 0; i < len;) {
    int n = int(std::strlen(line + i));
    if (n > 0) SyFputs(line + i, fid);
    i += n + 1;
  }
}
}  // namespace

void PutLine() {
  OutputRecord *o = Output;
  o->line[o->pos] = '\0';
  if (o->pos == 0) return;  // nothing to hand on
  bool write = true;
  if (TestInput != -1 && NrOutputs - 1 == scTestOutputLevel) {
    if (TestLineLen == 0) {
      int n = SyFgetsLen(TestLine, sizeof TestLine, TestInput);
      TestLineLen = n < 0 ? 0 : n;
      TestLine[TestLineLen] = '\0';
    }
    if (TestLineLen >= 2 && TestLine[0] == '#' && TestLine[1] == '>' &&
        TestLineLen - 2 == o->pos && std::memcmp(TestLine + 2, o->line, size_t(o->pos)) == 0) {
      scCountTestLine();
      TestLineLen = 0;
      TestLine[0] = '\0';
      write = false;
    }
  }
  if (write) WriteLine(o->line, o->pos, o->fid);
  if (Logfile != -1 && (o->fid == 1 || o->fid == 3)) WriteLine(o->line, o->pos, Logfile);
}

void PutChr(char c) {
  OutputRecord *o = Output;
  unsigned char ch = static_cast<unsigned char>(c);
  int w = Width();

  if (ch == 1 || ch == 2) {
    // A point weighs its column plus 16 per level of indentation; the
    // lighter or equally heavy later point wins.
    if (o->pos > o->ind &&
        (o->bpos == 0 || w - o->pos + 16 * o->ind <= w - o->bpos + 16 * o->bind)) {
      o->bpos = o->pos;
      o->bind = o->ind;
    }
    o->ind += ch == 1 ? 1 : -1;
    return;
  }
  if (ch == 3) {
    PutLine();
    o->pos = 0;
    ClearBreak(o);
    return;
  }
  if (ch == '\n' || ch == '\r') {
    Append(o, char(ch));
    PutLine();
    o->pos = 0;
    Indent(o, o->ind);
    ClearBreak(o);
    return;
  }
  if (o->pos < w - 2) {
    Append(o, char(ch));
    return;
  }

  // The line is full.
  if (ch == ' ' && o->pos == o->bpos) return;
  if (o->bpos != 0) {
    Append(o, char(ch));
    char rest[OutLineSize];
    int nrest = o->pos - o->bpos;
    std::memcpy(rest, o->line + o->bpos, size_t(nrest));
    o->pos = o->bpos;
    Append(o, '\n');
    PutLine();
    o->pos = 0;
    Indent(o, o->bind);
    for (int i = 0; i < nrest; i++) Append(o, rest[i]);
  } else {
    Append(o, '\\');
    Append(o, '\n');
    PutLine();
    o->pos = 0;
    Append(o, char(ch));
  }
  ClearBreak(o);
}

// The two characters of an escape in a printed string.  A full line with no
// break point is closed by a backslash that joins the next line; falling
// between the two characters, it would be read as the escaped character.
// The line is closed before the pair instead.
void PutEscape(char a, char b) {
  OutputRecord *o = Output;
  if (o->bpos == 0 && o->pos == Width() - 3) {
    Append(o, '\\');
    Append(o, '\n');
    PutLine();
    o->pos = 0;
    ClearBreak(o);
  }
  PutChr(a);
  PutChr(b);
}

// ---- Pr ---------------------------------------------------------------------

namespace {
// A run of ordinary characters (no layout marks, no line ends) goes into
// the line whole as far as it fits, as PutChr would append it character by
// character; the character that meets a full line, and every other one, goes
// through PutChr.
inline bool IsOrdinary(char c) { return c != 1 && c != 2 && c != 3 && c != '\n' && c != '\r'; }

void PutText(const char *text) {
  while (*text) {
    OutputRecord *o = Output;
    int room = Width() - 2 - o->pos;
    int n = 0;
    while (n < room && text[n] != 0 && IsOrdinary(text[n])) n++;
    if (n == 0) {
      PutChr(*text++);
      continue;
    }
    std::memcpy(o->line + o->pos, text, size_t(n));
    o->pos += n;
    text += n;
  }
}
}  // namespace

void PrFmt(const char *format, PrArg first, PrArg second) {
  PrArg arg = first;
  for (const char *p = format; *p; p++) {
    if (*p != '%') {
      PutChr(*p);
      continue;
    }
    p++;
    char fill = ' ';
    if (*p == '0') {
      fill = '0';
      p++;
    }
    int64_t width = 0;
    while (*p >= '0' && *p <= '9') {
      if (width < 100000) width = width * 10 + (*p - '0');
      p++;
    }
    switch (*p) {
      case 'd': {
        int64_t v = int64_t(arg);
        uint64_t mag = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
        char digits[24];
        int n = 0;
        do {
          digits[n++] = char('0' + mag % 10);
          mag /= 10;
        } while (mag != 0);
        int64_t k = n + (v < 0 ? 1 : 0);
        for (int64_t i = k; i < width; i++) PutChr(fill);
        if (v < 0) PutChr('-');
        while (n > 0) PutChr(digits[--n]);
        arg = second;
        break;
      }
      case 's': {
        const char *text = reinterpret_cast<const char *>(arg);
        if (text == nullptr) text = "";
        int64_t len = int64_t(std::strlen(text));
        for (int64_t i = len; i < width; i++) PutChr(' ');
        PutText(text);
        arg = second;
        break;
      }
      case 'c':
        PutChr(char(arg));
        arg = second;
        break;
      case '>':
      case '<': {
        char ctl = *p == '>' ? 1 : 2;
        int64_t times = width > 0 ? width : 1;
        for (int64_t i = 0; i < times; i++) PutChr(ctl);
        break;
      }
      case '%': PutChr('%'); break;
      default: PutText("%format error"); return;
    }
  }
}
