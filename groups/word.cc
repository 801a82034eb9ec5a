// Words in abstract generators: the generator pairs, the conversions between
// plain and sparse words, the arithmetic with free cancellation at the joint
// of the operands, equality, the order, and the printers.
//
// The arithmetic never normalises a whole word: a product, quotient or left
// quotient looks only at the letters (or syllables) where its operands meet,
// then makes its result in one bag with one pass over the operands.  Sparse
// words over one resolved generator list stay sparse; every other mixture is
// computed on plain words.  Results are never changed after they are made, so
// an operand may itself be the result (a * IdWord is a).
//
// Sizes are computed in 64 bits.  A word too long for a bag is asked of the
// storage manager at the largest size, which it cannot give: the program ends
// with its "has no space" message instead of writing past a short bag.
#include "groups/word.h"

#include <string>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "system/system.h"

Handle HdIdWord;

// ---- representation ------------------------------------------------------------

namespace {

constexpr int32_t ExpMin = -32768, ExpMax = 32767;

// The inverse letter; a null letter (no generator) stays null.
inline Handle Inv(Handle x) { return IsAgen(x) ? AgenInverse(x) : 0; }

inline bool IsIdentity(Handle w) {
  return HR(w)->type == TWord ? BagSize(w) == 0 : BagSize(w) <= 6;
}

// Entry idx (from 0) of a resolved generator list when it is an abstract
// generator, else 0.  Only plain-layout lists hold generators.
inline Handle Entry(Handle list, int idx) {
  if (list == 0 || IsSmallInt(list)) return 0;
  int t = HR(list)->type;
  if ((t != TList && t != TSet) || idx < 0 || idx >= LenPlist(list)) return 0;
  Handle e = PtrBag(list)[idx + 1];
  return IsAgen(e) ? e : 0;
}

// The letter a syllable stands for: the list entry, or its inverse for a
// negative exponent.
inline Handle SylLetter(Handle list, int idx, int exp) {
  Handle e = Entry(list, idx);
  return exp < 0 ? Inv(e) : e;
}

inline uint32_t Abs(int e) { return uint32_t(e < 0 ? -e : e); }

// The number of letters of a sparse word.
uint64_t SwordLength(Handle s) {
  uint32_t k = NrSyllables(s);
  const int16_t *d = SwordData(s);
  uint64_t n = 0;
  for (uint32_t i = 0; i < k; i++) n += Abs(d[2 * i + 1]);
  return n;
}

Handle NewSword(Handle list, uint32_t k) {
  Handle s = NewWordBag(TSword, 4 * uint64_t(k) + 6);
  PtrBag(s)[0] = list;
  SwordData(s)[2 * k] = -1;
  return s;
}

Handle OverflowError() { return Error("Words: integer overflow"); }

}  // namespace

Handle NewWordBag(int type, uint64_t size) {
  constexpr uint64_t MaxBagSize = 0xFFFFFFFCu;
  return NewBag(type, uint32_t(size > MaxBagSize ? MaxBagSize : size));
}

// The '+' bag first, then the '-' bag; then each gets the other's handle.
// The name is copied first: it may lie in a bag that the allocation moves.
Handle NewAgenPair(const char *name) {
  std::string text = name;
  uint32_t size = uint32_t(text.size()) + 6;
  Handle plus = NewBag(TAgen, size);
  Handle minus = NewBag(TAgen, size);
  BagData(plus)[4] = '+';
  BagData(minus)[4] = '-';
  std::memcpy(BagData(plus) + 5, text.c_str(), text.size() + 1);
  std::memcpy(BagData(minus) + 5, text.c_str(), text.size() + 1);
  PtrBag(plus)[0] = minus;
  PtrBag(minus)[0] = plus;
  return plus;
}

Handle ResolvedList(Handle list) {
  if (list != 0 && !IsSmallInt(list) && HR(list)->type == TAgGroup)
    return BagSize(list) >= 24 ? PtrBag(list)[5] : 0;
  return list;
}

// ---- generators and conversions ----------------------------------------------------

