// The scanner: the input stack, line fetching (prompts, help lines, logs,
// test-mode input), the tokens and the syntax-error report.

#include "kernel/scanner.h"

#include <cstring>

#include "system/system.h"

uint32_t Symbol = 0;
char Value[1024];
int ValueLen = 0;
const char *Prompt = "zem> ";
int NrError = 0;
int NrErrLine = 0;
char *In = nullptr;

int Logfile = -1;
int InputLogfile = -1;
int TestInput = -1;
int TestOutput = -1;
char TestLine[256];
int TestLineLen = 0;

namespace {

constexpr int MaxInputs = 16;
constexpr int LineSize = 256;  // bytes a line read may fill, its NUL included
constexpr int MaxValue = 1023;
constexpr int EndOfInput = -1;

struct InputRecord {
  int fid;
  char name[65];
  char line[LineSize + 1];  // the line's bytes, always followed by a NUL
  int len;
  int saved;        // offset of In while an input above this one is read
  int number;       // current line number, from 1
  bool endedLine;   // the last line fetched ended in a line feed or return
  bool atEnd;       // the end of input has been reached
};

InputRecord InputFiles[MaxInputs];
int NrInputs = 0;
InputRecord *Input = nullptr;
char *InEnd = nullptr;      // end of the current line's bytes
int testInputLevel = -1;    // place of the test file on the input stack
int testLinesMatched = 0;   // expected lines the output consumed since the test file's last line

// ---- characters -------------------------------------------------------------

inline int Ch() { return In < InEnd ? int(static_cast<unsigned char>(*In)) : EndOfInput; }

// Passes the current character; fetches the next line once the line is used up.
inline void Adv() {
  if (In < InEnd) In++;
  if (In >= InEnd && !Input->atEnd) GetLine();
}

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsIdentChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Escapes of identifiers, integers and strings.  'c' is the flush
// character 3 only in integers and strings.
int Unescape(int c, bool withC) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'b': return '\b';
    case 'c': return withC ? 3 : c;
    default: return c;
  }
}

struct Keyword {
  const char *text;
  uint32_t symbol;
};
constexpr Keyword Keywords[] = {
    {"and", S_AND},       {"do", S_DO},         {"elif", S_ELIF},     {"else", S_ELSE},
    {"end", S_END},       {"fi", S_FI},         {"for", S_FOR},       {"function", S_FUNCTION},
    {"if", S_IF},         {"in", S_IN},         {"local", S_LOCAL},   {"mod", S_MOD},
    {"not", S_NOT},       {"od", S_OD},         {"or", S_OR},         {"quit", S_QUIT},
    {"repeat", S_REPEAT}, {"return", S_RETURN}, {"then", S_THEN},     {"until", S_UNTIL},
    {"while", S_WHILE},
};

uint32_t KeywordSymbol(const char *text, int len) {
  if (len < 2 || len > 8) return S_IDENT;
  for (const Keyword &k : Keywords) {
    int klen = int(std::strlen(k.text));
    if (klen == len && k.text[0] == text[0] && k.text[klen - 1] == text[len - 1] &&
        std::memcmp(k.text, text, size_t(len)) == 0)
      return k.symbol;
  }
  return S_IDENT;
}

// ---- token readers ----------------------------------------------------------

// An identifier or keyword.  Answers false when a '\' and a line end came
// before any character: the caller then looks for the next token.
bool GetIdent() {
  int n = 0, taken = 0;
  bool escaped = false;
  for (;;) {
    int c = Ch();
    if (IsIdentChar(c)) {
      Adv();
    } else if (c == '\\') {
      Adv();
      c = Ch();
      if (c == '\n') {
        Adv();
        if (taken == 0) return false;
        escaped = true;
        continue;
      }
      if (c == EndOfInput) break;
      escaped = true;
      c = Unescape(c, false);
      Adv();
    } else {
      break;
    }
    taken++;
    if (n < MaxValue) Value[n++] = char(c);
  }
  Value[n] = '\0';
  ValueLen = n;
  Symbol = escaped ? S_IDENT : KeywordSymbol(Value, n);
  return true;
}

