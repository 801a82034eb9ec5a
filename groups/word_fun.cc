// The built-ins on words: making generators, lengths, subwords, substitution,
// search, exponent sums, elimination of a generator and the image of a word
// under a map of its generators.
//
// Sparse arguments are made plain first, and every word these functions make
// is plain.  A wrong kind of argument (no word, an integer that is no
// immediate) is a wrong call and reports the usage text.
#include <string>

#include "groups/word.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/string.h"
#include "numbers/integer.h"

namespace {

inline Handle Plain(Handle w) { return HR(w)->type == TSword ? WordSword(w) : w; }

inline Handle Inv(Handle x) { return IsAgen(x) ? AgenInverse(x) : 0; }

// An integer of 64 bits, through the integer arithmetic when it is no immediate.
Handle IntOf(int64_t v) {
  if (FitsSmallInt(v)) return IntToHd(int32_t(v));
  bool neg = v < 0;
  uint64_t m = neg ? uint64_t(-v) : uint64_t(v);
  Handle r = IntToHd(int32_t(m >> 32));
  r = SumInt(ProdInt(r, IntToHd(65536)), IntToHd(int32_t((m >> 16) & 0xFFFF)));
  r = SumInt(ProdInt(r, IntToHd(65536)), IntToHd(int32_t(m & 0xFFFF)));
  return neg ? ProdInt(IntToHd(-1), r) : r;
}

// The only letter of a word of length 1, or 0 for any other word.
Handle OnlyLetter(Handle w) { return LenWord(w) == 1 ? WordLetters(w)[0] : 0; }

}  // namespace

static Handle FunAbstractGenerator(Handle call) {
  const char *usage = "usage: AbstractGenerator( <str> )";
  if (NrArgs(call) != 1) return Error(usage);
  std::string name;
  if (!StringValue(EvalArg(call, 1), name)) return Error(usage);
  Handle gen = NewAgenPair(name.c_str());
  Handle w = NewBag(TWord, 4);
  WordLetters(w)[0] = gen;
  return w;
}

static Handle FunAbstractGenerators(Handle call) {
  const char *usage = "usage: AbstractGenerators( <str>, <n> )";
  if (NrArgs(call) != 2) return Error(usage);
  std::string name;
  if (!StringValue(EvalArg(call, 1), name)) return Error(usage);
  Handle n = EvalArg(call, 2);
  if (!IsSmallInt(n)) return Error(usage);
  if (HdToInt(n) <= 0) return Error("number of words <n> must be positive");
  if (HdToInt(n) > 32768) return Error("number of words <n> must be less than %d", 32767);
  return Words(name.c_str(), HdToInt(n));
}

static Handle FunLenWord(Handle call) {
  const char *usage = "usage: LengthWord( <word> )";
  if (NrArgs(call) != 1) return Error(usage);
  Handle w = EvalArg(call, 1);
  if (!IsWordValue(w)) return Error(usage);
  if (HR(w)->type == TWord) return IntOf(LenWord(w));
  int64_t n = 0;
  uint32_t k = NrSyllables(w);
  for (uint32_t i = 0; i < k; i++) {
    int e = SwordData(w)[2 * i + 1];
    n += e < 0 ? -e : e;
  }
  return IntOf(n);
}

// Evaluates a word and two immediate integers for Subword and
// SubstitutedWord; false for a wrong kind.
static bool WordAndRange(Handle call, Handle &w, int &from, int &to) {
  w = EvalArg(call, 1);
  Handle f = EvalArg(call, 2), t = EvalArg(call, 3);
  if (!IsWordValue(w) || !IsSmallInt(f) || !IsSmallInt(t)) return false;
  from = HdToInt(f);
  to = HdToInt(t);
  w = Plain(w);
  return true;
}

static Handle FunSubword(Handle call) {
  const char *usage = "usage: Subword( <word>, <from>, <to> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle w;
  int from, to;
  if (!WordAndRange(call, w, from, to)) return Error(usage);
  int64_t n = LenWord(w);
  if (from < 1 || from > n) return Error("Subword: illegal <from> value");
  if (to < from || to > n) return Error("Subword: illegal <to> value");
  Handle r = NewBag(TWord, uint32_t(4 * (to - from + 1)));
  std::memcpy(WordLetters(r), WordLetters(w) + (from - 1), BagSize(r));
  return r;
}