// The numbers have at most five digits; a larger n is refused before any
// generator is made.
Handle Words(const char *name, int n) {
  std::string base = name;
  if (n > 99999) return Error("Words: integer-string overflow");
  Handle gens = NewPlist(n);
  for (int c = 1; c <= n; c++) {
    Handle plus = NewAgenPair((base + std::to_string(c)).c_str());
    PtrBag(gens)[c] = plus;
  }
  Handle words = NewPlist(n);
  for (int c = 1; c <= n; c++) {
    Handle s = NewSword(gens, 1);
    SwordData(s)[0] = int16_t(c - 1);
    SwordData(s)[1] = 1;
    PtrBag(words)[c] = s;
  }
  return words;
}

Handle SwordWord(Handle list, Handle word) {
  uint32_t n = LenWord(word);
  Handle s = NewWordBag(TSword, 4 * uint64_t(n) + 6);
  PtrBag(s)[0] = list;
  Handle res = ResolvedList(list);
  int len = (res != 0 && !IsSmallInt(res) && (HR(res)->type == TList || HR(res)->type == TSet))
                ? LenPlist(res)
                : 0;
  const Handle *w = WordLetters(word);
  const Handle *l = len > 0 ? PtrBag(res) + 1 : nullptr;
  int16_t *d = SwordData(s);
  uint32_t k = 0;
  for (uint32_t i = 0; i < n;) {
    Handle x = w[i];
    uint32_t run = 1;
    while (i + run < n && w[i + run] == x) run++;
    Handle y = Inv(x);
    int idx = len - 1;
    while (idx >= 0 && (x == 0 || (l[idx] != x && l[idx] != y))) idx--;
    if (idx < 0) return HdFalse;
    if (run > uint32_t(ExpMax)) return Error("SwordWord: exponent overflow");
    d[2 * k] = int16_t(idx);
    d[2 * k + 1] = int16_t(l[idx] == x ? int32_t(run) : -int32_t(run));
    k++;
    i += run;
  }
  d[2 * k] = -1;
  Resize(s, 4 * k + 6);
  return s;
}

Handle WordSword(Handle sword) {
  Handle w = NewWordBag(TWord, 4 * SwordLength(sword));
  Handle list = ResolvedList(SwordList(sword));
  uint32_t k = NrSyllables(sword);
  const int16_t *d = SwordData(sword);
  Handle *out = WordLetters(w);
  for (uint32_t i = 0; i < k; i++) {
    int e = d[2 * i + 1];
    Handle x = SylLetter(list, d[2 * i], e);
    for (uint32_t j = Abs(e); j > 0; j--) *out++ = x;
  }
  return w;
}

Handle SwordSword(Handle list, Handle sword) {
  if (SwordList(sword) == list) return sword;
  return SwordWord(list, WordSword(sword));
}

// ---- the order of generators ---------------------------------------------------------

static bool AgenLess(Handle x, Handle y) {
  if (x == y) return false;
  if (!IsAgen(x)) return true;  // a null letter sorts first
  if (!IsAgen(y)) return false;
  if (AgenInverse(x) == y) return AgenSign(x) == '+';
  int c = SyStrcmp(AgenName(x), AgenName(y));
  if (c != 0) return c < 0;
  Handle px = AgenSign(x) == '+' ? x : AgenInverse(x);
  Handle py = AgenSign(y) == '+' ? y : AgenInverse(y);
  return px < py;
}

Handle LtAgen(Handle x, Handle y) { return BoolHd(AgenLess(x, y)); }

// ---- inverses and products -------------------------------------------------------------

// The inverse of a word that is not the identity: a plain word's letters
// inverted in reverse order, a sparse word's syllables in reverse order with
// negated exponents over its resolved list.  An exponent -32768, whose
// negation has no 16-bit form, is reported as an overflow.
static Handle InverseWord(Handle w) {
  if (HR(w)->type == TWord) {
    uint32_t n = LenWord(w);
    Handle r = NewBag(TWord, 4 * n);
    const Handle *a = WordLetters(w);
    Handle *o = WordLetters(r);
    for (uint32_t i = 0; i < n; i++) o[i] = Inv(a[n - 1 - i]);
    return r;
  }
  uint32_t k = NrSyllables(w);
  for (uint32_t i = 0; i < k; i++)
    if (SwordData(w)[2 * i + 1] == ExpMin) return OverflowError();
  Handle r = NewSword(ResolvedList(SwordList(w)), k);
  const int16_t *a = SwordData(w);
  int16_t *o = SwordData(r);
  for (uint32_t i = 0; i < k; i++) {
    o[2 * i] = a[2 * (k - 1 - i)];
    o[2 * i + 1] = int16_t(-a[2 * (k - 1 - i) + 1]);
  }
  return r;
}