// Digits, letters, '_' and escapes: an integer literal when every character
// taken is a digit, else an identifier beginning with a digit.
void GetInt() {
  int n = 0, taken = 0;
  bool digits = true;
  for (;;) {
    int c = Ch();
    if (IsIdentChar(c)) {
      Adv();
    } else if (c == '\\') {
      Adv();
      c = Ch();
      if (c == '\n') {
        Adv();
        continue;
      }
      if (c == EndOfInput) break;
      c = Unescape(c, true);
      Adv();
    } else {
      break;
    }
    taken++;
    if (!IsDigit(c)) digits = false;
    if (n < MaxValue) Value[n++] = char(c);
  }
  Value[n] = '\0';
  ValueLen = n;
  Symbol = digits ? S_INT : S_IDENT;
  if (digits && taken > MaxValue) SyntaxError("integer must have less than 1024 digits");
}

void GetStr() {
  int n = 0;
  bool tooLong = false, rawLineEnd = false;
  Adv();  // the opening quote
  for (;;) {
    int c = Ch();
    if (c == '"') {
      Adv();
      break;
    }
    if (c == EndOfInput) {
      SyntaxError("string must end with \" before end of file");
      break;
    }
    if (c == '\n') {
      // Reported once; the string goes on to its closing quote.
      if (!rawLineEnd) SyntaxError("string must not include <newline>");
      rawLineEnd = true;
      Adv();
      continue;
    }
    if (c == '\\') {
      Adv();
      c = Ch();
      if (c == '\n') {
        Adv();
        continue;
      }
      if (c == EndOfInput) continue;
      c = Unescape(c, true);
    }
    Adv();
    if (n < MaxValue) {
      Value[n++] = char(c);
    } else if (!tooLong) {
      tooLong = true;
      SyntaxError("string must have less than 1024 characters");
    }
  }
  Value[n] = '\0';
  ValueLen = n;
  Symbol = S_STRING;
}

void GetChar() {
  Adv();  // the opening quote
  int c = Ch();
  bool escaped = false;
  while (c == '\\' && !escaped) {
    Adv();
    c = Ch();
    if (c == '\n') {  // a joined line: the character follows on the next one
      Adv();
      c = Ch();
    } else if (c != EndOfInput) {
      c = Unescape(c, true);
      escaped = true;
    }
  }
  if (c == EndOfInput) {
    Value[0] = '\0';
  } else {
    Value[0] = char(c);
    Adv();
  }
  Value[1] = '\0';
  ValueLen = 1;
  Symbol = S_CHAR;
  if (Ch() == '\'')
    Adv();
  else
    SyntaxError("missing single quote in character constant");
}

void PushInputRecord(int fid, const char *name) {
  if (NrInputs > 0) Input->saved = int(In - Input->line);
  InputRecord *r = &InputFiles[NrInputs];
  NrInputs++;
  r->fid = fid;
  std::strncpy(r->name, name, 64);
  r->name[64] = '\0';
  r->line[0] = r->line[1] = '\0';
  r->len = 0;
  r->saved = 0;
  r->number = 1;
  r->endedLine = false;
  r->atEnd = false;
  Input = r;
  In = r->line;
  InEnd = r->line;
  Symbol = 0;
}

void PopInputRecord() {
  SyFclose(Input->fid);
  NrInputs--;
  Input = &InputFiles[NrInputs - 1];
  In = Input->line + Input->saved;
  InEnd = Input->line + Input->len;
  Symbol = 0;
}

}  // namespace

// ---- lines ------------------------------------------------------------------

bool InputIsTestFile() { return TestInput != -1 && NrInputs - 1 == testInputLevel; }

// Counted when the test file's next line is fetched: until then errors
// still name the line being read.
void scCountTestLine() {
  if (testInputLevel >= 0) testLinesMatched++;
}

int CurrentInputStream() { return Input ? Input->fid : -1; }

