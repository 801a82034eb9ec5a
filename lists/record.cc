// Records: literals, selection and assignment of components, the operations
// record through which a record takes part in every operator, comparison,
// printing, and the built-ins IsRec and RecFields.
//
// A record bag holds pairs (name, value) in the order the components were
// made; a name is an interned record-name bag, so components are found by
// comparing handles.  A record never holds a pair without a name: a literal
// appends each pair only when its name is known.
#include "lists/record.h"

#include <string>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/scanner.h"
#include "ffvectors/vecffe.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "system/system.h"

Handle HdRnOp;

// The record names of the operations, their placeholders and, for the
// operators, the message when no operand has the operation.
static Handle HdRnSum, HdRnDiff, HdRnProd, HdRnQuo, HdRnMod, HdRnPow, HdRnComm, HdRnEq, HdRnLt,
    HdRnIn, HdRnPrint;
static Handle HdStrSum, HdStrDiff, HdStrProd, HdStrQuo, HdStrMod, HdStrPow, HdStrComm, HdStrEq,
    HdStrLt, HdStrIn, HdStrPrint;

// ---- helpers ------------------------------------------------------------------

static inline bool IsRecBag(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TRec; }

static inline int NrPairs(Handle rec) { return int(BagSize(rec) / 8); }

// The word index of the value of the first pair named rn, or -1.
static inline int FindValue(Handle rec, Handle rn) {
  int n = NrPairs(rec);
  const Handle *p = PtrBag(rec);
  for (int i = 0; i < n; i++)
    if (p[2 * i] == rn) return 2 * i + 1;
  return -1;
}

// Appends the pair (name, value) to rec; answers the word index of the value.
static int AppendPair(Handle rec, Handle name, Handle value) {
  uint32_t size = BagSize(rec);
  Resize(rec, size + 8);
  Handle *p = PtrBag(rec) + size / 4;
  p[0] = name;
  p[1] = value;
  return int(size / 4) + 1;
}

// ---- component names --------------------------------------------------------

Handle RecNameOf(Handle nameword, Handle *errval) {
  if (nameword != 0 && !IsSmallInt(nameword) && BagType(nameword) == TRecName) return nameword;
  Handle v = nameword != 0 ? EVAL(nameword) : 0;
  if (IsSmallInt(v)) {
    int32_t n = HdToInt(v);
    if (n >= 0) {
      char digits[12];
      int k = int(sizeof digits) - 1;
      digits[k] = '\0';
      do {
        digits[--k] = char('0' + n % 10);
        n /= 10;
      } while (n != 0);
      return FindRecname(digits + k);
    }
  } else if (v != 0 && BagType(v) < NrOpTypes && IsString(v)) {
    // FindRecname may allocate, which would move the string's characters.
    std::string text(StringText(v), size_t(LenString(v)));
    return FindRecname(text.c_str());
  }
  *errval = Error("<rec>.(<name>) <name> must be a string");
  return 0;
}

// ---- literals -----------------------------------------------------------------

// A pair of a literal whose name is a record-name bag and whose value can be
// had without running any code: an immediate or a bound variable.
static inline bool PlainPair(const Handle *lit, int i) {
  Handle name = lit[2 * i], val = lit[2 * i + 1];
  if (name == 0 || IsSmallInt(name) || HR(name)->type != TRecName) return false;
  if (IsSmallInt(val)) return true;
  return val != 0 && HR(val)->type == TVar && PtrBag(val)[0] != 0;
}

static inline Handle PlainValue(Handle val) { return IsSmallInt(val) ? val : PtrBag(val)[0]; }

// The number of plain pairs from pair i on.
static inline int PlainRun(Handle literal, int i, int n) {
  const Handle *lit = PtrBag(literal);
  int j = i;
  while (j < n && PlainPair(lit, j)) j++;
  return j - i;
}

// Copies the plain pairs i..i+k-1 of the literal into rec from word w on.
static inline void FillPlain(Handle rec, int w, Handle literal, int i, int k) {
  const Handle *lit = PtrBag(literal);
  Handle *p = PtrBag(rec) + w;
  for (int j = 0; j < k; j++) {
    p[2 * j] = lit[2 * (i + j)];
    p[2 * j + 1] = PlainValue(lit[2 * (i + j) + 1]);
  }
}