// a * b for plain words: the letters of a not cancelled, then those of b.
static Handle ProdPlain(Handle a, Handle b) {
  uint32_t na = LenWord(a), nb = LenWord(b);
  if (na == 0) return b;
  if (nb == 0) return a;
  const Handle *x = WordLetters(a), *y = WordLetters(b);
  uint32_t c = 0;
  while (c < na && c < nb && Inv(x[na - 1 - c]) == y[c]) c++;
  if (c == na && c == nb) return HdIdWord;
  Handle r = NewWordBag(TWord, 4 * (uint64_t(na - c) + (nb - c)));
  Handle *o = WordLetters(r);
  std::memcpy(o, WordLetters(a), 4 * size_t(na - c));
  std::memcpy(o + (na - c), WordLetters(b) + c, 4 * size_t(nb - c));
  return r;
}

// a * b^-1 for plain words: cancels while the last letters agree.
static Handle QuoPlain(Handle a, Handle b) {
  uint32_t na = LenWord(a), nb = LenWord(b);
  const Handle *x = WordLetters(a), *y = WordLetters(b);
  uint32_t c = 0;
  while (c < na && c < nb && x[na - 1 - c] == y[nb - 1 - c]) c++;
  if (c == na && c == nb) return HdIdWord;
  uint32_t ka = na - c, kb = nb - c;
  Handle r = NewWordBag(TWord, 4 * (uint64_t(ka) + kb));
  Handle *o = WordLetters(r);
  x = WordLetters(a);
  y = WordLetters(b);
  std::memcpy(o, x, 4 * size_t(ka));
  for (uint32_t i = 0; i < kb; i++) o[ka + i] = Inv(y[kb - 1 - i]);
  return r;
}

// a^-1 * b for plain words: cancels while the first letters agree.
static Handle ModPlain(Handle a, Handle b) {
  uint32_t na = LenWord(a), nb = LenWord(b);
  const Handle *x = WordLetters(a), *y = WordLetters(b);
  uint32_t c = 0;
  while (c < na && c < nb && x[c] == y[c]) c++;
  if (c == na && c == nb) return HdIdWord;
  uint32_t ka = na - c, kb = nb - c;
  Handle r = NewWordBag(TWord, 4 * (uint64_t(ka) + kb));
  Handle *o = WordLetters(r);
  x = WordLetters(a);
  y = WordLetters(b);
  for (uint32_t i = 0; i < ka; i++) o[i] = Inv(x[na - 1 - i]);
  std::memcpy(o + ka, y + c, 4 * size_t(kb));
  return r;
}

// The three sparse cases, for two sparse words over one resolved list.  The
// syllable (i, e) is read as the pair d[2i], d[2i+1].

// a * b: cancels the syllables that meet with opposite exponents, then merges
// the two that meet with the same index.
static Handle ProdSword(Handle a, Handle b, Handle list) {
  uint32_t na = NrSyllables(a), nb = NrSyllables(b);
  const int16_t *x = SwordData(a), *y = SwordData(b);
  uint32_t i = na, j = 0;
  while (i > 0 && j < nb && x[2 * (i - 1)] == y[2 * j] && x[2 * (i - 1) + 1] == -y[2 * j + 1]) {
    i--;
    j++;
  }
  if (i == 0 && j == nb) return HdIdWord;
  bool merge = i > 0 && j < nb && x[2 * (i - 1)] == y[2 * j];
  int32_t sum = 0;
  if (merge) {
    sum = int32_t(x[2 * (i - 1) + 1]) + y[2 * j + 1];
    if (sum < ExpMin || sum > ExpMax) return OverflowError();
  }
  uint32_t k = i + (nb - j) - (merge ? 1 : 0);
  Handle r = NewSword(list, k);
  int16_t *o = SwordData(r);
  x = SwordData(a);
  y = SwordData(b);
  std::memcpy(o, x, 4 * size_t(i));
  if (merge) {
    o[2 * (i - 1) + 1] = int16_t(sum);
    j++;
  }
  std::memcpy(o + 2 * i, y + 2 * j, 4 * size_t(nb - j));  // a's i syllables come first
  return r;
}