char GetLine() {
  for (;;) {
    if (Input->atEnd) return '\0';
    if (Input->fid == 0) {
      if (!SyQuiet)
        Pr("%s%c", Prompt, 3);
      else
        Pr("%c", 3);
    } else if (Input->fid == 2) {
      Pr("%s%c", Prompt, 3);
    }
    if (Input->endedLine) Input->number++;
    if (InputIsTestFile()) {
      Input->number += testLinesMatched;
      testLinesMatched = 0;
    }
    In = Input->line;
    NrErrLine = 0;
    // A piece of a long line that goes on after its first piece is no help
    // request, whatever it begins with.
    bool lineStart = Input->endedLine || Input->len == 0;

    bool test = InputIsTestFile();
    if (test && TestLineLen > 0) {
      std::memcpy(Input->line, TestLine, size_t(TestLineLen));
      Input->len = TestLineLen;
      TestLineLen = 0;
      TestLine[0] = '\0';
    } else {
      int n = SyFgetsLen(Input->line, LineSize, Input->fid);
      if (n < 0) {
        Input->atEnd = true;
        Input->len = 0;
        Input->line[0] = '\0';
        Input->endedLine = false;
        InEnd = In;
        return '\0';
      }
      if (n == 0) {  // no byte at all: not a line, read again
        Input->endedLine = false;
        continue;
      }
      Input->len = n < LineSize ? n : LineSize - 1;
    }
    char *line = Input->line;
    line[Input->len] = '\0';
    InEnd = line + Input->len;
    Input->endedLine =
        Input->len > 0 && (line[Input->len - 1] == '\n' || line[Input->len - 1] == '\r');

    if (line[0] == '?' && lineStart) {
      if (Input->len > 0 && line[Input->len - 1] == '\n') line[--Input->len] = '\0';
      // The whole line is the request: the pieces of a long one that follow
      // its first are passed over, never read as statements.
      for (bool ended = Input->endedLine; !ended;) {
        char rest[LineSize];
        int m = SyFgetsLen(rest, LineSize, Input->fid);
        if (m < 0) {
          Input->atEnd = true;
          break;
        }
        ended = m > 0 && (rest[m - 1] == '\n' || rest[m - 1] == '\r');
      }
      SyHelp(line + 1, Input->fid);
      line[0] = '\n';
      line[1] = '\0';
      Input->len = 1;
      InEnd = line + 1;
      Input->endedLine = true;
    }

    if (Input->fid == 0 || Input->fid == 2) {
      if (Logfile != -1) SyFputs(line, Logfile);
      if (InputLogfile != -1) SyFputs(line, InputLogfile);
    }

    if (test && Input->len >= 2 && line[0] == '#' && line[1] == '>') {
      // Expected output that nothing matched: show it, read on.
      if (TestOutput != -1) SyFputs(line, TestOutput);
      continue;
    }
    return line[0];
  }
}

// ---- tokens -----------------------------------------------------------------

void GetSymbol() {
  if (In >= InEnd && !Input->atEnd) GetLine();
  for (;;) {
    int c = Ch();
    // blanks and comments
    while (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '#') {
      if (c == '#') {
        while (c != '\n' && c != '\r' && c != EndOfInput) {
          Adv();
          c = Ch();
        }
        if (c == EndOfInput) break;
      }
      Adv();
      c = Ch();
    }

    if (IsLetter(c) || c == '_' || c == '\\') {
      if (GetIdent()) return;
      continue;  // '\' and a line end: look again
    }
    if (IsDigit(c)) {
      GetInt();
      return;
    }
    switch (c) {
      case '"': GetStr(); return;
      case '\'': GetChar(); return;
      case EndOfInput: Symbol = S_EOF; return;
      case '~':
        Value[0] = '~';
        Value[1] = '\0';
        ValueLen = 1;
        Symbol = S_IDENT;
        Adv();
        return;
      default: break;
    }

    Adv();
    int next = Ch();
    switch (c) {
      case '.':
        Symbol = S_DOT;
        if (next == '.') {
          Symbol = S_DOTDOT;
          Adv();
        }
        break;
      case '[': Symbol = S_LBRACK; break;
      case '{': Symbol = S_LBRACE; break;
      case ']': Symbol = S_RBRACK; break;
      case '}': Symbol = S_RBRACE; break;
      case '(': Symbol = S_LPAREN; break;
      case ')': Symbol = S_RPAREN; break;
      case ',': Symbol = S_COMMA; break;
      case ':':
        Symbol = S_ILLEGAL;
        if (next == '=') {
          Symbol = S_ASSIGN;
          Adv();
        }
        break;
      case ';': Symbol = S_SEMICOLON; break;
      case '=': Symbol = S_EQ; break;
      case '<':
        Symbol = S_LT;
        if (next == '=' || next == '>') {
          Symbol = next == '=' ? S_LE : S_NE;
          Adv();
        }
        break;
      case '>':
        Symbol = S_GT;
        if (next == '=') {
          Symbol = S_GE;
          Adv();
        }
        break;
      case '+': Symbol = S_PLUS; break;
      case '-':
        Symbol = S_MINUS;
        if (next == '>') {
          Symbol = S_MAPTO;
          Adv();
        }
        break;
      case '*': Symbol = S_MULT; break;
      case '/': Symbol = S_DIV; break;
      case '^': Symbol = S_POW; break;
      default: Symbol = S_ILLEGAL; break;
    }
    return;
  }
}

