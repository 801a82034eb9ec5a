// The evaluator's dispatch tables and registration, the kernel's operators,
// variables and booleans.  Printing and copying of values are in eval_print.cc.
#include "kernel/eval.h"

#include <string>
#include <vector>

#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/scanner.h"
#include "kernel/statemen.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/range.h"
#include "lists/record.h"
#include "lists/string.h"
#include "numbers/integer.h"
#include "system/system.h"

// Evaluates and prints expressions by looking up a function under the type code of the bag at
// hand, and runs binary operators through tables indexed by the types of both operands. An
// operator evaluates its left operand, then its right one, settles the easy cases on the spot and
// leaves the rest to its table. Start-up first fills every table with an entry that reports an
// error or gives a default answer, then overwrites the entries that have real code, and lets the
// other modules install theirs last. Printing passes the surrounding precedence down through the
// shared variable prPrec, which each operator printer restores before it returns.
EvFunc EvTab[NrTypes];
PrFunc PrTab[NrTypes];
BinFunc TabSum[NrOpTypes][NrOpTypes], TabDiff[NrOpTypes][NrOpTypes],
    TabProd[NrOpTypes][NrOpTypes], TabQuo[NrOpTypes][NrOpTypes], TabMod[NrOpTypes][NrOpTypes],
    TabPow[NrOpTypes][NrOpTypes], TabComm[NrOpTypes][NrOpTypes], TabEq[NrOpTypes][NrOpTypes],
    TabLt[NrOpTypes][NrOpTypes];

// Each of these constants is one unique bag made at start-up, so code tests for them by comparing
// handles and never looks inside. HdVoid is the result of a call that gives no value.
Handle HdVoid, HdTrue, HdFalse;
Handle HdTildePr, HdTilde;

// ---- default entries --------------------------------------------------------

Handle CantEval(Handle h) { return Error("Panic: can't eval bag of type %d", BagType(h)); }

void CantPrint(Handle h) { Error("Panic: can't print bag of type %d", BagType(h)); }

// Makes the default entry of one operator table. The two %s of the text receive the type names of
// the left and the right operand, in that order, and the result of Error is handed on as the value
// of the operation.
#define ZEM_CANT(NAME, TEXT)                                                  \
  Handle NAME(Handle l, Handle r) {                                           \
    return Error(TEXT, NameType[BagType(l)], NameType[BagType(r)]);           \
  }
ZEM_CANT(CantSum, "operations: sum of %s and %s is not defined")
ZEM_CANT(CantDiff, "operations difference of %s and %s is not defined")
ZEM_CANT(CantProd, "operations: product of %s and %s is not defined")
ZEM_CANT(CantQuo, "operations: quotient of %s and %s is not defined")
ZEM_CANT(CantMod, "operations: remainder of %s and %s is not defined")
ZEM_CANT(CantPow, "operations: power of %s and %s is not defined")
ZEM_CANT(CantComm, "operations: commutator of %s and %s is not defined")
#undef ZEM_CANT

Handle IsFalse(Handle, Handle) { return HdFalse; }
Handle IsTrue(Handle, Handle) { return HdTrue; }

// ---- registration -----------------------------------------------------------

static std::vector<IntFunc> Handlers;

// A built-in function's bag holds a 4-byte index into Handlers, not the address of its code.
// Entries are only appended, so an index stays valid once it is given out.
IntFunc HandlerOf(Handle funcint) {
  uint32_t index;
  std::memcpy(&index, BagData(funcint), 4);
  return Handlers[index];
}

void InstEvFunc(int type, EvFunc f) { EvTab[type] = f; }
void InstPrFunc(int type, PrFunc f) { PrTab[type] = f; }
// The tables are not symmetric: an operation between two different types needs one entry for each
// order of the operands, or the other order keeps its default.
void InstBinOp(BinFunc table[NrOpTypes][NrOpTypes], int leftType, int rightType, BinFunc f) {
  table[leftType][rightType] = f;
}

// A value word of 0 means unbound, so a name can be installed only once; a second installation
// under the same name is reported as a clash.
void InstVar(const char *name, Handle value) {
  Handle var = FindIdent(name);
  if (PtrBag(var)[0] != 0) Error("Panic: symbol clash %s during initialization", name);
  PtrBag(var)[0] = value;
}