// a * b^-1: cancels equal last syllables, merges a's last with b's last of
// the same index, then b's syllables in reverse order, negated.
static Handle QuoSword(Handle a, Handle b, Handle list) {
  uint32_t na = NrSyllables(a), nb = NrSyllables(b);
  const int16_t *x = SwordData(a), *y = SwordData(b);
  uint32_t i = na, j = nb;
  while (i > 0 && j > 0 && x[2 * (i - 1)] == y[2 * (j - 1)] && x[2 * (i - 1) + 1] == y[2 * (j - 1) + 1]) {
    i--;
    j--;
  }
  if (i == 0 && j == 0) return HdIdWord;
  bool merge = i > 0 && j > 0 && x[2 * (i - 1)] == y[2 * (j - 1)];
  int32_t diff = 0;
  if (merge) {
    diff = int32_t(x[2 * (i - 1) + 1]) - y[2 * (j - 1) + 1];
    if (diff < ExpMin || diff > ExpMax) return OverflowError();
  }
  uint32_t rest = merge ? j - 1 : j;  // b's syllables still to invert
  for (uint32_t t = 0; t < rest; t++)
    if (y[2 * t + 1] == ExpMin) return OverflowError();
  uint32_t k = i + rest;
  Handle r = NewSword(list, k);
  int16_t *o = SwordData(r);
  x = SwordData(a);
  y = SwordData(b);
  std::memcpy(o, x, 4 * size_t(i));
  if (merge) o[2 * (i - 1) + 1] = int16_t(diff);
  for (uint32_t t = 0; t < rest; t++) {
    o[2 * (i + t)] = y[2 * (rest - 1 - t)];
    o[2 * (i + t) + 1] = int16_t(-y[2 * (rest - 1 - t) + 1]);
  }
  return r;
}

// a^-1 * b: cancels equal first syllables; a's remaining syllables in reverse
// order, negated, the first of them merged with b's first of the same index.
static Handle ModSword(Handle a, Handle b, Handle list) {
  uint32_t na = NrSyllables(a), nb = NrSyllables(b);
  const int16_t *x = SwordData(a), *y = SwordData(b);
  uint32_t c = 0;
  while (c < na && c < nb && x[2 * c] == y[2 * c] && x[2 * c + 1] == y[2 * c + 1]) c++;
  if (c == na && c == nb) return HdIdWord;
  bool merge = c < na && c < nb && x[2 * c] == y[2 * c];
  int32_t diff = 0;
  if (merge) {
    diff = int32_t(y[2 * c + 1]) - x[2 * c + 1];
    if (diff < ExpMin || diff > ExpMax) return OverflowError();
  }
  uint32_t from = merge ? c + 1 : c;  // a's syllables to invert: from .. na-1
  for (uint32_t t = from; t < na; t++)
    if (x[2 * t + 1] == ExpMin) return OverflowError();
  uint32_t ka = na - from, kb = nb - c;
  uint32_t k = ka + kb;
  Handle r = NewSword(list, k);
  int16_t *o = SwordData(r);
  x = SwordData(a);
  y = SwordData(b);
  for (uint32_t t = 0; t < ka; t++) {
    o[2 * t] = x[2 * (na - 1 - t)];
    o[2 * t + 1] = int16_t(-x[2 * (na - 1 - t) + 1]);
  }
  std::memcpy(o + 2 * ka, y + 2 * c, 4 * size_t(kb));
  if (merge) o[2 * ka + 1] = int16_t(diff);
  return r;
}

// True for two sparse words over one resolved list, which is put in list;
// otherwise brings both words to plain words.
static bool Align(Handle &a, Handle &b, Handle &list) {
  bool sa = HR(a)->type == TSword, sb = HR(b)->type == TSword;
  if (sa && sb) {
    list = ResolvedList(SwordList(a));
    if (list == ResolvedList(SwordList(b))) return true;
  }
  if (sa) a = WordSword(a);
  if (sb) b = WordSword(b);
  return false;
}

