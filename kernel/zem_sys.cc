// The system and introspection built-ins of the main module, and the window
// command channel WindowCmd.
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "numbers/integer.h"
#include "system/system.h"

// An integer result of any size from a non-negative 64-bit count.
static Handle IntResult(uint64_t n) {
  // A count that fits an immediate integer needs no arithmetic, and this test also ends the
  // recursion below.
  if (n <= uint64_t(SmallIntMax)) return IntToHd(int32_t(n));
  // The recursion peels off the low 16 bits at each level, so few levels are needed. For n = 2^32
  // + 5, hi becomes 65536 and the result is 65536 * 65536 + 5, computed by the language's own
  // integer functions.
  Handle hi = IntResult(n >> 16);
  return SumInt(ProdInt(hi, IntToHd(65536)), IntToHd(int32_t(n & 0xFFFF)));
}

// The call is not examined, so its arguments stay unevaluated here.
Handle FunIgnore(Handle) { return HdVoid; }

Handle FunHelp(Handle) { return Error("Help: not yet implemented"); }

Handle FunExec(Handle call) {
  std::string cmd;
  // The count is tested first, so EvalArg runs only when there is exactly one argument.
  if (NrArgs(call) != 1 || !StringValue(EvalArg(call, 1), cmd)) return Error("usage: Exec( <command> )");
  SyExec(cmd.c_str());
  return HdVoid;
}

Handle FunRuntime(Handle call) {
  if (NrArgs(call) != 0) return Error("usage: Runtime()");
  return IntToHd(SyTime());
}

Handle FunSizeScreen(Handle call) {
  const char *usage = "usage: SizeScreen() or SizeScreen([<x>,<y>])";
  int n = NrArgs(call);
  if (n > 1) return Error(usage);
  Handle list = 0;
  int len = 0;
  if (n == 1) {
    list = EvalArg(call, 1);
    if (!IS_LIST(list) || LEN_LIST(list) > 2) return Error(usage);
    len = LEN_LIST(list);
  }
  // Start from the current size: an empty list, a missing second entry or a hole leaves that
  // dimension unchanged.
  int cols = SyNrCols, rows = SyNrRows;
  if (len >= 1 && ELMF_LIST(list, 1) != 0) {
    Handle x = ELMF_LIST(list, 1);
    if (!IsSmallInt(x)) return Error("SizeScreen: <x> must be an integer");
    int v = HdToInt(x);
    // The width is clamped to 20..256, while the height below has a lower bound of 10 and no upper
    // one. SizeScreen([300,5]) therefore sets and returns [256,10].
    cols = v < 20 ? 20 : v > 256 ? 256 : v;
  }
  if (len >= 2 && ELMF_LIST(list, 2) != 0) {
    Handle y = ELMF_LIST(list, 2);
    if (!IsSmallInt(y)) return Error("SizeScreen: <y> must be an integer");
    int v = HdToInt(y);
    rows = v < 10 ? 10 : v;
  }
  // The globals are written after both entries have been checked, so an error in <y> does not
  // leave a new width behind.
  SyNrCols = cols;
  SyNrRows = rows;
  Handle res = NewPlist(2);
  PtrBag(res)[1] = IntToHd(cols);
  PtrBag(res)[2] = IntToHd(rows);
  return res;
}

Handle FunTmpName(Handle call) {
  if (NrArgs(call) != 0) return Error("usage: TmpName()");
  char *name = SyTmpname();
  if (name == nullptr) return HdFalse;
  return NewString(name);
}

Handle FunIsIdentical(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: IsIdentical( <l>, <r> )");
  Handle l = EvalArg(call, 1);
  Handle r = EvalArg(call, 2);
  // The same object is identical to itself, also where the scalar's type
  // has no equality of its own (functions).
  if (l == r) return HdTrue;
  // Two scalars are compared by value, so equal integers held in different bags still count as
  // identical.
  if (BagType(l) <= TFuncInt && BagType(r) <= TFuncInt) return EQ(l, r);
  // At least one side is not a scalar and the handles differ, so the answer is false, even for two
  // lists with equal entries.
  return BoolHd(l == r);
}