static Handle FunSubs(Handle call) {
  const char *usage = "usage: SubstitutedWord( <word>, <from>, <to>, <by> )";
  if (NrArgs(call) != 4) return Error(usage);
  Handle w;
  int from, to;
  if (!WordAndRange(call, w, from, to)) return Error(usage);
  Handle by = EvalArg(call, 4);
  if (!IsWordValue(by)) return Error(usage);
  by = Plain(by);
  int64_t n = LenWord(w), m = LenWord(by);
  if (from < 1 || from > n) return Error("SubstitutedWord: illegal <from> value");
  if (to < from || to > n) return Error("SubstitutedWord: illegal <to> value");
  Handle r = NewWordBag(TWord, uint64_t(4 * (n + m - (to - from + 1))));
  Handle *o = WordLetters(r);
  const Handle *x = WordLetters(w), *y = WordLetters(by);
  int64_t k = 0;
  for (int64_t i = 0; i < from - 1; i++) o[k++] = x[i];
  int64_t j = 0;
  while (k > 0 && j < m && o[k - 1] == Inv(y[j])) {
    k--;
    j++;
  }
  for (; j < m; j++) o[k++] = y[j];
  int64_t i = to;
  while (k > 0 && i < n && o[k - 1] == Inv(x[i])) {
    k--;
    i++;
  }
  for (; i < n; i++) o[k++] = x[i];
  Resize(r, uint32_t(4 * k));
  return r;
}

static Handle FunPosWord(Handle call) {
  const char *usage = "usage: PositionWord( <word>, <sub>[, <from>] )";
  int nargs = NrArgs(call);
  if (nargs != 2 && nargs != 3) return Error(usage);
  Handle w = EvalArg(call, 1);
  Handle sub = EvalArg(call, 2);
  Handle f = nargs == 3 ? EvalArg(call, 3) : IntToHd(1);
  if (!IsWordValue(w) || IsSmallInt(sub) || HR(sub)->type != TWord || !IsSmallInt(f)) return Error(usage);
  int64_t from = HdToInt(f);
  if (from < 1) return Error("PositionWord: illegal <from> value");
  w = Plain(w);
  int64_t n = LenWord(w), m = LenWord(sub);
  const Handle *x = WordLetters(w), *y = WordLetters(sub);
  for (int64_t p = from; p <= n - m + 1; p++)
    if (std::memcmp(x + (p - 1), y, size_t(4 * m)) == 0) return IntOf(p);
  return HdFalse;
}