Handle ProdWord(Handle a, Handle b) {
  if (IsIdentity(a)) return b;
  if (IsIdentity(b)) return a;
  Handle list;
  if (Align(a, b, list)) return ProdSword(a, b, list);
  return ProdPlain(a, b);
}

Handle QuoWord(Handle a, Handle b) {
  if (IsIdentity(a)) return PowWI(b, IntToHd(-1));
  if (IsIdentity(b)) return a;
  Handle list;
  if (Align(a, b, list)) return QuoSword(a, b, list);
  if (LenWord(a) == 0) return PowWI(b, IntToHd(-1));
  return QuoPlain(a, b);
}

Handle ModWord(Handle a, Handle b) {
  if (IsIdentity(a)) return b;
  if (IsIdentity(b)) return PowWI(a, IntToHd(-1));
  Handle list;
  if (Align(a, b, list)) return ModSword(a, b, list);
  if (LenWord(b) == 0) return PowWI(a, IntToHd(-1));
  return ModPlain(a, b);
}

// w ^ m for a plain word of n letters and m >= 2, made at once, or 0 when
// the shortcut does not apply.  Let k letters cancel where w meets w.  When
// 2k < n, every joint of two powers of w cancels exactly those k letters (the
// letters next to them survive in both), so the powers that repeated
// squaring forms are all w[0..n-k) (w[k..n-k))^(m-2) w[k..n), and so is their
// product: the result is that word, in one bag and one pass.
static Handle PowPlain(Handle w, uint32_t m) {
  uint32_t n = LenWord(w), k = 0;
  const Handle *x = WordLetters(w);
  while (k < n && Inv(x[n - 1 - k]) == x[k]) k++;
  if (2 * uint64_t(k) >= n) return 0;
  uint64_t mid = n - 2 * k;
  Handle r = NewWordBag(TWord, 4 * (uint64_t(n - k) * 2 + mid * (m - 2)));
  Handle *o = WordLetters(r);
  x = WordLetters(w);
  std::memcpy(o, x, 4 * size_t(n - k));
  // the middle copies, doubling the stretch already written
  uint64_t start = n - k, done = mid, want = mid * (m - 2);
  if (want > 0) {
    std::memcpy(o + start, x + k, 4 * size_t(mid));
    while (done < want) {
      uint64_t c = done < want - done ? done : want - done;
      std::memcpy(o + start + done, o + start, 4 * size_t(c));
      done += c;
    }
  }
  std::memcpy(o + start + want, x + k, 4 * size_t(n - k));
  return r;
}

// w ^ n by repeated squaring (for a plain word, the same word made at once
// where that is possible).  A product that reports an overflow ends the
// power with the value the error returned.
Handle PowWI(Handle w, Handle hn) {
  int32_t n = HdToInt(hn);
  if (n == 0 || IsIdentity(w)) return HdIdWord;
  if (n < 0) {
    w = InverseWord(w);
    if (!IsWordValue(w)) return w;
    n = -n;
  }
  if (n == 1) return w;
  if (HR(w)->type == TWord)
    if (Handle r = PowPlain(w, uint32_t(n))) return r;
  Handle result = HdIdWord;
  while (n > 0) {
    if (n & 1) {
      result = ProdWord(result, w);
      if (!IsWordValue(result)) return result;
      n--;
    } else {
      w = ProdWord(w, w);
      if (!IsWordValue(w)) return w;
      n /= 2;
    }
  }
  return result;
}

// A plain and a sparse operand: the sparse one becomes plain first.
static void Mixed(Handle &a, Handle &b) {
  int ta = HR(a)->type, tb = HR(b)->type;
  if (ta == TSword && tb == TWord) a = WordSword(a);
  if (ta == TWord && tb == TSword) b = WordSword(b);
}

// a ^ b = b^-1 * (a * b).
Handle PowWW(Handle a, Handle b) {
  Mixed(a, b);
  Handle ab = ProdWord(a, b);
  if (!IsWordValue(ab)) return ab;
  Handle bi = PowWI(b, IntToHd(-1));
  if (!IsWordValue(bi)) return bi;
  return ProdWord(bi, ab);
}