Handle FunHANDLE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: HANDLE( <obj> )");
  Handle v = EvalArg(call, 1);
  // The handle word itself is read as a signed number. It has to fit an immediate integer so that
  // OBJ can turn the result back into the same bits.
  int32_t h = int32_t(v);
  if (!FitsSmallInt(h)) return Error("HANDLE: %d does not fit into 28 bits", h);
  return IntToHd(h);
}

Handle FunOBJ(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: OBJ( <hd> )");
  Handle v = EvalArg(call, 1);
  if (!IsSmallInt(v)) return Error("OBJ: <hd> must be a small integer");
  uint32_t h = uint32_t(HdToInt(v));
  // A word with the pattern of an immediate integer refers to no bag and can be returned directly.
  // Any other word has to pass IsLiveHandle before it is used as an object.
  if (IsSmallInt(h)) return h;
  if (!IsLiveHandle(h)) return Error("OBJ: <hd> is not a handle");
  return h;
}

Handle FunTYPE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: TYPE( <obj> )");
  Handle v = EvalArg(call, 1);
  // The null handle has no bag whose type could be looked up, so it is answered before BagType.
  if (v == 0) return NewString("null");
  return NewString(NameType[BagType(v)]);
}

// The exact sizes of all distinct bags reachable from h.  Reached bags are
// marked by adding 81 to their type code; an explicit work stack keeps deep
// structures off the native stack.  Nothing here allocates in the workspace,
// so no collection can see the marks.
static uint64_t SizeObj(Handle h) {
  std::vector<Handle> work{h}, marked;
  while (!work.empty()) {
    Handle b = work.back();
    work.pop_back();
    if (b == 0 || IsSmallInt(b)) continue;
    int t = HR(b)->type;
    // A code of NrTypes or more means the bag is already marked. Skipping it counts shared bags
    // once and ends the walk on cyclic structures.
    if (t >= NrTypes || t == TInt) continue;
    // NrHandles needs the unmarked type code, so it is asked before the mark is set. It also keeps
    // the data words after the handles from being followed.
    int n = NrHandles(t, BagSize(b));
    HR(b)->type = uint8_t(t + NrTypes);
    marked.push_back(b);
    for (int i = n - 1; i >= 0; i--) work.push_back(PtrBag(b)[i]);
  }
  uint64_t total = 0;
  // This pass must reach every marked bag, because a type code left raised would be wrong for all
  // other code. No return lies between marking and this loop.
  for (Handle b : marked) {
    total += BagSize(b);
    HR(b)->type = uint8_t(HR(b)->type - NrTypes);
  }
  return total;
}

Handle FunSIZE(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: SIZE( <obj> )");
  // The marks are gone once SizeObj returns, so IntResult is free to allocate a large integer.
  return IntResult(SizeObj(EvalArg(call, 1)));
}

Handle FunKORVEL(Handle call) {
  const char *usage = "usage: KORVEL( \"display\"|\"clear\"|\"collect\"|\"message\" )";
  int n = NrArgs(call);
  if (n == 0) return Error(usage);
  // Words are carried out one by one, from left to right. If a later word is invalid, the effects
  // of the earlier ones remain.
  for (int i = 1; i <= n; i++) {
    std::string cmd;
    if (!StringValue(EvalArg(call, i), cmd)) return Error(usage);
    if (cmd == "display") {
      Pr("\t\t    type     alive     size     total     size\n");
      for (int t = 0; t < TFree; t++) {
        Pr("%24s  ", NameType[t]);
        Pr("%8d %8d  ", KorvelStatAlive[t], KorvelStatASize[t]);
        Pr("%8d %8d\n", KorvelStatTotal[t], KorvelStatTSize[t]);
      }
    } else if (cmd == "clear") {
      // Totals restart from the bags now alive, not from 0, so that a total still includes the
      // living ones.
      for (int t = 0; t < NrTypes; t++) {
        KorvelStatTotal[t] = KorvelStatAlive[t];
        KorvelStatTSize[t] = KorvelStatASize[t];
      }
    } else if (cmd == "collect") {
      CollectGarb();
    } else if (cmd == "message") {
      SyKorvel = !SyKorvel;
    } else {
      return Error(usage);
    }
  }
  return HdVoid;
}