void InstIntFunc(const char *name, IntFunc handler) {
  Handle f = NewBag(TFuncInt, 4);
  // The index is taken before the push, so it is the position the handler is about to get: the
  // first function installed gets 0.
  uint32_t index = uint32_t(Handlers.size());
  Handlers.push_back(handler);
  std::memcpy(BagData(f), &index, 4);
  InstVar(name, f);
}

// ---- arithmetic operators ---------------------------------------------------

static Handle Sum(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  // The left value is pinned because evaluating the right operand can run arbitrary code and
  // allocate storage. The other binary operators follow the same pattern.
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  // The low bit marks an immediate integer, so this holds only when both operands are immediates.
  // Adding two tagged words counts the tag twice, hence the -1; a sum that no longer fits falls
  // through to the table.
  if (l & r & 1) {
    uint32_t s = l + r - 1;
    if (TaggedFits(s)) return s;
  }
  return SUM(l, r);
}

static Handle Diff(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l & r & 1) {
    // Subtracting cancels the two tags, so 1 is added to put one back.
    uint32_t s = l - r + 1;
    if (TaggedFits(s)) return s;
  }
  return DIFF(l, r);
}

static Handle Prod(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l & r & 1) {
    // The product is formed in 64 bits because two immediates can overflow 32: 65536 * 65536 is
    // 4294967296, which fails the range test and goes to the table instead.
    int64_t s = int64_t(HdToInt(l)) * HdToInt(r);
    if (FitsSmallInt(s)) return IntToHd(int32_t(s));
  }
  return PROD(l, r);
}

// There is no shortcut for immediates here, since the quotient of two integers need not be an
// integer, as with 1/2. Division by zero is also left to the table entry.
static Handle Quo(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  return QUO(l, r);
}

static Handle Mod(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  return MOD(l, r);
}

static Handle Pow(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  return POW(l, r);
}

