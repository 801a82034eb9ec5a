// Characters and strings.  A character is a one-byte bag; a string is the
// packed representation of a list of characters: the bytes and a NUL.  Any
// change a packed string cannot hold first turns it into a plain list of
// characters in place; IsString packs a dense list of characters back.
#include "lists/string.h"

#include <vector>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "system/system.h"

Handle HdChars[256];

static inline uint8_t CharOf(Handle c) { return uint8_t(BagData(c)[0]); }

Handle NewString(const char *text) {
  size_t n = std::strlen(text);
  Handle s = NewBag(TString, uint32_t(n + 1));
  std::memcpy(BagData(s), text, n + 1);
  return s;
}

// ---- characters -----------------------------------------------------------------

static Handle EvChar(Handle hd) { return hd; }

static void PrChar(Handle hd) {
  switch (CharOf(hd)) {
    case '\n': Pr("'\\n'"); break;
    case '\t': Pr("'\\t'"); break;
    case '\r': Pr("'\\r'"); break;
    case '\b': Pr("'\\b'"); break;
    case 3: Pr("'\\c'"); break;
    case '\'': Pr("'\\''"); break;
    case '\\': Pr("'\\\\'"); break;
    default: Pr("'%c'", CharOf(hd)); break;
  }
}

static Handle EqChar(Handle l, Handle r) { return BoolHd(CharOf(l) == CharOf(r)); }
static Handle LtChar(Handle l, Handle r) { return BoolHd(CharOf(l) < CharOf(r)); }

// ---- the string column of the list tables --------------------------------------

static int LenStr(Handle s) { return LenString(s); }

static Handle ElmString(Handle s, int i) {
  if (i > LenString(s)) return Error("List Element: <list>[%d] must have a value", i);
  return HdChars[uint8_t(BagData(s)[i - 1])];
}

static Handle ElmfString(Handle s, int i) { return HdChars[uint8_t(BagData(s)[i - 1])]; }

// Reads the first element, increment and length of a range of positions.
static inline void RangeParts(Handle r, int &first, int &inc, int &len) {
  len = HdToInt(PtrBag(r)[0]);
  first = HdToInt(PtrBag(r)[1]);
  inc = HdToInt(PtrBag(r)[2]);
}

static Handle ElmsString(Handle s, Handle poss) {
  int n = LenString(s);
  if (BagType(poss) == TRange) {
    int f, d, m;
    RangeParts(poss, f, d, m);
    int l = f + d * (m - 1);
    if (f > n) return Error("List Elements: <list>[%d] must have a value", f);
    if (l > n) return Error("List Elements: <list>[%d] must have a value", l);
    Handle res = NewBag(TString, uint32_t(m + 1));
    const char *src = BagData(s);
    char *dst = BagData(res);
    for (int k = 0; k < m; k++) dst[k] = src[f - 1 + k * d];
    return res;
  }
  int m = LEN_LIST(poss);
  Handle res = NewBag(TString, uint32_t(m + 1));
  for (int k = 1; k <= m; k++) {
    int p = HdToInt(ELMF_LIST(poss, k));
    if (p > n) return Error("List Elements: <list>[%d] must have a value", p);
    BagData(res)[k - 1] = BagData(s)[p - 1];
  }
  return res;
}

// Turns a string into a plain list of the shared characters, in place.
static void PlainString(Handle s) {
  int n = LenString(s);
  std::vector<uint8_t> bytes(BagData(s), BagData(s) + n);
  Resize(s, uint32_t(n + 1) * 4);
  Retype(s, TList);
  Handle *w = PtrBag(s);
  w[0] = IntToHd(n);
  for (int k = 0; k < n; k++) w[k + 1] = HdChars[bytes[k]];
}

static Handle AssString(Handle s, int i, Handle v) {
  PlainString(s);
  return AssPlist(s, i, v);
}

static Handle AsssString(Handle s, Handle poss, Handle vals) {
  PlainString(s);
  return TabAsssList[TList](s, poss, vals);
}