void SyntaxError(const char *text) {
  NrError++;
  NrErrLine++;
  if (NrErrLine != 1) return;
  Pr("Syntax error: %s", text);
  if (std::strcmp(Input->name, "*stdin*") != 0) Pr(" in %s line %d", Input->name, Input->number);
  Pr("\n");
  const char *line = Input->line;
  int len = Input->len;
  // Bytes that the output layer takes as controls (NUL and 1 to 3) are shown
  // as blanks, so that echoing a line never changes the output's state.
  for (int i = 0; i < len; i++) PutChr(static_cast<unsigned char>(line[i]) <= 3 ? ' ' : line[i]);
  if (len == 0 || (line[len - 1] != '\n' && line[len - 1] != '\r')) PutChr('\n');
  // One filler for each position before the last character read.
  int last = int(In - line) - 1;
  for (int i = 0; i < last && i < len; i++) PutChr(line[i] == '\t' ? '\t' : ' ');
  Pr("^\n");
}

void Match(uint32_t symbol, const char *text, TypSymbolSet follow) {
  if (Symbol == symbol) {
    GetSymbol();
    return;
  }
  char msg[256 + 9];
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  std::memcpy(msg, text, n);
  std::memcpy(msg + n, " expected", 10);
  SyntaxError(msg);
  while (((Symbol & ~7u) & follow) == 0 && Symbol != S_EOF) GetSymbol();
}

// ---- the input stack --------------------------------------------------------

int OpenInput(const char *name) {
  if (NrInputs >= MaxInputs) return 0;
  // In test mode the break loop reads from the test file itself.
  if (TestInput != -1 && std::strcmp(name, "*errin*") == 0) return 1;
  int fid = SyFopen(name, "r");
  if (fid < 0) return 0;
  PushInputRecord(fid, name);
  return 1;
}

int CloseInput() {
  if (NrInputs <= 1 || InputIsTestFile()) return 0;
  PopInputRecord();
  return 1;
}

int OpenTest(const char *name) {
  if (TestInput != -1) return 0;
  if (!OpenInput(name)) return 0;
  TestInput = Input->fid;
  testInputLevel = NrInputs - 1;
  testLinesMatched = 0;
  scTestOutputLevel = CurrentOutputLevel();
  TestOutput = CurrentOutputStream();
  TestLine[0] = '\0';
  TestLineLen = 0;
  return 1;
}

int CloseTest() {
  if (!InputIsTestFile()) return 0;
  PopInputRecord();
  TestInput = -1;
  TestOutput = -1;
  testInputLevel = -1;
  testLinesMatched = 0;
  scTestOutputLevel = -1;
  TestLine[0] = '\0';
  TestLineLen = 0;
  return 1;
}

// ---- logs -------------------------------------------------------------------

namespace {
int OpenLogStream(int &log, const char *name) {
  if (log != -1) return 0;
  int fid = SyFopen(name, "w");
  if (fid < 0) return 0;
  log = fid;
  return 1;
}
int CloseLogStream(int &log) {
  if (log == -1) return 0;
  SyFclose(log);
  log = -1;
  return 1;
}
}  // namespace

int OpenLog(const char *name) { return OpenLogStream(Logfile, name); }
int CloseLog() { return CloseLogStream(Logfile); }
int OpenInputLog(const char *name) { return OpenLogStream(InputLogfile, name); }
int CloseInputLog() { return CloseLogStream(InputLogfile); }

void InitScanner() {
  NrInputs = 0;
  Input = nullptr;
  Logfile = InputLogfile = -1;
  TestInput = TestOutput = -1;
  testInputLevel = -1;
  testLinesMatched = 0;
  scTestOutputLevel = -1;
  TestLine[0] = '\0';
  TestLineLen = 0;
  NrError = NrErrLine = 0;
  Value[0] = '\0';
  ValueLen = 0;
  int fid = SyFopen("*stdin*", "r");
  PushInputRecord(fid < 0 ? 0 : fid, "*stdin*");
  InitOutputs();
}
