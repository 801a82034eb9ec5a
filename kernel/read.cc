// The reader: statements and expressions.
//
// A recursive-descent reader with one token of look-ahead.  Every routine
// gets a follow set, the tokens at which error recovery may stop.  After the
// first syntax error the reader goes on reading, so that the rest of the
// statement is consumed and further errors are found, but builds nothing
// more (every builder tests NrError), and the statement is discarded.
#include "kernel/read.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/scanner.h"
#include "numbers/integer.h"
#include "system/system.h"

Handle HdCurLHS = 0;

namespace {

// Set when the native stack ran low while this statement was read.
bool rdTooDeep = false;

// Where reading of the current statement began on the native stack.  The
// guard lets the reader descend a little below the stack's safe limit when
// it starts there already (the break loop of an error raised because the
// stack ran low), so that ordinary statements can still be typed.
uintptr_t rdStackStart = 0;
constexpr uintptr_t ReaderStackBudget = 128 * 1024;

// What the expression read last is, known also after a syntax error (when
// no bag is built): the left sides of ":=" and "->" are checked by it.  A
// parenthesised expression is what it holds, and an even number of signs or
// of 'not's cancels, as in the bags.
enum RdKind { KindOther, KindVar, KindSelection, KindRecElm, KindCall };
RdKind rdKind = KindOther;
Handle rdKindVar = 0;  // the variable, for KindVar

// Skips the rest of a construct that is nested too deeply to be read: its
// brackets and keyword pairs are counted, so that the skip ends behind the
// construct, before a closing token of an enclosing one or a token of the
// follow set.  A token that can begin a statement is passed even where the
// follow set holds it, so that a sequence of statements always moves on.
void SkipNested(TypSymbolSet follow) {
  int depth = 0;
  while (Symbol != S_EOF) {
    bool opens = Symbol == S_LPAREN || Symbol == S_LBRACK || Symbol == S_LBRACE ||
                 Symbol == S_IF || Symbol == S_FOR || Symbol == S_WHILE ||
                 Symbol == S_REPEAT || Symbol == S_FUNCTION;
    bool closes = Symbol == S_RPAREN || Symbol == S_RBRACK || Symbol == S_RBRACE ||
                  Symbol == S_FI || Symbol == S_OD || Symbol == S_UNTIL || Symbol == S_END;
    if (depth == 0) {
      if (closes || Symbol == S_ELIF || Symbol == S_ELSE) return;
      if (InSet(Symbol, follow) && !InSet(Symbol, G_STATBEGIN)) return;
    }
    if (opens)
      depth++;
    else if (closes)
      depth--;
    GetSymbol();
  }
}

// The native stack guard of the recursive entries RdStat and RdExpr: on a
// low stack report once; then, for the rest of the statement, these entries
// skip their construct instead of descending.
bool StackGuard(TypSymbolSet follow) {
  if (!rdTooDeep) {
    if (!SyStackLow()) return false;
    char probe;
    uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
    if (rdStackStart > here && rdStackStart - here < ReaderStackBudget) return false;
    SyntaxError("expression nested too deeply");
    rdTooDeep = true;
  }
  SkipNested(follow);
  return true;
}

inline Handle NewBag1(int type, Handle a) {
  Handle h = NewBag(type, 4);
  PtrBag(h)[0] = a;
  return h;
}

// A bag of the given type holding the handles of a vector, one word each.
Handle BagOfHandles(int type, const std::vector<Handle> &hds) {
  Handle h = NewBag(type, uint32_t(4 * hds.size()));
  if (!hds.empty()) std::memcpy(PtrBag(h), hds.data(), 4 * hds.size());
  return h;
}

// Statements that have an effect; any other statement of a sequence that
// ends in ';' earns a warning.
bool HasEffect(Handle stat) {
  if (IsSmallInt(stat)) return false;
  switch (BagType(stat)) {
    case TVarAss:
    case TListAss: case TListAssLevel: case TListAsss: case TListAsssLevel:
    case TRecAss:
    case TFunccall:
    case TStatseq: case TIf: case TFor: case TWhile: case TRepeat: case TReturn:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- errors, warnings and scopes -------------------------------------------

void RdError(const char *text) {
  if (rdTooDeep) return;  // the statement is lost already; say nothing more
  SyntaxError(text);
}

// A warning goes through the syntax-error path but is not counted: it
// neither discards the statement nor hides a later error on the same line.
void RdWarning(const char *text) {
  if (rdTooDeep) return;
  SyntaxError(text);
  NrError--;
  NrErrLine--;
}

void RdMatch(uint32_t symbol, const char *text, TypSymbolSet follow) {
  if (Symbol == symbol)
    GetSymbol();
  else if (rdTooDeep)
    SkipNested(follow);
  else
    Match(symbol, text, follow);
}

void PushScope(Handle function) {
  if (!PushFunction(function)) RdError("sorry, can not read more than 1023 nested functions");
}

void PopScope() { PopFunction(); }

Handle BinBag(int type, Handle left, Handle right) {
  if (NrError > 0) return 0;
  Handle h = NewBag(type, 8);
  Handle *p = PtrBag(h);
  p[0] = left;
  p[1] = right;
  return h;
}

// ---- top level ---------------------------------------------------------------

namespace {

// The reader's state of one statement: the guard's and the left side.  A
// statement may be read while another is being read (a break loop entered
// from an error that the evaluation of a permutation literal raised): it
// starts with no left side, and the outer one gets its state back.
struct ReaderFrame {
  uintptr_t start = rdStackStart;
  bool tooDeep = rdTooDeep;
  Handle curLHS = HdCurLHS;
  ReaderFrame() {
    char probe;
    rdStackStart = reinterpret_cast<uintptr_t>(&probe);
    rdTooDeep = false;
    HdCurLHS = 0;
  }
  ~ReaderFrame() {
    rdStackStart = start;
    rdTooDeep = tooDeep;
    HdCurLHS = curLHS;
  }
};

}  // namespace

Handle ReadIt() {
  // Pass the ';' that ended the previous statement only now, so that the
  // main loop could still look behind it.
  GetSymbol();
  Prompt = "> ";
  if (Symbol == S_SEMICOLON || Symbol == S_EOF) return 0;
  ReaderFrame frame;
  Handle hd = RdStat(S_SEMICOLON | S_EOF);
  // Nothing is skipped after this error: the next statement begins right
  // behind the token that stands here.
  if (Symbol != S_SEMICOLON) RdError("; expected");
  if (Symbol == S_EOF || NrError > 0) return 0;
  return hd;
}

void ResetReader() {
  HdCurLHS = 0;
  rdTooDeep = false;
  rdStackStart = 0;
  while (TopStack > 0) PopFunction();
}

// ---- statements ----------------------------------------------------------

Handle RdStats(TypSymbolSet follow) {
  // A lone ';' is an empty sequence.
  if (Symbol == S_SEMICOLON) {
    GetSymbol();
    return NrError > 0 ? 0 : NewBag(TStatseq, 0);
  }
  std::vector<Handle> stats;
  bool first = true;
  while (first || InSet(Symbol, G_STATBEGIN)) {
    first = false;
    if (stats.size() == 1024) {
      RdError("sorry, can not read more than 1024 statements");
      stats.clear();
    }
    Handle stat = RdStat(follow | S_SEMICOLON);
    stats.push_back(stat);
    if (Symbol == S_SEMICOLON && stat != 0 && !HasEffect(stat))
      RdWarning("warning, this statement has no effect");
    RdMatch(S_SEMICOLON, ";", follow);
  }
  if (NrError > 0) return 0;
  if (stats.size() == 1) return stats[0];
  return BagOfHandles(TStatseq, stats);
}

Handle RdStat(TypSymbolSet follow) {
  if (StackGuard(follow)) return 0;
  switch (Symbol) {
    case S_IF: return RdIf(follow);
    case S_FOR: return RdFor(follow);
    case S_WHILE: return RdWhile(follow);
    case S_REPEAT: return RdRepeat(follow);
    case S_RETURN: return RdReturn(follow);
    case S_QUIT: return RdQuit(follow);
    default: break;
  }
  Handle lhs = RdExpr(follow | S_ASSIGN);
  if (Symbol != S_ASSIGN) return lhs;

  int type = -1;
  if (NrError == 0) {
    switch (BagType(lhs)) {
      case TVar: case TVarAuto: type = TVarAss; break;
      case TListElm: type = TListAss; break;
      case TListElmLevel: type = TListAssLevel; break;
      case TListElms: type = TListAsss; break;
      case TListElmsLevel: type = TListAsssLevel; break;
      case TRecElm: type = TRecAss; break;
      default: break;
    }
  } else if (rdKind == KindVar || rdKind == KindSelection || rdKind == KindRecElm) {
    type = TVarAss;  // nothing is built after an error; only the check counts
  }
  if (type < 0) RdError("left hand side of assignment must be a variable");
  Handle cur = NrError == 0 ? lhs : rdKind == KindVar ? rdKindVar : 0;
  GetSymbol();
  // An assignment inside a function literal on the right side of another
  // keeps the outer left side.
  bool own = HdCurLHS == 0;
  if (own) HdCurLHS = cur;
  Handle rhs = RdExpr(follow);
  if (own) HdCurLHS = 0;
  if (NrError > 0) return 0;
  return BinBag(type, lhs, rhs);
}

Handle RdIf(TypSymbolSet follow) {
  const TypSymbolSet bodyStart =
      S_FUNCTION | S_FI | G_ELSE | G_STATKEY | S_LPAREN | S_IDENT | S_INT | G_CHARS;
  std::vector<Handle> entries;  // conditions and bodies, then the else body
  GetSymbol();
  Handle cond = RdExpr(follow | S_THEN | G_ELSE | S_FI);
  RdMatch(S_THEN, "then", follow | bodyStart);
  Handle body = RdStats(follow | S_FI | G_ELSE);
  entries.push_back(cond);
  entries.push_back(body);
  while (Symbol == S_ELIF) {
    GetSymbol();
    cond = RdExpr(follow | S_THEN | G_ELSE | S_FI);
    RdMatch(S_THEN, "then", follow | bodyStart);
    body = RdStats(follow | S_FI | G_ELSE);
    entries.push_back(cond);
    entries.push_back(body);
  }
  if (Symbol == S_ELSE) {
    GetSymbol();
    entries.push_back(RdStats(follow | S_FI));
  }
  RdMatch(S_FI, "fi", follow);
  if (NrError > 0) return 0;
  return BagOfHandles(TIf, entries);
}

Handle RdFor(TypSymbolSet follow) {
  GetSymbol();
  Handle var = 0;
  bool undefined = false;
  if (Symbol == S_IDENT) {
    var = FindIdent(Value);
    undefined = IsUndefinedGlobal != 0;
  }
  RdMatch(S_IDENT, "identifier", follow | G_REL | S_DO | S_OD);
  if (undefined) RdWarning("warning, undefined global variable");
  RdMatch(S_IN, "in", follow | S_DO | S_OD);
  Handle list = RdExpr(follow | S_DO | S_OD);
  RdMatch(S_DO, "do",
          follow | S_FUNCTION | S_OD | G_STATKEY | S_LPAREN | S_IDENT | S_INT | G_CHARS);
  Handle body = RdStats(follow | S_OD);
  RdMatch(S_OD, "od", follow);
  if (NrError > 0) return 0;
  Handle h = NewBag(TFor, 12);
  Handle *p = PtrBag(h);
  p[0] = var;
  p[1] = list;
  p[2] = body;
  return h;
}

Handle RdWhile(TypSymbolSet follow) {
  GetSymbol();
  Handle cond = RdExpr(follow | S_DO | S_OD);
  RdMatch(S_DO, "do",
          follow | S_FUNCTION | S_DO | G_STATKEY | S_LPAREN | S_IDENT | S_INT | G_CHARS);
  Handle body = RdStats(follow | S_OD);
  RdMatch(S_OD, "od", follow);
  return BinBag(TWhile, cond, body);
}

Handle RdRepeat(TypSymbolSet follow) {
  GetSymbol();
  Handle body = RdStats(follow | S_UNTIL);
  RdMatch(S_UNTIL, "until", follow | S_FUNCTION | S_LPAREN | S_IDENT | S_INT | G_CHARS);
  Handle cond = RdExpr(follow);
  return BinBag(TRepeat, cond, body);
}

Handle RdReturn(TypSymbolSet follow) {
  GetSymbol();
  Handle value = HdVoid;
  if (Symbol != S_SEMICOLON) value = RdExpr(follow);
  if (NrError > 0) return 0;
  return NewBag1(TReturn, value);
}

Handle RdQuit(TypSymbolSet follow) {
  GetSymbol();
  if (NrError > 0) return 0;
  return NewBag1(TReturn, HdReturn);
}

// ---- expressions -------------------------------------------------------------

namespace {

// x -> expression, the variable x read: a function of one argument that
// returns the expression.  Kept out of RdExpr, whose frame every nesting
// level of an expression costs.
[[gnu::noinline]] Handle RdMapTo(Handle hd, TypSymbolSet follow) {
  Handle var = 0;
  if (NrError == 0)
    var = !IsSmallInt(hd) && BagType(hd) == TVar ? hd : 0;
  else if (rdKind == KindVar)
    var = rdKindVar;
  if (var == 0) RdError("left hand side of '->' must be a variable");
  // The new argument gets the same name (an empty one after an error); the
  // name lives in a bag: copy it before anything allocates.
  char text[sizeof Value];
  std::strncpy(text, var != 0 ? VarName(var) : "", sizeof text - 1);
  text[sizeof text - 1] = '\0';
  Handle arg = NewVar(text);
  Handle fun = NewBag(TMakeFunc, 16);
  PtrBag(fun)[1] = arg;
  SetFuncCounts(fun, 1, 0);
  PushScope(fun);
  GetSymbol();
  Handle body = RdLog(follow);
  PopScope();
  rdKind = KindOther;
  if (NrError > 0) return 0;
  Handle ret = NewBag1(TReturn, body);
  PtrBag(fun)[0] = ret;
  return fun;
}

}  // namespace

Handle RdExpr(TypSymbolSet follow) {
  if (StackGuard(follow)) return 0;
  Handle hd = RdLog(follow | S_MAPTO);
  if (Symbol != S_MAPTO) return hd;

  return RdMapTo(hd, follow);
}

Handle RdLog(TypSymbolSet follow) {
  Handle hd = RdAnd(follow);
  while (Symbol == S_OR) {
    GetSymbol();
    Handle right = RdAnd(follow);
    hd = BinBag(TOr, hd, right);
    rdKind = KindOther;
  }
  return hd;
}

Handle RdAnd(TypSymbolSet follow) {
  Handle hd = RdRel(follow);
  while (Symbol == S_AND) {
    GetSymbol();
    Handle right = RdRel(follow);
    hd = BinBag(TAnd, hd, right);
    rdKind = KindOther;
  }
  return hd;
}

// Relations do not chain, and 'not' binds looser than the relation.
Handle RdRel(TypSymbolSet follow) {
  int nots = 0;
  while (Symbol == S_NOT) {
    nots++;
    GetSymbol();
  }
  Handle hd = RdAri(follow);
  int type = -1;
  switch (Symbol) {
    case S_EQ: type = TEq; break;
    case S_NE: type = TNe; break;
    case S_LT: type = TLt; break;
    case S_GT: type = TGt; break;
    case S_LE: type = TLe; break;
    case S_GE: type = TGe; break;
    case S_IN: type = TIn; break;
    default: break;
  }
  if (type >= 0) {
    GetSymbol();
    Handle right = RdAri(follow);
    hd = BinBag(type, hd, right);
    rdKind = KindOther;
  }
  if (nots % 2 == 1) {
    hd = NrError > 0 ? 0 : NewBag1(TNot, hd);
    rdKind = KindOther;
  }
  return hd;
}

Handle RdAri(TypSymbolSet follow) {
  Handle hd = RdTerm(follow);
  while (Symbol == S_PLUS || Symbol == S_MINUS) {
    int type = Symbol == S_PLUS ? TSum : TDiff;
    GetSymbol();
    Handle right = RdTerm(follow);
    hd = BinBag(type, hd, right);
    rdKind = KindOther;
  }
  return hd;
}

Handle RdTerm(TypSymbolSet follow) {
  Handle hd = RdFactor(follow);
  while (Symbol == S_MULT || Symbol == S_DIV || Symbol == S_MOD) {
    int type = Symbol == S_MULT ? TProd : Symbol == S_DIV ? TQuo : TMod;
    GetSymbol();
    Handle right = RdFactor(follow);
    hd = BinBag(type, hd, right);
    rdKind = KindOther;
  }
  return hd;
}

namespace {

// Leading signs: true when their number of '-' is odd.
bool RdSigns() {
  bool negative = false;
  while (Symbol == S_PLUS || Symbol == S_MINUS) {
    if (Symbol == S_MINUS) negative = !negative;
    GetSymbol();
  }
  return negative;
}

// The negation of an expression: an integer literal is negated at once,
// anything else becomes the product with -1.
Handle Negate(Handle hd) {
  if (NrError > 0) return 0;
  if (IsSmallInt(hd) && HdToInt(hd) != SmallIntMin) return IntToHd(-HdToInt(hd));
  if (IsSmallInt(hd) || BagType(hd) == TIntPos || BagType(hd) == TIntNeg)
    return ProdInt(IntToHd(-1), hd);
  return BinBag(TProd, IntToHd(-1), hd);
}

}  // namespace

Handle RdFactor(TypSymbolSet follow) {
  bool negative = RdSigns();
  Handle hd = RdAtom(follow);
  while (Symbol == S_POW) {
    GetSymbol();
    bool negExp = RdSigns();
    Handle exp = RdAtom(follow);
    if (negExp) exp = Negate(exp);
    hd = BinBag(TPow, hd, exp);
    rdKind = KindOther;
    if (Symbol == S_POW) RdError("'^' is not associative");
  }
  if (negative) {
    hd = Negate(hd);
    rdKind = KindOther;
  }
  return hd;
}

Handle RdAtom(TypSymbolSet follow) {
  if (Symbol == S_IDENT && std::strcmp(Value, "rec") != 0) return RdVar(follow);
  // A parenthesised expression is what it holds; everything else here is
  // a literal.
  if (Symbol == S_LPAREN) {
    GetSymbol();
    // "()" is the identity permutation.
    if (Symbol == S_RPAREN) {
      GetSymbol();
      rdKind = KindOther;
      return NrError > 0 ? 0 : NewBag(TPerm16, 0);
    }
    Handle hd = RdExpr(follow);
    if (Symbol == S_COMMA) {
      hd = RdPerm(hd, follow);
      rdKind = KindOther;
      return hd;
    }
    RdMatch(S_RPAREN, ")", follow);
    return NrError > 0 ? 0 : hd;
  }
  Handle hd = 0;
  switch (Symbol) {
    case S_INT: hd = RdInt(); break;
    case S_CHAR: hd = RdChar(); break;
    case S_STRING: hd = RdString(); break;
    case S_LBRACK: hd = RdList(follow); break;
    case S_FUNCTION: hd = RdFunc(follow); break;
    case S_IDENT: hd = RdRec(follow); break;  // rec, whatever follows
    default: RdMatch(S_INT, "expression", follow); break;
  }
  rdKind = KindOther;
  return hd;
}

namespace {

// The selectors of RdVar, each out of line: RdVar's frame is paid for at
// every nesting level of an expression.
[[gnu::noinline]] Handle RdSelection(Handle hd, int level, TypSymbolSet follow) {
  bool sublist = Symbol == S_LBRACE;
  GetSymbol();
  Handle pos = RdExpr(follow | G_CLOSE);
  if (sublist)
    RdMatch(S_RBRACE, "}", follow);
  else
    RdMatch(S_RBRACK, "]", follow);
  if (NrError > 0) return 0;
  if (level == 0) return BinBag(sublist ? TListElms : TListElm, hd, pos);
  // Behind a sublist selector: the level as a plain number in word 2.
  Handle sel = NewBag(sublist ? TListElmsLevel : TListElmLevel, 12);
  Handle *p = PtrBag(sel);
  p[0] = hd;
  p[1] = pos;
  int32_t lev = level;
  std::memcpy(&p[2], &lev, 4);
  return sel;
}

[[gnu::noinline]] Handle RdCall(Handle hd, TypSymbolSet follow) {
  GetSymbol();
  std::vector<Handle> call{hd};
  if (Symbol != S_RPAREN) {
    call.push_back(RdExpr(follow | S_RPAREN));
    while (Symbol == S_COMMA) {
      GetSymbol();
      call.push_back(RdExpr(follow | S_RPAREN));
    }
  }
  RdMatch(S_RPAREN, ")", follow);
  return NrError > 0 ? 0 : BagOfHandles(TFunccall, call);
}

}  // namespace

// The component name behind a '.' (also of a record literal): an integer or
// an identifier names it by its text, "(" expression ")" at run time, or at
// read time when the expression is a string literal.
Handle RdRecName(TypSymbolSet follow) {
  if (Symbol == S_INT || Symbol == S_IDENT) {
    Handle name = FindRecname(Value);
    GetSymbol();
    return name;
  }
  if (Symbol == S_LPAREN) {
    GetSymbol();
    Handle name = RdExpr(follow);
    RdMatch(S_RPAREN, ")", follow);
    if (NrError == 0 && !IsSmallInt(name) && BagType(name) == TMakeString) {
      char text[sizeof Value];
      std::strncpy(text, BagData(name), sizeof text - 1);
      text[sizeof text - 1] = '\0';
      name = FindRecname(text);
    }
    return name;
  }
  RdError("record component name expected");
  return 0;
}

Handle RdVar(TypSymbolSet follow) {
  Handle hd = FindIdent(Value);
  bool undefined = IsUndefinedGlobal != 0;
  RdMatch(S_IDENT, "identifier", follow);
  if (undefined && Symbol != S_MAPTO && hd != HdCurLHS)
    RdWarning("warning, undefined global variable");

  // Selectors, left to right.  The level counts the sublist selectors since
  // the last call or record selector.
  Handle var = hd;
  RdKind kind = KindVar;
  int level = 0;
  for (;;) {
    if (Symbol == S_LBRACK || Symbol == S_LBRACE) {
      bool sublist = Symbol == S_LBRACE;
      hd = RdSelection(hd, level, follow);
      if (sublist) level++;
      kind = KindSelection;
    } else if (Symbol == S_LPAREN) {
      hd = RdCall(hd, follow);
      level = 0;
      kind = KindCall;
    } else if (Symbol == S_DOT) {
      GetSymbol();
      Handle name = RdRecName(follow);
      hd = BinBag(TRecElm, hd, name);
      level = 0;
      kind = KindRecElm;
    } else {
      break;
    }
  }
  rdKind = kind;
  rdKindVar = var;
  return NrError > 0 ? 0 : hd;
}