static Handle FunIsWord(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsWord( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsWord: function must return a value");
  return BoolHd(IsWordValue(v));
}

static Handle FunExpsum(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ExponentSumWord( <word>, <gen> )");
  Handle w = EvalArg(call, 1), g = EvalArg(call, 2);
  const char *usage = "usage: ExponentSumWord( <w>, <g> )";
  if (!IsWordValue(w) || !IsWordValue(g)) return Error(usage);
  w = Plain(w);
  g = Plain(g);
  Handle x = OnlyLetter(g);
  if (x == 0) return Error(usage);
  Handle y = Inv(x);
  int64_t sum = 0;
  uint32_t n = LenWord(w);
  const Handle *l = WordLetters(w);
  for (uint32_t i = 0; i < n; i++) sum += (l[i] == x) - (l[i] == y);
  return IntOf(sum);
}

// Replaces every g in w by the word by and every g^-1 by by's inverse; each
// letter appended first cancels against the last letter kept.
static Handle FunEliminated(Handle call) {
  const char *usage = "usage: EliminatedWord( <word>, <gen>, <by> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle w = EvalArg(call, 1), g = EvalArg(call, 2), by = EvalArg(call, 3);
  if (!IsWordValue(w) || !IsWordValue(g) || !IsWordValue(by)) return Error(usage);
  w = Plain(w);
  g = Plain(g);
  by = Plain(by);
  Handle x = OnlyLetter(g);
  if (x == 0) return Error(usage);
  Handle y = Inv(x);
  uint64_t n = LenWord(w), m = LenWord(by), occ = 0;
  for (uint64_t i = 0; i < n; i++) occ += WordLetters(w)[i] == x || WordLetters(w)[i] == y;
  uint64_t worst = n - occ + occ * m;
  Handle r = NewWordBag(TWord, 4 * worst);
  Handle *o = WordLetters(r);
  const Handle *a = WordLetters(w), *b = WordLetters(by);
  uint64_t k = 0;
  auto append = [&](Handle z) {
    if (k > 0 && o[k - 1] == Inv(z))
      k--;
    else
      o[k++] = z;
  };
  for (uint64_t i = 0; i < n; i++) {
    Handle z = a[i];
    if (z == x)
      for (uint64_t j = 0; j < m; j++) append(b[j]);
    else if (z == y)
      for (uint64_t j = m; j > 0; j--) append(Inv(b[j - 1]));
    else
      append(z);
  }
  Resize(r, uint32_t(4 * k));
  return r;
}

// The image of w under old[i] -> new[i].  The products and powers may run
// code of the language, which may change the lists: the letters of old are
// taken into a word of the function's own when they are checked, and new[i]
// is read afresh where it is needed (a hole, or a position beyond a list
// that shrank, is no value).  Each run of the word is multiplied in inside a
// storage level of its own that keeps only the running result.
static Handle FunMappedWord(Handle call) {
  const char *usage = "usage: MappedWord( <word>, <old>, <new> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle w = EvalArg(call, 1), old = EvalArg(call, 2), nw = EvalArg(call, 3);
  if (!IsWordValue(w)) return Error(usage);
  w = Plain(w);
  if (!IsList(old) || !IsList(nw)) return Error(usage);
  int n = LenPlist(old);
  if (n != LenPlist(nw)) return Error("needs lists of equal length");
  if (n == 0) return Error("needs at least one generator");
  Handle letters = NewBag(TWord, uint32_t(4 * n));
  for (int i = 1; i <= n; i++) {
    Handle e = PtrBag(old)[i];
    if (e != 0 && !IsSmallInt(e) && HR(e)->type == TSword) {
      e = WordSword(e);
      PtrBag(old)[i] = e;
    }
    if (e == 0 || IsSmallInt(e) || HR(e)->type != TWord || LenWord(e) != 1)
      return Error("needs words of length 1");
    WordLetters(letters)[i - 1] = WordLetters(e)[0];
  }
  auto image = [&](int i) {
    Handle v = FetchF(nw, i);
    return v != 0 ? v : HdVoid;
  };
  Handle result = POW(image(1), INT_0);
  uint32_t len = LenWord(w);
  for (uint32_t p = 0; p < len;) {
    Handle x = WordLetters(w)[p];
    uint32_t k = 1;
    while (p + k < len && WordLetters(w)[p + k] == x) k++;
    p += k;
    Handle y = Inv(x);
    int i = n;
    while (i >= 1 && WordLetters(letters)[i - 1] != x && (y == 0 || WordLetters(letters)[i - 1] != y)) i--;
    EnterKernel();
    Handle factor;
    if (i >= 1) {
      int64_t e = WordLetters(letters)[i - 1] == x ? int64_t(k) : -int64_t(k);
      factor = image(i);
      if (e != 1) factor = POW(factor, IntOf(e));
    } else {
      factor = NewBag(TWord, 4);
      WordLetters(factor)[0] = x;
      if (k > 1) factor = POW(factor, IntOf(k));
    }
    result = PROD(result, factor);
    ExitKernel(result != 0 && !IsSmallInt(result) ? result : 0);
  }
  return result;
}

void InitWordFuncs() {
  InstIntFunc("AbstractGenerator", FunAbstractGenerator);
  InstIntFunc("AbstractGenerators", FunAbstractGenerators);
  InstIntFunc("LengthWord", FunLenWord);
  InstIntFunc("Subword", FunSubword);
  InstIntFunc("SubstitutedWord", FunSubs);
  InstIntFunc("PositionWord", FunPosWord);
  InstIntFunc("IsWord", FunIsWord);
  InstIntFunc("ExponentSumWord", FunExpsum);
  InstIntFunc("MappedWord", FunMappedWord);
  InstIntFunc("EliminatedWord", FunEliminated);
}