static int PosString(Handle s, Handle v, int start) {
  for (int k = start + 1;; k++) {
    // A comparison with a record runs code that may change the string (turn
    // it into a plain list, shorten it): go on through its table.
    if (BagType(s) != TString) return POS_LIST(s, v, k - 1);
    if (k > LenString(s)) return 0;
    Handle c = HdChars[uint8_t(BagData(s)[k - 1])];
    if (c == v || EQ(c, v) == HdTrue) return k;
  }
}

static int IsDenseString(Handle) { return 1; }
static int IsPossString(Handle s) { return LenString(s) == 0; }

int IsString(Handle obj) {
  if (obj == 0 || !IS_LIST(obj)) return 0;
  if (BagType(obj) == TString) return 1;
  int n = LEN_LIST(obj);
  if (n == 0) return 1;
  for (int k = 1; k <= n; k++) {
    Handle e = ELMF_LIST(obj, k);
    if (e == 0 || IsSmallInt(e) || BagType(e) != TChar) return 0;
  }
  // Every entry is a character: the list has the plain layout, and each byte
  // is written before the word it comes from is overwritten.
  for (int k = 1; k <= n; k++) {
    uint8_t c = CharOf(PtrBag(obj)[k]);
    BagData(obj)[k - 1] = char(c);
  }
  BagData(obj)[n] = '\0';
  Retype(obj, TString);
  Resize(obj, uint32_t(n + 1));
  return 1;
}

bool StringValue(Handle v, std::string &text) {
  if (!IsString(v)) return false;
  text = BagType(v) == TString ? StringText(v) : "";
  return true;
}

void PrintString(Handle s) { Pr("%s", StringText(s)); }

static void PrString(Handle s) {
  Pr("\"");
  int n = int(BagSize(s)) - 1;
  for (int k = 0; k < n; k++) {
    uint8_t c = uint8_t(BagData(s)[k]);
    switch (c) {
      case '\n': PutEscape('\\', 'n'); break;
      case '\t': PutEscape('\\', 't'); break;
      case '\r': PutEscape('\\', 'r'); break;
      case '\b': PutEscape('\\', 'b'); break;
      case 3: PutEscape('\\', 'c'); break;
      case '"': PutEscape('\\', '"'); break;
      case '\\': PutEscape('\\', '\\'); break;
      default: Pr("%c", c); break;
    }
  }
  Pr("\"");
}

static Handle EqString(Handle l, Handle r) { return BoolHd(SyStrcmp(StringText(l), StringText(r)) == 0); }
static Handle LtString(Handle l, Handle r) { return BoolHd(SyStrcmp(StringText(l), StringText(r)) < 0); }

static Handle EvMakeString(Handle lit) {
  uint32_t size = BagSize(lit);
  Handle s = NewBag(TString, size);
  std::memcpy(BagData(s), BagData(lit), size);
  return s;
}

static Handle FunIsString(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsString( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsString: function must return a value");
  return BoolHd(IsString(v));
}

void InitString() {
  for (int c = 0; c < 256; c++) {
    HdChars[c] = NewBag(TChar, 1);
    BagData(HdChars[c])[0] = char(c);
  }
  EvTab[TChar] = EvChar;
  PrTab[TChar] = PrChar;
  TabEq[TChar][TChar] = EqChar;
  TabLt[TChar][TChar] = LtChar;

  TabIsList[TString] = 1;
  TabLenList[TString] = LenStr;
  TabElmList[TString] = ElmString;
  TabElmfList[TString] = ElmfString;
  TabElmlList[TString] = ElmfString;
  TabElmrList[TString] = ElmfString;
  TabElmsList[TString] = ElmsString;
  TabAssList[TString] = AssString;
  TabAsssList[TString] = AsssString;
  TabPosList[TString] = PosString;
  TabPlainList[TString] = PlainString;
  TabIsDenseList[TString] = IsDenseString;
  TabIsPossList[TString] = IsPossString;
  EvTab[TString] = EvList;
  PrTab[TString] = PrString;
  PrTab[TMakeString] = PrString;
  TabEq[TString][TString] = EqString;
  TabLt[TString][TString] = LtString;
  EvTab[TMakeString] = EvMakeString;
  InstIntFunc("IsString", FunIsString);
}