// Builds the record of a literal.  The pairs are appended one by one as their
// names and values become known, so the record holds only finished pairs
// whenever code of the user runs (code that may reach it through "~" and
// change it).  Runs of plain pairs are appended at once.
Handle MakeRec(Handle parent, int index, Handle literal) {
  int n = int(BagSize(literal) / 8);
  int k = PlainRun(literal, 0, n);
  Handle rec = NewBag(TRec, uint32_t(8 * k));
  if (parent != 0 && 4 * (uint32_t(index) + 1) <= BagSize(parent)) PtrBag(parent)[index] = rec;
  FillPlain(rec, 0, literal, 0, k);
  for (int i = k; i < n;) {
    k = PlainRun(literal, i, n);
    if (k > 0) {
      uint32_t size = BagSize(rec);
      Resize(rec, size + uint32_t(8 * k));
      FillPlain(rec, int(size / 4), literal, i, k);
      i += k;
      continue;
    }
    EnterKernel();
    Handle err = 0;
    Handle name = RecNameOf(PtrBag(literal)[2 * i], &err);
    if (name == 0) {
      // The literal ends here with the value that Error returned; the record
      // keeps the pairs built so far.
      ExitKernel(IsSmallInt(err) ? 0 : err);
      return err;
    }
    Handle expr = PtrBag(literal)[2 * i + 1];
    int t = IsSmallInt(expr) ? int(TInt) : BagType(expr);
    if (t == TMakeList || t == TMakeRec) {
      // The nested literal stores itself into its slot before it builds its
      // entries, so that they can reach it through "~".
      int w = AppendPair(rec, name, 0);
      if (t == TMakeList)
        MakeList(rec, w, expr);
      else
        MakeRec(rec, w, expr);
    } else {
      Handle v = EVAL(expr);
      while (v == HdVoid || v == 0) v = Error("Record: function must return a value");
      AppendPair(rec, name, v);
    }
    ExitKernel(0);
    i++;
  }
  return rec;
}

namespace {
// Unbinds "~" when the outermost literal is left, however it is left.
struct TildeBinding {
  ~TildeBinding() { PtrBag(HdTilde)[0] = 0; }
};
}  // namespace

static Handle EvMakeRec(Handle literal) {
  if (PtrBag(HdTilde)[0] != 0) return MakeRec(0, 0, literal);
  TildeBinding binding;
  return MakeRec(HdTilde, 0, literal);
}

static Handle EvRec(Handle rec) { return rec; }

// ---- selection and assignment -----------------------------------------------

static Handle EvRecElm(Handle node) {
  Handle rec = EVAL(PtrBag(node)[0]);
  if (!IsRecBag(rec)) return Error("Record: left operand must be a record");
  Handle name = PtrBag(node)[1];
  if (IsSmallInt(name) || BagType(name) != TRecName) {
    Pin keep(rec);  // the name's expression may run code
    Handle err = 0;
    name = RecNameOf(name, &err);
    if (name == 0) return err;
  }
  int w = FindValue(rec, name);
  if (w >= 0) return PtrBag(rec)[w];
  return Error("Record: element '%s' must have an assigned value", RecnameText(name));
}

static Handle EvRecAss(Handle node) {
  Handle elm = PtrBag(node)[0];
  Handle rec = EVAL(PtrBag(elm)[0]);
  Pin keep(rec);
  if (!IsRecBag(rec)) return Error("Record Assignment: left operand must be a record");
  Handle name = PtrBag(PtrBag(node)[0])[1];
  if (IsSmallInt(name) || BagType(name) != TRecName) {
    Handle err = 0;
    name = RecNameOf(name, &err);
    if (name == 0) return err;
  }
  Handle val = EVAL(PtrBag(node)[1]);
  if (val == HdVoid || val == 0) return Error("Record Assignment: function must return a value");
  // The right side may have changed the record: look for the name only now.
  int w = FindValue(rec, name);
  if (w >= 0)
    PtrBag(rec)[w] = val;
  else
    AppendPair(rec, name, val);
  return val;
}

// ---- operations records -------------------------------------------------------

