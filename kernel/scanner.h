// The scanner (input stack, tokens, syntax errors, logs, test mode input) and
// the output stack with the formatted printer Pr.
#pragma once

#include <cstdint>
#include <type_traits>

// ---- tokens ----------------------------------------------------------------
// A code is a group bit plus the member number in the three lowest bits, so a
// follow set is a union of group bits.
using TypSymbolSet = uint32_t;
enum : uint32_t {
  S_ILLEGAL = 0,
  S_IDENT = 1u << 3,
  S_INT = 1u << 4,
  S_CHAR = (1u << 5) + 0, S_STRING = (1u << 5) + 1,
  S_DOT = 1u << 6,
  S_LBRACK = (1u << 7) + 0, S_LBRACE = (1u << 7) + 1,
  S_RBRACK = (1u << 8) + 0, S_RBRACE = (1u << 8) + 1,
  S_LPAREN = 1u << 9,
  S_RPAREN = 1u << 10,
  S_COMMA = (1u << 11) + 0, S_DOTDOT = (1u << 11) + 1,
  S_IF = (1u << 12) + 0, S_FOR = (1u << 12) + 1, S_REPEAT = (1u << 12) + 2,
  S_WHILE = (1u << 12) + 3, S_RETURN = (1u << 12) + 4,
  S_THEN = 1u << 13,
  S_ELIF = (1u << 14) + 0, S_ELSE = (1u << 14) + 1,
  S_FI = 1u << 15,
  S_DO = 1u << 16,
  S_OD = 1u << 17,
  S_UNTIL = 1u << 18,
  S_ASSIGN = 1u << 19,
  S_SEMICOLON = 1u << 20,
  S_FUNCTION = 1u << 21,
  S_LOCAL = 1u << 22,
  S_END = 1u << 23,
  S_MAPTO = 1u << 24,
  S_NOT = (1u << 25) + 0, S_AND = (1u << 25) + 1, S_OR = (1u << 25) + 2,
  S_EQ = (1u << 26) + 0, S_LT = (1u << 26) + 1, S_GT = (1u << 26) + 2,
  S_NE = (1u << 26) + 3, S_LE = (1u << 26) + 4, S_GE = (1u << 26) + 5,
  S_IN = (1u << 26) + 6,
  S_PLUS = (1u << 27) + 0, S_MINUS = (1u << 27) + 1,
  S_MULT = (1u << 28) + 0, S_DIV = (1u << 28) + 1, S_MOD = (1u << 28) + 2,
  S_POW = (1u << 28) + 3,
  S_QUIT = 1u << 29,
  S_EOF = 1u << 30,
};

extern uint32_t Symbol;   // the current token
extern char Value[1024];  // text of an identifier, integer or string; a character in Value[0]
extern int ValueLen;      // number of characters in Value (a string may hold NUL bytes)
extern const char *Prompt;
extern int NrError;       // syntax errors since the caller last reset it
extern int NrErrLine;     // syntax errors on the current line
// Read position in the current input's line.  After ReadIt the scanner stands
// on the character behind the terminating ';' (the main loop tests for ";;").
extern char *In;

void GetSymbol();
// Skipping after a failed match never passes the end of input.
void Match(uint32_t symbol, const char *text, TypSymbolSet follow);
void SyntaxError(const char *text);
// Fetches the next line of the current input; answers its first character,
// or NUL at the end of input.  End of input is a state of the input, not a
// character: every byte of a line, NUL and 0xFF included, is a character.
char GetLine();

// ---- inputs, logs, test mode -----------------------------------------------
int OpenInput(const char *name);
int CloseInput();
int OpenTest(const char *name);
int CloseTest();
int OpenLog(const char *name);
int CloseLog();
int OpenInputLog(const char *name);
int CloseInputLog();
void InitScanner();

extern int Logfile;       // stream of the transcript log, -1 when none
extern int InputLogfile;  // stream of the input log, -1 when none
extern int TestInput;     // stream of the test file, -1 outside test mode
extern int TestOutput;    // stream of the output current when the test began, -1 when none
extern char TestLine[256];
extern int TestLineLen;   // bytes in TestLine, 0 when it holds no line

// Stream number of the current input, and whether it is the test file.
int CurrentInputStream();
bool InputIsTestFile();

// ---- outputs ---------------------------------------------------------------
int OpenOutput(const char *name);
int CloseOutput();
int OpenAppend(const char *name);
int CloseAppend();
void PutChr(char ch);
// Two characters that stay on one line (an escape in a printed string).
void PutEscape(char a, char b);
void PutLine();
// After an error has unwound: reset the indentation and break point of every
// output that stays open (its pending text is kept).
void ResetOutputs();

// Shared by the files of the scanner.
void InitOutputs();
int CurrentOutputLevel();
int CurrentOutputStream();
extern int scTestOutputLevel;  // place of the test output on the output stack, -1 outside test mode
// An expected line of the test file was matched by the output and consumed
// there: it still counts as a line of the test file.
void scCountTestLine();

// Pr(format, a, b): the formatted printer; arguments are pointer-sized
// integers (numbers, characters, or addresses of NUL-terminated texts).
using PrArg = intptr_t;
void PrFmt(const char *format, PrArg first, PrArg second);

template <class T>
inline PrArg ToPrArg(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<PrArg>(v);
  else if constexpr (std::is_null_pointer_v<T>)
    return 0;
  else
    return static_cast<PrArg>(v);
}
template <class A = PrArg, class B = PrArg>
inline void Pr(const char *format, A first = 0, B second = 0) {
  PrFmt(format, ToPrArg(first), ToPrArg(second));
}