static Handle TypeCounter(Handle call, const char *usage, const char *range, const int32_t *table) {
  if (NrArgs(call) != 1) return Error(usage);
  Handle v = EvalArg(call, 1);
  if (!IsSmallInt(v)) return Error(usage);
  int t = HdToInt(v);
  // TFree itself is accepted, although the "display" table stops just before it.
  if (t < 0 || t > TFree) return Error(range, 0, int(TFree));
  return IntToHd(table[t]);
}

Handle FunNUMBERHANDLES(Handle call) {
  return TypeCounter(call, "usage: NUMBER_HANDLES( <type> )",
                     "NUMBER_HANDLES: <type> must lie in [%d,%d]", KorvelStatTotal);
}

Handle FunSIZEHANDLES(Handle call) {
  return TypeCounter(call, "usage: SIZE_HANDLES( <type> )", "SIZE_HANDLES: <type> must lie in [%d,%d]",
                     KorvelStatTSize);
}

Handle FunCoefficients(Handle call) {
  const char *usage = "usage: Coefficients( <list>, <int> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle radices = EvalArg(call, 1);
  Handle n = EvalArg(call, 2);
  if (!IS_LIST(radices) || !IsSmallInt(n)) return Error(usage);
  int k = LEN_LIST(radices);
  Handle res = NewPlist(k);
  int32_t v = HdToInt(n);
  if (v < 0) return Error("Coefficients: <int> must be non negative");
  int i = k;
  // Digits are taken from the last radix backwards. With radices [7,24,60] and 1500, the steps
  // give 1500 mod 60 = 0, 25 mod 24 = 1 and 1 mod 7 = 1, so the result is [1,1,0]. What remains of
  // v after the first radix is dropped.
  for (; i >= 1 && v > 0; i--) {
    Handle r = ELMF_LIST(radices, i);
    if (r == 0 || !IsSmallInt(r) || HdToInt(r) <= 0)
      return Error("Coefficients: <list>[%d] must be a positive integer", i);
    int32_t radix = HdToInt(r);
    PtrBag(res)[i] = IntToHd(v % radix);
    v /= radix;
  }
  // Once v is 0 the remaining leading places are 0, and their radices are not checked.
  for (; i >= 1; i--) PtrBag(res)[i] = INT_0;
  return res;
}

// ---- the window command channel ------------------------------------------------

// Appends an integer item: 'I', the decimal digits least significant first
// (none for 0), then '-' or '+'.
static void PutIntItem(std::string &req, int32_t v) {
  req += 'I';
  // Negation is done in 64 bits, since the most negative int32_t has no positive counterpart in 32
  // bits. As an example of the format, -120 becomes "I021-" and 0 becomes "I+".
  uint32_t a = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
  for (; a != 0; a /= 10) req += char('0' + a % 10);
  req += v < 0 ? '-' : '+';
}

// Appends n as exactly eight decimal digits, least significant first.
static void PutLength8(std::string &req, uint32_t n) {
  // A length of 12 is written as "21000000"; the fixed width lets a reader find the text without a
  // separator.
  for (int i = 0; i < 8; i++, n /= 10) req += char('0' + n % 10);
}