// Comm(a, b) = a^-1 * (b^-1 * (a * b)).
Handle CommWord(Handle a, Handle b) {
  Mixed(a, b);
  Handle ab = ProdWord(a, b);
  if (!IsWordValue(ab)) return ab;
  Handle bi = PowWI(b, IntToHd(-1));
  if (!IsWordValue(bi)) return bi;
  Handle t = ProdWord(bi, ab);
  if (!IsWordValue(t)) return t;
  Handle ai = PowWI(a, IntToHd(-1));
  if (!IsWordValue(ai)) return ai;
  return ProdWord(ai, t);
}

// ---- equality and order ---------------------------------------------------------------

namespace {

// Walks the letters of a word run by run: a plain word's letters one at a
// time, a sparse word's syllables as runs.  Nothing here allocates.
struct Runs {
  Handle w, list;
  bool sparse;
  uint32_t pos = 0, end;  // letter or syllable index
  Handle letter = 0;
  uint32_t left = 0;  // letters of the current run not yet consumed

  explicit Runs(Handle word) : w(word) {
    sparse = HR(w)->type == TSword;
    list = sparse ? ResolvedList(SwordList(w)) : 0;
    end = sparse ? NrSyllables(w) : LenWord(w);
  }
  // Loads the next run; false at the end.
  bool Next() {
    if (pos >= end) return false;
    if (sparse) {
      const int16_t *d = SwordData(w);
      int e = d[2 * pos + 1];
      letter = SylLetter(list, d[2 * pos], e);
      left = Abs(e);
    } else {
      letter = WordLetters(w)[pos];
      left = 1;
    }
    pos++;
    return true;
  }
  // Makes sure a letter is available (skipping empty runs); false at the end.
  bool Ready() {
    while (left == 0)
      if (!Next()) return false;
    return true;
  }
};

uint64_t WordLength(Handle w) { return HR(w)->type == TSword ? SwordLength(w) : LenWord(w); }

// The first letters at which two words differ, compared letter by letter;
// answers false when one ends where the other does, with fa, fb the letters.
bool FirstDifference(Handle a, Handle b, Handle &fa, Handle &fb) {
  Runs ra(a), rb(b);
  for (;;) {
    bool ha = ra.Ready(), hb = rb.Ready();
    if (!ha || !hb) {
      fa = ha ? ra.letter : 0;
      fb = hb ? rb.letter : 0;
      return ha || hb;
    }
    if (ra.letter != rb.letter) {
      fa = ra.letter;
      fb = rb.letter;
      return true;
    }
    uint32_t m = ra.left < rb.left ? ra.left : rb.left;
    ra.left -= m;
    rb.left -= m;
  }
}

bool SameSwordList(Handle a, Handle b) {
  return ResolvedList(SwordList(a)) == ResolvedList(SwordList(b));
}

}  // namespace

Handle EqWord(Handle a, Handle b) {
  int ta = HR(a)->type, tb = HR(b)->type;
  if (ta == TWord && tb == TWord)
    return BoolHd(BagSize(a) == BagSize(b) && std::memcmp(BagData(a), BagData(b), BagSize(a)) == 0);
  if (ta == TSword && tb == TSword) {
    if (BagSize(a) != BagSize(b)) return HdFalse;
    if (SameSwordList(a, b) && std::memcmp(BagData(a) + 4, BagData(b) + 4, BagSize(a) - 4) == 0)
      return HdTrue;
    // Syllable by syllable: the same letters, the same number of times.
    Handle la = ResolvedList(SwordList(a)), lb = ResolvedList(SwordList(b));
    uint32_t k = NrSyllables(a);
    const int16_t *x = SwordData(a), *y = SwordData(b);
    for (uint32_t i = 0; i < k; i++)
      if (Abs(x[2 * i + 1]) != Abs(y[2 * i + 1]) ||
          SylLetter(la, x[2 * i], x[2 * i + 1]) != SylLetter(lb, y[2 * i], y[2 * i + 1]))
        return HdFalse;
    return HdTrue;
  }
  Handle fa, fb;
  return BoolHd(!FirstDifference(a, b, fa, fb));
}

