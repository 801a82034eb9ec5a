// The reader: turns the scanner's tokens into the expression and statement
// bags that the evaluator walks.
#pragma once

#include "kernel/korvel.h"
#include "kernel/scanner.h"

// Reads one top-level statement; 0 when there is none (an empty statement,
// the end of input, or a syntax error).
Handle ReadIt();
// After an error has unwound: the reader's state between statements.
void ResetReader();

// The left side of the assignment whose right side is being read, 0 outside.
extern Handle HdCurLHS;

// ---- the reading routines, shared by the files of the reader -------------
// Each reads its construct at the current token with the given follow set
// and returns its bag, or 0 after a syntax error (NrError above 0).
Handle RdStats(TypSymbolSet follow);
Handle RdStat(TypSymbolSet follow);
Handle RdExpr(TypSymbolSet follow);
Handle RdLog(TypSymbolSet follow);
Handle RdAnd(TypSymbolSet follow);
Handle RdRel(TypSymbolSet follow);
Handle RdAri(TypSymbolSet follow);
Handle RdTerm(TypSymbolSet follow);
Handle RdFactor(TypSymbolSet follow);
Handle RdAtom(TypSymbolSet follow);
Handle RdVar(TypSymbolSet follow);
Handle RdIf(TypSymbolSet follow);
Handle RdFor(TypSymbolSet follow);
Handle RdWhile(TypSymbolSet follow);
Handle RdRepeat(TypSymbolSet follow);
Handle RdReturn(TypSymbolSet follow);
Handle RdQuit(TypSymbolSet follow);

// Literals.
Handle RdInt();
Handle RdChar();
Handle RdString();
Handle RdList(TypSymbolSet follow);
Handle RdRec(TypSymbolSet follow);
Handle RdPerm(Handle first, TypSymbolSet follow);
Handle RdFunc(TypSymbolSet follow);

// A two-word bag of the type; 0 without allocating after a syntax error.
Handle BinBag(int type, Handle left, Handle right);

// Syntax errors and warnings of the reader.  Once the native stack ran low
// in a statement, the rest of it is only skipped: no further message is
// printed and nothing recurses deeper.
void RdError(const char *text);
void RdWarning(const char *text);
void RdMatch(uint32_t symbol, const char *text, TypSymbolSet follow);

// The scope of a function literal while it is read; a full scope stack is a
// syntax error.  Every PushScope is matched by one PopScope.
void PushScope(Handle function);
void PopScope();

// Token groups used in follow sets: a group bit covers all its members.
constexpr TypSymbolSet G_CHARS = 1u << 5;          // character and string literals
constexpr TypSymbolSet G_CLOSE = 1u << 8;          // "]" and "}"
constexpr TypSymbolSet G_COMMA = 1u << 11;         // "," and ".."
constexpr TypSymbolSet G_STATKEY = 1u << 12;       // if, for, repeat, while, return
constexpr TypSymbolSet G_ELSE = 1u << 14;          // elif, else
constexpr TypSymbolSet G_REL = 1u << 26;           // the relations and in
// Tokens that can begin a statement of a sequence (quit cannot).
constexpr TypSymbolSet G_STATBEGIN =
    S_IDENT | S_INT | G_CHARS | S_LPAREN | S_FUNCTION | G_STATKEY;

inline bool InSet(uint32_t symbol, TypSymbolSet set) { return (symbol & ~7u & set) != 0; }

// A record component name behind '.' or in a record literal.
Handle RdRecName(TypSymbolSet follow);