// The function that the operations record of x holds for the name rn, or 0.
static inline Handle FindOperation(Handle x, Handle rn) {
  if (!IsRecBag(x)) return 0;
  int w = FindValue(x, HdRnOp);
  if (w < 0) return 0;
  Handle ops = PtrBag(x)[w];
  if (!IsRecBag(ops)) return 0;
  w = FindValue(ops, rn);
  return w < 0 ? 0 : PtrBag(ops)[w];
}

// Keeps the words of a call node while a call through it runs, and puts them
// back afterwards, also when an error unwinds through the call.  An outermost
// call thus leaves the placeholder and zeros behind; a nested call of the same
// operation (from the function itself, or from a break loop) gives the outer
// call its words back, so an outer internal function that reads its arguments
// from the node late still finds them there.
namespace {
struct CallNodeUse {
  Handle node;
  int words;
  Handle saved[3];
  CallNodeUse(Handle n, Handle f, Handle a, Handle b) : node(n), words(int(BagSize(n) / 4)) {
    Handle *p = PtrBag(node);
    for (int i = 0; i < words; i++) saved[i] = p[i];
    p[0] = f;
    p[1] = a;
    if (words > 2) p[2] = b;
  }
  ~CallNodeUse() {
    Handle *p = PtrBag(node);
    for (int i = 0; i < words; i++) p[i] = saved[i];
  }
};
}  // namespace

// The function of the language gets every operand as a value of its own: an
// entry fetched from a finite-field vector through the left or right access
// is a scratch element that the next fetch overwrites, so it is replaced by a
// fresh element (before anything is written into the node).
static Handle CallOperation(Handle node, Handle f, Handle a, Handle b) {
  a = FreshFFE(a);
  b = FreshFFE(b);
  CallNodeUse use(node, f, a, b);
  NestBarrierScope barrier;
  return EvTab[TFunccall](node);
}

#define ZEM_REC_BINOP(NAME, RN, NODE, MESSAGE)                    \
  static Handle NAME(Handle l, Handle r) {                        \
    Handle f = FindOperation(r, RN);                              \
    if (f == 0) f = FindOperation(l, RN);                         \
    if (f != 0) return CallOperation(NODE, f, l, r);              \
    return Error(MESSAGE);                                        \
  }
ZEM_REC_BINOP(SumRec, HdRnSum, HdCallSum, "Record: one operand must have '~.operations.+'")
ZEM_REC_BINOP(DiffRec, HdRnDiff, HdCallDiff, "Record: one operand must have '~.operations.-'")
ZEM_REC_BINOP(ProdRec, HdRnProd, HdCallProd, "Record: one operand must have '~.operations.*'")
ZEM_REC_BINOP(QuoRec, HdRnQuo, HdCallQuo, "Record: one operand must have '~.operations./'")
ZEM_REC_BINOP(ModRec, HdRnMod, HdCallMod, "Record: one operand must have '~.operations.mod'")
ZEM_REC_BINOP(PowRec, HdRnPow, HdCallPow, "Record: one operand must have '~.operations.^'")
ZEM_REC_BINOP(CommRec, HdRnComm, HdCallComm, "Record: one operand must have '~.operations.comm'")
#undef ZEM_REC_BINOP

Handle InRec(Handle element, Handle record) {
  Handle f = FindOperation(record, HdRnIn);
  if (f != 0) return CallOperation(HdCallIn, f, element, record);
  return Error("Record: right operand must have '~.operations.in'");
}

// ---- comparison -----------------------------------------------------------------
// The default comparisons recurse into the values, each one nesting level as
// the list operations are: a record that contains itself is stopped as soon as
// the nesting repeats itself, a merely deep one at the native stack guard.

#define ZEM_REC_NEST_GUARD(OP, L, R)                 \
  NestLevel nestLevel;                               \
  if (int stop = NestStop(OP, L, R); stop != 0)      \
  return Error(stop == NestInterrupted ? "user interrupt" : "Record: <rec> nested too deeply")