static Handle IntComm(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: Comm( <expr>, <expr> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  return COMM(l, r);
}

static Handle FunLeftQuotient(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: LeftQuotient( <expr>, <expr> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  // Uses the same table as the operator mod, so the entry for the two operand types decides what
  // the result means.
  return MOD(l, r);
}

// ---- comparisons ------------------------------------------------------------
// The same handle is equal to itself and not less than itself; two immediates
// compare by value (the tagged words are ordered like their values).

static Handle Eq(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdTrue;
  // Two immediates with different handles have different values, so no table lookup is needed.
  if (l & r & 1) return HdFalse;
  return EQ(l, r);
}

static Handle Ne(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdFalse;
  if (l & r & 1) return HdTrue;
  // Only HdTrue from EQ counts as equal; any other answer makes the operands unequal.
  return EQ(l, r) == HdTrue ? HdFalse : HdTrue;
}

static Handle Lt(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdFalse;
  if (l & r & 1) return BoolHd(int32_t(l) < int32_t(r));
  return LT(l, r);
}

static Handle Gt(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdFalse;
  if (l & r & 1) return BoolHd(int32_t(l) > int32_t(r));
  // There is no table for "greater": a > b is asked as b < a, with the operands swapped only after
  // both were evaluated from left to right.
  return LT(r, l);
}

static Handle Le(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdTrue;
  if (l & r & 1) return BoolHd(int32_t(l) <= int32_t(r));
  // a <= b is computed as not (b < a), which agrees with the order only where the LT entry is a
  // total order on the two types.
  return LT(r, l) == HdTrue ? HdFalse : HdTrue;
}

static Handle Ge(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  Pin keep(l);
  Handle r = EVAL(PtrBag(hd)[1]);
  if (l == r) return HdTrue;
  if (l & r & 1) return BoolHd(int32_t(l) >= int32_t(r));
  return LT(l, r) == HdTrue ? HdFalse : HdTrue;
}

// ---- booleans ---------------------------------------------------------------

static Handle EvBool(Handle hd) { return hd; }

static Handle EvNot(Handle hd) {
  Handle v = EVAL(PtrBag(hd)[0]);
  if (v == HdTrue) return HdFalse;
  if (v == HdFalse) return HdTrue;
  return Error("not: <expr> must evaluate to 'true' or 'false'");
}

// The right operand is evaluated only when the left one is true, so "false and x" is false
// whatever x is, even if x is no boolean or has no value. A wrong kind on either side that is
// reached ends in the one error at the bottom.
static Handle EvAnd(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  if (l == HdFalse) return HdFalse;
  if (l == HdTrue) {
    Handle r = EVAL(PtrBag(hd)[1]);
    if (r == HdTrue || r == HdFalse) return r;
  }
  return Error("and: <expr> must evaluate to 'true' or 'false'");
}

// The mirror image of EvAnd: a true left operand decides the result and the right one is not
// evaluated.
static Handle EvOr(Handle hd) {
  Handle l = EVAL(PtrBag(hd)[0]);
  if (l == HdTrue) return HdTrue;
  if (l == HdFalse) {
    Handle r = EVAL(PtrBag(hd)[1]);
    if (r == HdTrue || r == HdFalse) return r;
  }
  return Error("or: <expr> must evaluate to 'true' or 'false'");
}

static Handle EqBool(Handle l, Handle r) { return BoolHd(l == r); }
// Puts true before false: true < false holds, while the other three combinations do not.
static Handle LtBool(Handle l, Handle r) { return BoolHd(l == HdTrue && r == HdFalse); }

static void PrBool(Handle hd) { Pr(hd == HdTrue ? "true" : "false"); }

static Handle FunIsBool(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsBool( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsBool: function must return a value");
  return BoolHd(v == HdTrue || v == HdFalse);
}

// ---- variables ----------------------------------------------------------------

static Handle EvVar(Handle hd) {
  Handle v = PtrBag(hd)[0];
  if (v != 0) return v;
  return Error("Variable: '%s' must have a value", VarName(hd));
}

// The value word of an autoread variable holds its defining expression (a bag
// of a type code above 27) until the evaluation of that expression assigns it.
static bool HoldsDefinition(Handle var) {
  Handle w = PtrBag(var)[0];
  // A value of 0 and an immediate are ruled out before the type is compared, so an unbound
  // variable does not count as holding a definition.
  return w != 0 && !IsSmallInt(w) && BagType(w) > TListX;
}

// The first read evaluates the definition, which is expected to assign the variable as a side
// effect; the result of that evaluation is ignored. The second test catches a definition that
// assigned nothing. After that the variable becomes an ordinary TVar, so later reads go straight
// to EvVar. If an assignment replaced the definition earlier, the first read only changes the
// type.
static Handle EvVarAuto(Handle hd) {
  if (HoldsDefinition(hd)) EVAL(PtrBag(hd)[0]);
  if (HoldsDefinition(hd)) return Error("AUTO: '%s' must be defined by the evaluation", VarName(hd));
  Retype(hd, TVar);
  Handle v = PtrBag(hd)[0];
  if (v != 0) return v;
  return Error("Variable: '%s' must have a value", VarName(hd));
}

Handle AssignedVoid() { return Error("Assignment: function must return a value"); }

static Handle EvVarAss(Handle hd) {
  Handle val = EvalArith(PtrBag(hd)[1]);
  // Checked before the store, so a failed assignment leaves the old value in place.
  if (val == HdVoid) return AssignedVoid();
  PtrBag(PtrBag(hd)[0])[0] = val;
  return val;
}

static const char *const Keywords[] = {"and", "do", "elif", "else", "end", "fi", "for",
                                       "function", "if", "in", "local", "mod", "not", "od",
                                       "or", "repeat", "return", "then", "until", "while", "quit"};

static bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Prints a name with the escapes it needs to be read as one name: a keyword gets one backslash in
// front, and each character other than a letter, digit or underscore gets its own. The name while
// prints as \while, and a-b as a\-b.
void PrName(const char *name) {
  for (const char *kw : Keywords)
    if (SyStrcmp(name, kw) == 0) {
      Pr("\\");
      break;
    }
  // The name's bytes are printed one at a time: Pr does not allocate, but a
  // local copy keeps the text safe from any collection all the same.  The
  // copy is whole: a record name made from a string has no length limit.
  const std::string buf(name);
  for (char c : buf) {
    if (IsWordChar(c))
      Pr("%c", c);
    else
      Pr("\\%c", c);
  }
}

static void PrVar(Handle hd) { PrName(VarName(hd)); }

static void PrVarAss(Handle hd) {
  Pr("%2>");
  Print(PtrBag(hd)[0]);
  Pr("%< %>:= ");
  Print(PtrBag(hd)[1]);
  Pr("%2<");
}

// ---- IsBound and Unbind -------------------------------------------------------

static bool ValidPos(Handle h) { return IsSmallInt(h) && HdToInt(h) > 0; }

// Finds the pair of record rec whose name is rn: its word index, or -1.
static int FindPair(Handle rec, Handle rn) {
  // A record is a row of 8-byte pairs, the name word followed by the value word. Names are
  // compared by handle, so rn must be the handle from RecNameOf, and the value lies at the
  // returned index plus 1.
  int n = int(BagSize(rec) / 8);
  Handle *p = PtrBag(rec);
  for (int i = 0; i < n; i++)
    if (p[2 * i] == rn) return 2 * i;
  return -1;
}

// Looks at the unevaluated argument: the list or record and the index are evaluated, but the
// element itself is not, as reading a missing one would be an error. An autoread variable counts
// as bound without running its definition.
static Handle FunIsBound(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsBound( <obj> )");
  Handle e = ArgExpr(call, 1);
  int t = BagType(e);
  if (t == TVar) return BoolHd(PtrBag(e)[0] != 0);
  if (t == TVarAuto) return HdTrue;
  if (t == TListElm) {
    Handle list = EVAL(PtrBag(e)[0]);
    if (!IS_LIST(list)) return Error("IsBound: <list> must be a list");
    Handle pos = EVAL(PtrBag(e)[1]);
    if (!ValidPos(pos)) return Error("IsBound: <index> must be positive int");
    int i = HdToInt(pos);
    // The length is tested first, so a position past the end answers false before any element is
    // fetched; a hole inside the list gives 0 and is false too.
    return BoolHd(i <= LEN_LIST(list) && ELMF_LIST(list, i) != 0);
  }
  if (t == TRecElm) {
    Handle rec = EVAL(PtrBag(e)[0]);
    Handle err = 0;
    Handle rn = RecNameOf(PtrBag(e)[1], &err);
    if (rn == 0) return err;
    if (BagType(rec) != TRec) return Error("IsBound: <record> must be a record");
    return BoolHd(FindPair(rec, rn) >= 0);
  }
  return Error("IsBound: <obj> must be a variable");
}

static Handle FunUnbind(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: Unbind( <obj> )");
  Handle e = ArgExpr(call, 1);
  int t = BagType(e);
  if (t == TVar || t == TVarAuto) {
    // Dropping the autoread type as well discards the definition, so a later read reports a
    // missing value.
    Retype(e, TVar);
    PtrBag(e)[0] = 0;
    return HdVoid;
  }
  if (t == TListElm) {
    Handle list = EVAL(PtrBag(e)[0]);
    if (!IS_LIST(list)) return Error("Unbind: <list> must be a list");
    PLAIN_LIST(list);
    // Taking out an element can break what a more special list type promises, so the list is made
    // plain and given the general type before it is changed.
    Retype(list, TList);
    Handle pos = EVAL(PtrBag(e)[1]);
    if (!ValidPos(pos)) return Error("Unbind: <index> must be positive int");
    int i = HdToInt(pos), n = LenPlist(list);
    if (i > n) return HdVoid;
    Handle *p = PtrBag(list);
    p[i] = 0;
    // Removing an inner element leaves a hole and the length stays. Removing the last one also
    // drops the holes before it, because a list must not end in a hole: with entries at 1, 2 and 5
    // only, unbinding 5 makes the length 2. Word 0 holds the length as an immediate.
    if (i == n) {
      while (n > 0 && p[n] == 0) n--;
      p[0] = IntToHd(n);
    }
    return HdVoid;
  }
  if (t == TRecElm) {
    Handle rec = EVAL(PtrBag(e)[0]);
    Handle err = 0;
    Handle rn = RecNameOf(PtrBag(e)[1], &err);
    if (rn == 0) return err;
    if (BagType(rec) != TRec) return Error("Unbind: <record> must be a record");
    int k = FindPair(rec, rn);
    if (k < 0) return HdVoid;
    uint32_t size = BagSize(rec);
    // Closes the gap by moving the later pairs down 8 bytes; the ranges may overlap, so memmove is
    // needed. With three pairs (24 bytes) and k = 2, the 8 bytes at offset 16 move to offset 8 and
    // the record shrinks to 16. For the last pair nothing is moved.
    std::memmove(BagData(rec) + 4 * k, BagData(rec) + 4 * k + 8, size - 4 * k - 8);
    Resize(rec, size - 8);
    return HdVoid;
  }
  return Error("Unbind: <obj> must be a variable");
}

// ---- printing of operators ----------------------------------------------------

int prPrec = 0;

static void PrNot(Handle hd) {
  int old = prPrec;
  prPrec = 4;
  // Only parentheses put a "not" below a relation or an arithmetic operator;
  // they stay, so that the text reads back the same.
  bool paren = old > 4;
  if (paren) Pr("(");
  Pr("not%> ");
  Print(PtrBag(hd)[0]);
  Pr("%<");
  if (paren) Pr(")");
  prPrec = old;
}

static void PrComm(Handle hd) {
  Pr("%>Comm(%> ");
  Print(PtrBag(hd)[0]);
  Pr("%<,%>");
  Print(PtrBag(hd)[1]);
  Pr("%2<)");
}

// Covers both forms of a negative integer, the immediate and the large one with its own type.
static bool IsNegativeInt(Handle h) {
  if (IsSmallInt(h)) return HdToInt(h) < 0;
  return h != 0 && BagType(h) == TIntNeg;
}

static void PrBinop(Handle hd) {
  int old = prPrec;
  const char *op = "<bogus-operator>";
  int prec = old;
  switch (BagType(hd)) {
    case TAnd: op = "and"; prec = 2; break;
    case TOr: op = "or"; prec = 2; break;
    case TEq: op = "="; prec = 6; break;
    case TNe: op = "<>"; prec = 6; break;
    case TLt: op = "<"; prec = 6; break;
    case TGe: op = ">="; prec = 6; break;
    case TLe: op = "<="; prec = 6; break;
    case TGt: op = ">"; prec = 6; break;
    case TIn: op = "in"; prec = 6; break;
    case TSum: op = "+"; prec = 8; break;
    case TDiff: op = "-"; prec = 8; break;
    case TProd: op = "*"; prec = 10; break;
    case TQuo: op = "/"; prec = 10; break;
    case TMod: op = "mod"; prec = 10; break;
    case TPow: op = "^"; prec = 12; break;
    default: break;
  }
  prPrec = prec;
  // Parentheses appear when this operator binds less tightly than its surroundings demand. An
  // unknown type keeps the surrounding precedence and so gets none.
  bool paren = prec < old;
  Pr(paren ? "%>(%>" : "%2>");
  Handle left = PtrBag(hd)[0];
  // A negative base is a plain number, not an operator, so the precedence test would not bracket
  // it; this prints (-2)^2 instead of -2^2.
  bool negBase = BagType(hd) == TPow && IsNegativeInt(left);
  if (negBase) Pr("(");
  // The left operand keeps its parentheses where the reader would not give
  // back the same expression without them: an "or" on the left of an "and"
  // ("and" binds tighter, though both print at one precedence), and any
  // relation on the left of a relation (relations do not chain).
  int lt = IsSmallInt(left) ? TInt : BagType(left);
  bool tighter = (BagType(hd) == TAnd && lt == TOr) ||
                 (prec == 6 && BagType(hd) >= TEq && BagType(hd) <= TIn && lt >= TEq && lt <= TIn);
  // Raising the level by one forces parentheses on the left operand: in (a or b) and c the "or"
  // has precedence 2, which is less than 3.
  if (tighter) prPrec++;
  Print(left);
  if (tighter) prPrec--;
  if (negBase) Pr(")");
  Pr("%2< %2>%s%> %<", op);
  // The right operand is printed one level higher, so an operator of equal precedence there keeps
  // its parentheses: a-(b-c) has 8 < 9, while (a-b)-c prints as a-b-c.
  prPrec++;
  Print(PtrBag(hd)[1]);
  prPrec--;
  Pr(paren ? "%2<)" : "%2<");
  prPrec = old;
}

// ---- start-up ---------------------------------------------------------------

void InitPrintCopy();  // eval_print.cc

void InitEval() {
  // The defaults must go in before anything else is installed, as these loops overwrite whole
  // tables.
  for (int t = 0; t < NrTypes; t++) {
    EvTab[t] = CantEval;
    PrTab[t] = CantPrint;
  }
  for (int l = 0; l < NrOpTypes; l++)
    for (int r = 0; r < NrOpTypes; r++) {
      TabSum[l][r] = CantSum;
      TabDiff[l][r] = CantDiff;
      TabProd[l][r] = CantProd;
      TabQuo[l][r] = CantQuo;
      TabMod[l][r] = CantMod;
      TabPow[l][r] = CantPow;
      TabComm[l][r] = CantComm;
      TabEq[l][r] = IsFalse;
      // Without an entry of their own, values of different types are ordered by type code, and two
      // of the same type are not less than each other. Comparisons therefore give an answer where
      // arithmetic reports an error.
      TabLt[l][r] = l < r ? IsTrue : IsFalse;
    }

  EvTab[TSum] = Sum;
  EvTab[TDiff] = Diff;
  EvTab[TProd] = Prod;
  EvTab[TQuo] = Quo;
  EvTab[TMod] = Mod;
  EvTab[TPow] = Pow;
  InstIntFunc("Comm", IntComm);
  InstIntFunc("LeftQuotient", FunLeftQuotient);

  EvTab[TEq] = Eq;
  EvTab[TLt] = Lt;
  EvTab[TLe] = Le;
  EvTab[TNe] = Ne;
  EvTab[TGt] = Gt;
  EvTab[TGe] = Ge;
  // These loops rely on the operator type codes being consecutive from TSum to TPow and from TEq
  // to TIn; a new code placed inside either range gets PrBinop too.
  for (int t = TSum; t <= TPow; t++) PrTab[t] = PrBinop;
  PrTab[TComm] = PrComm;
  for (int t = TEq; t <= TIn; t++) PrTab[t] = PrBinop;

  EvTab[TVar] = EvVar;
  EvTab[TVarAuto] = EvVarAuto;
  EvTab[TVarAss] = EvVarAss;
  PrTab[TVar] = PrVar;
  PrTab[TVarAuto] = PrVar;
  PrTab[TVarAss] = PrVarAss;

  // The constants must exist before the modules start, and each boolean before it is bound to its
  // name.
  HdVoid = NewBag(TVoid, 0);
  HdTrue = NewBag(TBool, 0);
  InstVar("true", HdTrue);
  HdFalse = NewBag(TBool, 0);
  InstVar("false", HdFalse);

  EvTab[TBool] = EvBool;
  EvTab[TNot] = EvNot;
  EvTab[TAnd] = EvAnd;
  EvTab[TOr] = EvOr;
  PrTab[TBool] = PrBool;
  PrTab[TNot] = PrNot;
  PrTab[TAnd] = PrBinop;
  PrTab[TOr] = PrBinop;
  TabEq[TBool][TBool] = EqBool;
  TabLt[TBool][TBool] = LtBool;

  InstIntFunc("IsBool", FunIsBool);
  InitPrintCopy();  // "ShallowCopy" and "Copy"
  InstIntFunc("IsBound", FunIsBound);
  InstIntFunc("Unbind", FunUnbind);

  HdTildePr = FindIdent("~~");
  // The variable "~" belongs to the records; the kernel saves and unbinds it
  // in Error and in every call, so it exists from here on.
  HdTilde = FindIdent("~");

  // Runs last, so that modules find the tables, booleans and variables ready and their own entries
  // replace the defaults.
  RunModuleInits();
}
