// Words from inside: the conversions between plain and sparse words that
// the soluble-group and Tietze modules call, sparse words over an ag group
// record, words the language cannot make (null letters, unreduced words, the
// sparse identity), and a word too long for a bag.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/unit/kernel_test.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "groups/word.h"
#include "kernel/eval.h"
#include "kernel/korvel.h"
#include "kernel/zem.h"
#include "lists/plist.h"

namespace {

using Word = KernelTest;

// A plain word of the given letters.
Handle PlainWord(std::initializer_list<Handle> letters) {
  Handle w = NewBag(TWord, uint32_t(4 * letters.size()));
  int i = 0;
  for (Handle x : letters) WordLetters(w)[i++] = x;
  return w;
}
// A plain word of n equal letters.
Handle Repeated(Handle x, uint32_t n) {
  Handle w = NewBag(TWord, 4 * n);
  for (uint32_t i = 0; i < n; i++) WordLetters(w)[i] = x;
  return w;
}
// A sparse word over list from (index, exponent) pairs.
Handle Sparse(Handle list, std::initializer_list<std::pair<int, int>> syllables) {
  Handle s = NewBag(TSword, uint32_t(4 * syllables.size() + 6));
  PtrBag(s)[0] = list;
  int i = 0;
  for (auto [idx, e] : syllables) {
    SwordData(s)[2 * i] = int16_t(idx);
    SwordData(s)[2 * i + 1] = int16_t(e);
    i++;
  }
  SwordData(s)[2 * i] = -1;
  return s;
}
std::vector<std::pair<int, int>> Syllables(Handle s) {
  std::vector<std::pair<int, int>> r;
  for (uint32_t i = 0; i < NrSyllables(s); i++) r.push_back({SwordData(s)[2 * i], SwordData(s)[2 * i + 1]});
  return r;
}
using Syl = std::vector<std::pair<int, int>>;

// The generators list of Words(name, n) and its '+' generators.
struct Gens {
  Handle words, list;
  Handle Gen(int i) const { return PtrBag(list)[i]; }
};
Gens MakeGens(const char *name, int n) {
  Gens g;
  g.words = Words(name, n);
  g.list = SwordList(PtrBag(g.words)[1]);
  return g;
}

// An ag group record standing for the list: a record bag of the group
// type whose third component is the list (the names do not matter here).
Handle AgRecord(Handle list) {
  Handle rec = NewBag(TRec, 15 * 8);
  PtrBag(rec)[5] = list;
  Retype(rec, TAgGroup);
  return rec;
}

TEST_F(Word, WordsMakesPairsAndSparseGenerators) {
  Gens g = MakeGens("x", 3);
  ASSERT_EQ(LenPlist(g.words), 3);
  ASSERT_EQ(LenPlist(g.list), 3);
  for (int i = 1; i <= 3; i++) {
    Handle s = PtrBag(g.words)[i];
    EXPECT_EQ(BagType(s), TSword);
    EXPECT_EQ(BagSize(s), 10u);
    EXPECT_EQ(SwordList(s), g.list);
    EXPECT_EQ(Syllables(s), (Syl{{i - 1, 1}}));
    Handle plus = g.Gen(i), minus = AgenInverse(plus);
    EXPECT_EQ(AgenSign(plus), '+');
    EXPECT_EQ(AgenSign(minus), '-');
    EXPECT_EQ(AgenInverse(minus), plus);
    EXPECT_EQ(std::string(AgenName(plus)), "x" + std::to_string(i));
    EXPECT_EQ(std::string(AgenName(minus)), "x" + std::to_string(i));
    EXPECT_EQ(BagSize(plus), 8u);
  }
}

TEST_F(Word, WordsRefusesANumberOfSixDigits) {
  ExpectError([] { Words("g", 100000); }, "Words: integer-string overflow");
}

TEST_F(Word, SwordWordRunsAndTheHighestIndex) {
  Gens g = MakeGens("x", 3);
  Handle x1 = g.Gen(1), x2 = g.Gen(2), x3 = g.Gen(3);
  Handle w = PlainWord({x1, x1, AgenInverse(x2), x3, x3, x3, AgenInverse(x1)});
  Handle s = SwordWord(g.list, w);
  EXPECT_EQ(BagType(s), TSword);
  EXPECT_EQ(BagSize(s), 4u * 4 + 6);
  EXPECT_EQ(SwordList(s), g.list);
  EXPECT_EQ(Syllables(s), (Syl{{0, 2}, {1, -1}, {2, 3}, {0, -1}}));
  EXPECT_EQ(SwordData(s)[8], -1);
  EXPECT_EQ(EqWord(WordSword(s), w), HdTrue);
  // a letter listed twice is found at its last place
  Handle twice = NewPlist(3);
  PtrBag(twice)[1] = x1;
  PtrBag(twice)[2] = x2;
  PtrBag(twice)[3] = x1;
  EXPECT_EQ(Syllables(SwordWord(twice, PlainWord({x1, x2}))), (Syl{{2, 1}, {1, 1}}));
  // a letter of no entry
  Handle a = PtrBag(MakeGens("a", 1).list)[1];
  EXPECT_EQ(SwordWord(g.list, PlainWord({x1, a})), HdFalse);
  // the identity
  Handle id = SwordWord(g.list, HdIdWord);
  EXPECT_EQ(BagSize(id), 6u);
  EXPECT_EQ(EqWord(id, HdIdWord), HdTrue);
  EXPECT_EQ(EqWord(HdIdWord, id), HdTrue);
  EXPECT_EQ(Printed(id), "IdWord");
}

TEST_F(Word, SwordWordRefusesARunOf32768Letters) {
  Gens g = MakeGens("x", 1);
  Handle x = g.Gen(1);
  EXPECT_EQ(Syllables(SwordWord(g.list, Repeated(x, 32767))), (Syl{{0, 32767}}));
  EXPECT_EQ(Syllables(SwordWord(g.list, Repeated(AgenInverse(x), 32767))), (Syl{{0, -32767}}));
  // The unwinding frees what the test made: each call makes its own.
  ExpectError(
      [] {
        Gens h = MakeGens("x", 1);
        SwordWord(h.list, Repeated(h.Gen(1), 32768));
      },
      "SwordWord: exponent overflow");
  // also for inverse letters, although -32768 is an exponent
  ExpectError(
      [] {
        Gens h = MakeGens("x", 1);
        SwordWord(h.list, Repeated(AgenInverse(h.Gen(1)), 32768));
      },
      "SwordWord: exponent overflow");
}

TEST_F(Word, SwordSwordKeepsAWordOverTheSameList) {
  Gens g = MakeGens("x", 2), h = MakeGens("x", 2);
  Handle s = Sparse(g.list, {{1, 2}, {0, -1}});
  EXPECT_EQ(SwordSword(g.list, s), s);
  // over another list: the letters of g are not letters of h
  EXPECT_EQ(SwordSword(h.list, s), HdFalse);
  // a list that holds the same generators in another order
  Handle rev = NewPlist(2);
  PtrBag(rev)[1] = g.Gen(2);
  PtrBag(rev)[2] = g.Gen(1);
  Handle t = SwordSword(rev, s);
  EXPECT_EQ(SwordList(t), rev);
  EXPECT_EQ(Syllables(t), (Syl{{0, 2}, {1, -1}}));
  EXPECT_EQ(EqWord(t, s), HdTrue);
}

// A sparse word headed by an ag group record is a word over the record's
// list of abstract generators: it converts, prints, compares and computes
// as one over that list, and a product stays sparse over the list itself.
TEST_F(Word, AnAgGroupRecordStandsForItsWords) {
  Gens g = MakeGens("x", 2);
  Handle rec = AgRecord(g.list);
  EXPECT_EQ(ResolvedList(rec), g.list);
  EXPECT_EQ(ResolvedList(g.list), g.list);
  Handle s = Sparse(rec, {{0, 2}, {1, -3}});
  EXPECT_EQ(Printed(s), "x1^2*x2^-3");
  Handle w = WordSword(s);
  EXPECT_EQ(LenWord(w), 5u);
  EXPECT_EQ(WordLetters(w)[0], g.Gen(1));
  EXPECT_EQ(WordLetters(w)[4], AgenInverse(g.Gen(2)));
  Handle t = Sparse(g.list, {{1, 3}, {0, 1}});
  EXPECT_EQ(EqWord(s, Sparse(g.list, {{0, 2}, {1, -3}})), HdTrue);
  Handle p = ProdWord(s, t);
  ASSERT_EQ(BagType(p), TSword);
  EXPECT_EQ(SwordList(p), g.list);
  EXPECT_EQ(Syllables(p), (Syl{{0, 3}}));
  EXPECT_EQ(ProdWord(s, PowWI(s, IntToHd(-1))), HdIdWord);
  EXPECT_EQ(LtWord(t, s), HdTrue);  // the shorter first
  EXPECT_EQ(LtWord(s, t), HdFalse);
  EXPECT_EQ(LtWord(s, Sparse(g.list, {{0, 2}, {1, 3}})), HdFalse);  // x2 < x2^-1
  EXPECT_EQ(LtWord(Sparse(g.list, {{0, 2}, {1, 3}}), s), HdTrue);
  // an element made earlier keeps its generators when the record turns into
  // a copy of its old list
  Handle old = NewBag(TList, 12);
  std::memcpy(PtrBag(old), PtrBag(g.list), 12);
  Handle r2 = AgRecord(old);
  Handle e = Sparse(r2, {{1, 1}});
  Resize(r2, 12);
  std::memcpy(PtrBag(r2), PtrBag(old), 12);
  Retype(r2, TList);
  EXPECT_EQ(Printed(e), "x2");
  EXPECT_EQ(EqWord(e, PtrBag(g.words)[2]), HdTrue);
  // SwordSword compares the unresolved lists
  EXPECT_NE(SwordSword(g.list, s), s);
  EXPECT_EQ(SwordSword(rec, s), s);
  // a record too short to have the component stands for no generators
  Handle bad = NewBag(TRec, 8);
  Retype(bad, TAgGroup);
  EXPECT_EQ(ResolvedList(bad), 0u);
  Handle u = Sparse(bad, {{0, 1}}), v = Sparse(bad, {{1, 2}});
  Handle uv = ProdWord(u, v);
  EXPECT_EQ(Syllables(uv), (Syl{{0, 1}, {1, 2}}));
  EXPECT_EQ(Printed(uv), "~*~^2");
  EXPECT_EQ(LenWord(WordSword(uv)), 3u);
  EXPECT_EQ(SwordWord(bad, PlainWord({g.Gen(1)})), HdFalse);
}

// The kernel cancels only where the operands meet.
TEST_F(Word, CancellationOnlyAtTheJoint) {
  Gens g = MakeGens("x", 2);
  Handle a = g.Gen(1), ai = AgenInverse(a), b = g.Gen(2);
  Handle u = PlainWord({a, ai});
  Handle bw = PlainWord({b});
  Handle p = ProdWord(bw, u);
  ASSERT_EQ(LenWord(p), 3u);
  EXPECT_EQ(WordLetters(p)[1], a);
  EXPECT_EQ(Printed(p), "x2*x1*x1^-1");
  EXPECT_EQ(LenWord(ProdWord(u, bw)), 3u);
  EXPECT_EQ(LenWord(ProdWord(PlainWord({b, ai}), u)), 2u);  // b a^-1 | a a^-1: one pair cancels
  Handle s = Sparse(g.list, {{0, 1}, {0, -1}});
  Handle q = ProdWord(Sparse(g.list, {{1, 1}}), s);
  EXPECT_EQ(Syllables(q), (Syl{{1, 1}, {0, 1}, {0, -1}}));
}

// Powers of plain words are made at once; they must be the words that
// repeated squaring with cancellation at each joint makes, also for words
// that are not reduced (which only other modules make) and for null letters.
TEST_F(Word, PowersAreThoseOfRepeatedSquaring) {
  Gens g = MakeGens("x", 2);
  Handle letters[5] = {g.Gen(1), AgenInverse(g.Gen(1)), g.Gen(2), AgenInverse(g.Gen(2)), 0};
  auto squaring = [](Handle w, int n) {
    Handle result = HdIdWord;
    while (n > 0) {
      if (n & 1) {
        result = ProdWord(result, w);
        n--;
      } else {
        w = ProdWord(w, w);
        n /= 2;
      }
    }
    return result;
  };
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int t = 0; t < 3000; t++) {
    uint32_t n = 1 + rnd(9);
    Handle w = NewBag(TWord, 4 * n);
    for (uint32_t i = 0; i < n; i++) WordLetters(w)[i] = letters[rnd(t % 3 == 0 ? 5 : 4)];
    int m = 2 + int(rnd(11));
    Handle p = PowWI(w, IntToHd(m)), q = squaring(w, m);
    ASSERT_EQ(BagType(p), TWord);
    ASSERT_EQ(BagSize(p), BagSize(q)) << t;
    ASSERT_EQ(std::memcmp(BagData(p), BagData(q), BagSize(p)), 0) << t;
    if (t % 100 == 99) {
      ExitKernel(0);
      EnterKernel();
      g = MakeGens("x", 2);
      letters[0] = g.Gen(1);
      letters[1] = AgenInverse(g.Gen(1));
      letters[2] = g.Gen(2);
      letters[3] = AgenInverse(g.Gen(2));
    }
  }
  // a long middle stretch doubled many times
  Handle w = PlainWord({g.Gen(1), g.Gen(2), AgenInverse(g.Gen(1))});
  Handle p = PowWI(w, IntToHd(100000));
  ASSERT_EQ(LenWord(p), 100002u);
  EXPECT_EQ(WordLetters(p)[0], g.Gen(1));
  for (uint32_t i = 1; i <= 100000; i++) ASSERT_EQ(WordLetters(p)[i], g.Gen(2));
  EXPECT_EQ(WordLetters(p)[100001], AgenInverse(g.Gen(1)));
}