static Handle EqRec(Handle l, Handle r) {
  Handle f = FindOperation(r, HdRnEq);
  if (f != 0) return CallOperation(HdCallEq, f, l, r);
  if (IsSmallInt(l)) return HdFalse;
  f = FindOperation(l, HdRnEq);
  if (f != 0) return CallOperation(HdCallEq, f, l, r);
  if (!IsRecBag(l) || !IsRecBag(r) || BagSize(l) != BagSize(r)) return HdFalse;
  ZEM_REC_NEST_GUARD(NestEqRec, l, r);
  // A comparison of two values may run code that changes either record:
  // everything is read afresh for every pair.
  for (int i = 0; i < NrPairs(l); i++) {
    Handle name = PtrBag(l)[2 * i];
    Handle lv = PtrBag(l)[2 * i + 1];
    int w = FindValue(r, name);
    if (w < 0) return HdFalse;
    Handle rv = PtrBag(r)[w];
    if (lv == rv) continue;
    if (lv == 0 || rv == 0 || EQ(lv, rv) != HdTrue) return HdFalse;
  }
  return HdTrue;
}

// Sorts the pairs of a record in place by the texts of their names: a Shell
// sort with the strides ..., 40, 13, 4, 1.
static void SortRec(Handle rec) {
  int n = NrPairs(rec);
  int h = 1;
  while (9 * h + 4 < n) h = 3 * h + 1;
  Handle *p = PtrBag(rec);
  for (; h > 0; h /= 3) {
    for (int i = h; i < n; i++) {
      Handle name = p[2 * i], val = p[2 * i + 1];
      int k = i;
      while (k >= h && SyStrcmp(RecnameText(p[2 * (k - h)]), RecnameText(name)) > 0) {
        p[2 * k] = p[2 * (k - h)];
        p[2 * k + 1] = p[2 * (k - h) + 1];
        k -= h;
      }
      p[2 * k] = name;
      p[2 * k + 1] = val;
    }
  }
}

static Handle LtRec(Handle l, Handle r) {
  Handle f = FindOperation(r, HdRnLt);
  if (f == 0) f = FindOperation(l, HdRnLt);
  if (f != 0) return CallOperation(HdCallLt, f, l, r);
  int tl = BagType(l), tr = BagType(r);
  if (tl != tr) return BoolHd(tl < tr);
  if (!IsRecBag(l) || !IsRecBag(r)) return HdFalse;
  ZEM_REC_NEST_GUARD(NestLtRec, l, r);
  SortRec(l);
  SortRec(r);
  // As in EqRec, the records are read afresh at every position.
  for (int i = 0;; i++) {
    if (i >= NrPairs(r)) return HdFalse;
    if (i >= NrPairs(l)) return HdTrue;
    Handle ln = PtrBag(l)[2 * i], rn = PtrBag(r)[2 * i];
    if (ln != rn) return BoolHd(SyStrcmp(RecnameText(rn), RecnameText(ln)) < 0);
    Handle lv = PtrBag(l)[2 * i + 1], rv = PtrBag(r)[2 * i + 1];
    if (lv == rv || lv == 0 || rv == 0) continue;
    if (EQ(lv, rv) == HdFalse) return LT(lv, rv);
  }
}

// ---- printing -------------------------------------------------------------------

static void PrRec(Handle rec) {
  if (BagType(rec) == TRec) {
    Handle f = FindOperation(rec, HdRnPrint);
    if (f != 0) {
      CallOperation(HdCallPrint, f, rec, 0);
      return;
    }
  }
  Pr("%2>rec(\n%2>");
  // Printing a value may run code that changes the record: the pairs are
  // counted and read afresh each time.
  for (int i = 0; i < NrPairs(rec); i++) {
    if (i > 0) Pr("%2<,\n%2>");
    Handle name = PtrBag(rec)[2 * i];
    if (name != 0 && !IsSmallInt(name) && BagType(name) == TRecName) {
      PrName(RecnameText(name));
    } else {
      Pr(" (");
      Print(name);
      Pr(")");
    }
    Pr("%< := %>");
    Print(PtrBag(rec)[2 * i + 1]);
  }
  Pr(" %4<)");
}

static void PrRecElm(Handle node) {
  Pr("%>");
  Print(PtrBag(node)[0]);
  Handle name = PtrBag(node)[1];
  if (name != 0 && !IsSmallInt(name) && BagType(name) == TRecName) {
    Pr("%<.%>");
    PrName(RecnameText(name));
    Pr("%<");
  } else {
    Pr("%<.%>(");
    Print(name);
    Pr(")%<");
  }
}