Handle LtWord(Handle a, Handle b) {
  int ta = HR(a)->type, tb = HR(b)->type;
  if (ta == TWord && tb == TSword) {
    if (EqWord(a, b) == HdTrue) return HdFalse;
    return BoolHd(LtWord(b, a) != HdTrue);
  }
  uint64_t na = WordLength(a), nb = WordLength(b);
  if (na != nb) return BoolHd(na < nb);
  if (ta == TSword && tb == TSword) {
    // Syllable by syllable while they stand for the same letters; at the
    // first difference compare the letters, or, for one letter in runs of
    // different lengths, the letter that follows the shorter run.
    Handle la = ResolvedList(SwordList(a)), lb = ResolvedList(SwordList(b));
    uint32_t ka = NrSyllables(a), kb = NrSyllables(b);
    const int16_t *x = SwordData(a), *y = SwordData(b);
    uint32_t i = 0;
    for (; i < ka && i < kb; i++) {
      int ea = x[2 * i + 1], eb = y[2 * i + 1];
      Handle f = SylLetter(la, x[2 * i], ea), l = SylLetter(lb, y[2 * i], eb);
      if (f != l) return BoolHd(AgenLess(f, l));
      if (Abs(ea) == Abs(eb)) continue;
      if (Abs(ea) < Abs(eb)) {
        Handle next = i + 1 < ka ? SylLetter(la, x[2 * i + 2], x[2 * i + 3]) : 0;
        return BoolHd(AgenLess(next, l));
      }
      Handle next = i + 1 < kb ? SylLetter(lb, y[2 * i + 2], y[2 * i + 3]) : 0;
      return BoolHd(AgenLess(f, next));
    }
    return HdFalse;
  }
  Handle fa, fb;
  if (!FirstDifference(a, b, fa, fb)) return HdFalse;
  return BoolHd(AgenLess(fa, fb));
}

// ---- printing ------------------------------------------------------------------------

// The letters run by run: "name" for a run of one letter, "name^k" for k
// equal letters, k negated for a '-' generator; "~" for a null letter.
static void PrWord(Handle w) {
  uint32_t n = LenWord(w);
  if (n == 0) {
    Pr("IdWord");
    return;
  }
  for (uint32_t i = 0; i < n;) {
    Handle x = WordLetters(w)[i];
    uint32_t k = 1;
    while (i + k < n && WordLetters(w)[i + k] == x) k++;
    if (i > 0) Pr("*");
    if (!IsAgen(x)) {
      for (uint32_t j = 0; j < k; j++) Pr(j == 0 ? "~" : "*~");
    } else {
      int64_t e = AgenSign(x) == '-' ? -int64_t(k) : int64_t(k);
      if (e == 1)
        Pr("%s", AgenName(x));
      else
        Pr("%s^%d", AgenName(x), e);
    }
    i += k;
  }
}

// Syllable by syllable with the names of the list's entries.
static void PrSword(Handle s) {
  uint32_t k = NrSyllables(s);
  if (k == 0) {
    Pr("IdWord");
    return;
  }
  for (uint32_t i = 0; i < k; i++) {
    Handle list = ResolvedList(SwordList(s));
    int idx = SwordData(s)[2 * i], e = SwordData(s)[2 * i + 1];
    Handle g = Entry(list, idx);
    const char *name = g != 0 ? AgenName(g) : "~";
    if (e == 1)
      Pr(i == 0 ? "%s" : "*%s", name);
    else
      Pr(i == 0 ? "%s^%d" : "*%s^%d", name, e);
  }
}

static Handle EvWord(Handle w) { return w; }

// ---- start-up -------------------------------------------------------------------------

void InitWord() {
  InstEvFunc(TWord, EvWord);
  InstEvFunc(TSword, EvWord);
  InstPrFunc(TWord, PrWord);
  InstPrFunc(TSword, PrSword);
  for (int l : {TWord, TSword})
    for (int r : {TWord, TSword}) {
      InstBinOp(TabProd, l, r, ProdWord);
      InstBinOp(TabQuo, l, r, QuoWord);
      InstBinOp(TabMod, l, r, ModWord);
      InstBinOp(TabPow, l, r, PowWW);
      InstBinOp(TabComm, l, r, CommWord);
      InstBinOp(TabEq, l, r, EqWord);
      InstBinOp(TabLt, l, r, LtWord);
    }
  InstBinOp(TabPow, TWord, TInt, PowWI);
  InstBinOp(TabPow, TSword, TInt, PowWI);
  InitWordFuncs();
  HdIdWord = NewBag(TWord, 0);
  InstVar("IdWord", HdIdWord);
}