TEST_F(Word, NullLettersPrintAsTilde) {
  Gens g = MakeGens("x", 1);
  Handle x = g.Gen(1);
  EXPECT_EQ(Printed(PlainWord({x, 0, 0, AgenInverse(x)})), "x1*~*~*x1^-1");
  // a list entry that is no generator
  Handle list = NewPlist(2);
  PtrBag(list)[1] = x;
  PtrBag(list)[2] = IntToHd(5);
  Handle s = Sparse(list, {{1, 2}, {0, 1}, {7, -1}});
  EXPECT_EQ(Printed(s), "~^2*x1*~^-1");
  Handle w = WordSword(s);
  ASSERT_EQ(LenWord(w), 4u);
  EXPECT_EQ(WordLetters(w)[0], 0u);
  EXPECT_EQ(WordLetters(w)[2], x);
  EXPECT_EQ(SwordWord(g.list, w), HdFalse);
}

TEST_F(Word, TheSparseIdentity) {
  Gens g = MakeGens("x", 1);
  Handle id = Sparse(g.list, {});
  Handle x = PtrBag(g.words)[1];
  EXPECT_EQ(ProdWord(id, x), x);
  EXPECT_EQ(ProdWord(x, id), x);
  EXPECT_EQ(QuoWord(x, id), x);
  EXPECT_EQ(ModWord(id, x), x);
  EXPECT_EQ(PowWI(id, IntToHd(5)), HdIdWord);
  EXPECT_EQ(LtWord(id, HdIdWord), HdFalse);
  EXPECT_EQ(LtWord(HdIdWord, id), HdFalse);
  EXPECT_EQ(LtWord(id, x), HdTrue);
}