static void PrRecAss(Handle node) {
  Pr("%2>");
  Print(PtrBag(node)[0]);
  Pr("%< %>:= ");
  Print(PtrBag(node)[1]);
  Pr("%2<");
}

// ---- built-ins ------------------------------------------------------------------

static Handle FunIsRec(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsRec( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsRec: function must return a value");
  return BoolHd(IsRecBag(v));
}

static Handle FunRecFields(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: RecFields( <rec> )");
  Handle rec = EvalArg(call, 1);
  if (!IsRecBag(rec)) return Error("RecFields: <rec> must be a record");
  int n = NrPairs(rec);
  Handle list = NewPlist(n);
  for (int i = 0; i < n; i++) {
    // NewString allocates, which would move the name's characters.
    std::string text(RecnameText(PtrBag(rec)[2 * i]));
    Handle s = NewString(text.c_str());
    PtrBag(list)[i + 1] = s;
  }
  return list;
}

// ---- start-up -------------------------------------------------------------------

void InitRec() {
  InstEvFunc(TRec, EvRec);
  InstPrFunc(TRec, PrRec);
  InstEvFunc(TMakeRec, EvMakeRec);
  InstPrFunc(TMakeRec, PrRec);
  InstEvFunc(TRecElm, EvRecElm);
  InstPrFunc(TRecElm, PrRecElm);
  InstEvFunc(TRecAss, EvRecAss);
  InstPrFunc(TRecAss, PrRecAss);

  HdTilde = FindIdent("~");
  HdRnOp = FindRecname("operations");

  struct Operation {
    Handle *rn, *node, *placeholder;
    const char *name, *text;
    uint32_t size;
  };
  const Operation ops[] = {
      {&HdRnSum, &HdCallSum, &HdStrSum, "+", "<rec1> + <rec2>", 12},
      {&HdRnDiff, &HdCallDiff, &HdStrDiff, "-", "<rec1> - <rec2>", 12},
      {&HdRnProd, &HdCallProd, &HdStrProd, "*", "<rec1> * <rec2>", 12},
      {&HdRnQuo, &HdCallQuo, &HdStrQuo, "/", "<rec1> / <rec2>", 12},
      {&HdRnMod, &HdCallMod, &HdStrMod, "mod", "<rec1> mod <rec2>", 12},
      {&HdRnPow, &HdCallPow, &HdStrPow, "^", "<rec1> ^ <rec2>", 12},
      {&HdRnComm, &HdCallComm, &HdStrComm, "Comm", "Comm( <rec1>, <rec2> )", 12},
      {&HdRnEq, &HdCallEq, &HdStrEq, "=", "<rec1> = <rec2>", 12},
      {&HdRnLt, &HdCallLt, &HdStrLt, "<", "<rec1> < <rec2>", 12},
      {&HdRnIn, &HdCallIn, &HdStrIn, "in", "<obj> in <rec>", 12},
      {&HdRnPrint, &HdCallPrint, &HdStrPrint, "Print", "Print( <rec> )", 8},
  };
  for (const Operation &op : ops) {
    *op.rn = FindRecname(op.name);
    *op.node = NewBag(TFunccall, op.size);
    *op.placeholder = FindIdent(op.text);
    PtrBag(*op.node)[0] = *op.placeholder;
  }

  for (int i = 0; i < NrOpTypes; i++) {
    for (int side = 0; side < 2; side++) {
      int l = side == 0 ? i : int(TRec), r = side == 0 ? int(TRec) : i;
      InstBinOp(TabSum, l, r, SumRec);
      InstBinOp(TabDiff, l, r, DiffRec);
      InstBinOp(TabProd, l, r, ProdRec);
      InstBinOp(TabQuo, l, r, QuoRec);
      InstBinOp(TabMod, l, r, ModRec);
      InstBinOp(TabPow, l, r, PowRec);
      InstBinOp(TabComm, l, r, CommRec);
      InstBinOp(TabEq, l, r, EqRec);
      InstBinOp(TabLt, l, r, LtRec);
    }
  }

  InstIntFunc("IsRec", FunIsRec);
  InstIntFunc("RecFields", FunRecFields);
}