Handle FunWindowCmd(Handle call) {
  const char *usage = "usage: WindowCmd( <cmds> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle list = EvalArg(call, 1);
  // IsList also converts the list to the plain layout, which the direct use of LenPlist and PtrBag
  // below depends on.
  if (!IsList(list)) return Error(usage);
  int n = LenPlist(list);
  Handle cmd = n >= 1 ? PtrBag(list)[1] : 0;
  if (cmd == 0 || IsSmallInt(cmd) || BagType(cmd) != TString) return Error("<cmd> must be a string");
  if (LenString(cmd) != 3) return Error("<cmd> is not a valid command");
  // The check runs from the end, so with several bad arguments the highest position is reported. A
  // hole is refused like any other wrong value.
  for (int i = n; i >= 2; i--) {
    Handle a = PtrBag(list)[i];
    if (a != 0 && IsSmallInt(a)) continue;
    if (a == 0 || !IsString(a)) return Error("%d.th argument must be a string or integer", i);
  }

  // The request text is built exactly; the arguments are read again after
  // the checks (IsString may have packed some of them).
  std::string req(StringText(PtrBag(list)[1]), 3);
  // The items follow the three command letters without separators: ["abc", 5, "hi"] yields
  // "abcI5+S20000000hi".
  for (int i = 2; i <= n; i++) {
    Handle a = PtrBag(list)[i];
    if (IsSmallInt(a)) {
      PutIntItem(req, HdToInt(a));
    } else {
      std::string text;
      StringValue(a, text);
      req += 'S';
      PutLength8(req, uint32_t(text.size()));
      req += text;
    }
  }
  const char *answer = SyWinCmd(req.c_str(), int(req.size()));

  Handle res = NewPlist(0);
  int pos = 0;
  const char *p = answer;
  while (*p != '\0') {
    if (*p == 'I') {
      const char *q = p + 1;
      int64_t v = 0, scale = 1;
      bool tooLong = false;
      for (; *q >= '0' && *q <= '9'; q++) {
        // Further digits are refused once scale has passed the immediate range, which keeps v and
        // scale far from overflowing 64 bits.
        if (scale > SmallIntMax) {
          tooLong = true;
        } else {
          v += (*q - '0') * scale;
          scale *= 10;
        }
      }
      if (*q == '-') v = -v;
      // The sign character must exist, because p then moves past it; at the terminating zero that
      // step would leave the answer.
      if (tooLong || !FitsSmallInt(v) || *q == '\0') return Error("unknown return value '%s'", p);
      AssPlist(res, ++pos, IntToHd(int32_t(v)));
      p = q + 1;
    } else if (*p == 'S') {
      uint32_t len = 0, scale = 1;
      int d = 0;
      for (; d < 8 && p[1 + d] >= '0' && p[1 + d] <= '9'; d++, scale *= 10) len += uint32_t(p[1 + d] - '0') * scale;
      // The digit count is tested first: only after eight digits is p + 9 known to lie within the
      // answer, so that strlen may start there.
      if (d < 8 || std::strlen(p + 9) < len) return Error("unknown return value '%s'", p);
      std::string text(p + 9, len);
      Handle s = NewString(text.c_str());
      AssPlist(res, ++pos, s);
      p += 9 + len;
    } else {
      return Error("unknown return value '%s'", p);
    }
  }

  // A first item of 1 reports a failure. It is replaced by a message text, and the whole list
  // becomes the argument of the error.
  if (pos >= 1 && PtrBag(res)[1] == IntToHd(1)) {
    Handle msg = NewString("window system: ");
    PtrBag(res)[1] = msg;
    Resize(res, uint32_t(pos + 1) * 4);
    return Error("FunError", res, 0);
  }
  // Otherwise the first item is a status and is removed by moving the rest down: [0,7,8] becomes
  // [7,8]. The freed last slot is cleared and the length word lowered; an empty answer stays an
  // empty list.
  if (pos >= 1) {
    Handle *w = PtrBag(res);
    for (int i = 1; i < pos; i++) w[i] = w[i + 1];
    w[pos] = 0;
    w[0] = IntToHd(pos - 1);
  }
  return res;
}