TEST_F(Word, LtAgenAnswersBooleans) {
  Gens g = MakeGens("a", 1), h = MakeGens("a", 1);
  Handle x = g.Gen(1), y = h.Gen(1);
  EXPECT_EQ(LtAgen(x, x), HdFalse);
  EXPECT_EQ(LtAgen(x, AgenInverse(x)), HdTrue);
  EXPECT_EQ(LtAgen(AgenInverse(x), x), HdFalse);
  // generators named "a1" of two pairs: by the handles of the '+' members
  bool less = x < y;
  EXPECT_EQ(LtAgen(x, y), BoolHd(less));
  EXPECT_EQ(LtAgen(AgenInverse(x), y), BoolHd(less));
  EXPECT_EQ(LtAgen(y, AgenInverse(x)), BoolHd(!less));
}

// The largest number of generators AbstractGenerators makes.  (Far too slow
// with a collection on every allocation.)
TEST(WordProgram, AbstractGenerators32768) {
#if ZEM_GC_STRESS
  GTEST_SKIP();
#endif
  RunResult r = RunProgram(ZEM_BINARY, {"-q", "-r", "-n"},
                           "big := AbstractGenerators(\"y\", 32768);;\n"
                           "[ big[1], big[32768], big[32768] * big[1], LengthWord(big[32768] ^ -5) ];\n");
  EXPECT_EQ(r.out, "[ y1, y32768, y32768*y1, 5 ]\n");
  EXPECT_EQ(r.err, "");
}

// A word whose letters need more than 2^32 bytes ends the program as any
// bag the storage manager cannot get, instead of wrapping its size.
TEST(WordProgram, AWordTooLongForABagHasNoSpace) {
  RunResult r = RunProgram(ZEM_BINARY, {"-q", "-r", "-n"},
                           "g := AbstractGenerators(\"g\", 2);;\n"
                           "w := (g[1]^32767 * g[2]^32767)^16385;; LengthWord(w);\n"
                           "w * AbstractGenerator(\"a\");\n");
  EXPECT_EQ(r.out, "1073774590\n");
  EXPECT_NE(r.err.find("Korvel: has no space for a bag of type wrd"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
}

}  // namespace
