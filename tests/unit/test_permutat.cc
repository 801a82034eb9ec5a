// Permutations from inside: the list actions OnTuplesPerm and OnSetsPerm,
// the arithmetic of 32-bit permutations of small degree (which only a
// literal of more than 65536 points makes in the language) against a plain
// reference, and the scratch bag, which every operation and built-in leaves
// all zero, error paths included.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "groups/permutat.h"
#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/integer.h"

namespace {

using Perm = KernelTest;

// A permutation bag of the given width from its images (points from 1).
Handle MakePerm(bool wide, const std::vector<uint32_t> &images) {
  // The images must already be a permutation of 1..n, since nothing here checks it. An empty
  // vector gives a bag of no bytes, the identity of degree 0.
  uint32_t n = uint32_t(images.size());
  Handle p = NewBag(wide ? TPerm32 : TPerm16, n * (wide ? 4 : 2));
  for (uint32_t i = 0; i < n; i++) {
    // The bag stores points from 0, so the images {3, 2, 1} become the words 2, 1, 0.
    if (wide)
      reinterpret_cast<uint32_t *>(BagData(p))[i] = images[i] - 1;
    else
      reinterpret_cast<uint16_t *>(BagData(p))[i] = uint16_t(images[i] - 1);
  }
  return p;
}

// The images of a permutation bag, points from 1.
std::vector<uint32_t> Images(Handle p) {
  std::vector<uint32_t> r(DegPerm(p));
  // The degree comes from the bag, not from the largest moved point, so trailing fixed points show
  // up in the result.
  for (uint32_t i = 0; i < r.size(); i++)
    r[i] = 1 + (HR(p)->type == TPerm16 ? reinterpret_cast<uint16_t *>(BagData(p))[i]
                                       : reinterpret_cast<uint32_t *>(BagData(p))[i]);
  return r;
}

// The entries start at word 1. They are compared as handles, so a hole is 0 and a large integer
// matches only the very same bag.
std::vector<Handle> Words(Handle l) { return {PtrBag(l) + 1, PtrBag(l) + 1 + LenPlist(l)}; }

bool ScratchIsZero() {
  // The size is read at the time of the call, so the part gained when the scratch bag has grown is
  // checked too.
  for (uint32_t i = 0; i < BagSize(HdPerm); i++)
    if (BagData(HdPerm)[i] != 0) return false;
  return true;
}

// ---- literals ------------------------------------------------------------------

// A literal (1,2)(3)(3)...(3) with `ones` one-point cycles, all of them the
// same cycle bag.
Handle OnePointLiteral(uint32_t ones) {
  // The literal writes 2 + ones points, but its largest point is 3. Sharing one cycle bag avoids
  // making tens of thousands of equal ones.
  Handle lit = NewBag(TMakePerm, 4 * (ones + 1));
  Handle first = NewBag(TCycle, 8);
  PtrBag(first)[0] = I(1);
  PtrBag(first)[1] = I(2);
  Handle one = NewBag(TCycle, 4);
  PtrBag(one)[0] = I(3);
  PtrBag(lit)[0] = first;
  for (uint32_t i = 1; i <= ones; i++) PtrBag(lit)[i] = one;
  return lit;
}

// The width follows the number of points written, not the degree: 2 + 65534 = 65536 still gives 16
// bits, one point more gives 32, and both permutations have degree 3.
TEST_F(Perm, MoreThan65536PointsWrittenMakeA32BitLiteral) {
  Handle p = EvMakeperm(OnePointLiteral(65534));  // 65536 points
  EXPECT_EQ(BagType(p), TPerm16);
  EXPECT_EQ(Images(p), (std::vector<uint32_t>{2, 1, 3}));
  Handle q = EvMakeperm(OnePointLiteral(65535));  // 65537 points
  EXPECT_EQ(BagType(q), TPerm32);
  EXPECT_EQ(Images(q), (std::vector<uint32_t>{2, 1, 3}));
  // Equality looks at the images alone, so the width makes no difference.
  EXPECT_EQ(EQ(p, q), HdTrue);
  // arithmetic with it is 32-bit, a power keeps its width and degree
  EXPECT_EQ(BagType(PROD(p, q)), TPerm32);
  EXPECT_EQ(BagType(PROD(p, p)), TPerm16);
  Handle sq = POW(q, I(2));
  EXPECT_EQ(BagType(sq), TPerm32);
  // The square of (1,2) is the identity, yet all three points stay stored.
  EXPECT_EQ(Images(sq), (std::vector<uint32_t>{1, 2, 3}));
}

// ---- the list actions ------------------------------------------------------

TEST_F(Perm, OnTuplesMapsEachEntryAndKeepsHoles) {
  // The expected list holds this same handle, so an entry that is no small integer must be passed
  // on as it is, not copied.
  Handle big = PowInt(I(2), I(40));
  struct Case {
    std::vector<uint32_t> perm;
    bool wide;
    std::vector<Handle> tuple, images;
  } cases[] = {
      {{3, 2, 1}, false, {I(3), I(1), I(7)}, {I(1), I(3), I(7)}},
      {{3, 2, 1}, true, {I(3), I(1), I(7)}, {I(1), I(3), I(7)}},
      {{2, 1}, false, {0, I(1), 0, I(2), 0}, {0, I(2), 0, I(1), 0}},
      {{2, 3, 1}, false, {big, I(3), I(268435455)}, {big, I(1), I(268435455)}},
      {{}, false, {}, {}},
  };
  for (const Case &c : cases) {
    Handle tuple = NewPlist(int(c.tuple.size()));
    for (size_t i = 0; i < c.tuple.size(); i++) PtrBag(tuple)[i + 1] = c.tuple[i];
    Handle res = OnTuplesPerm(tuple, MakePerm(c.wide, c.perm));
    EXPECT_EQ(BagType(res), TList);
    EXPECT_EQ(Words(res), c.images);
    // The action builds a new list, so the argument must be unchanged afterwards.
    EXPECT_EQ(Words(tuple), c.tuple);
  }
}

TEST_F(Perm, OnTuplesReportsEachPointBelowOne) {
  // A valid point comes first, so the error arises in the middle of the list, with the result
  // already begun.
  for (int bad : {0, -2}) {
    ExpectError([&] { OnTuplesPerm(L({I(1), I(bad)}), MakePerm(false, {2, 1})); },
                "Perm Op: point must be positive (" + std::to_string(bad) + ")");
  }
}

TEST_F(Perm, OnSetsOfSmallIntegersIsASet) {
  struct Case {
    std::vector<uint32_t> perm;
    bool wide;
    std::vector<Handle> set, images;
  } cases[] = {
      {{3, 2, 1}, false, {I(1), I(2)}, {I(2), I(3)}},
      {{3, 2, 1}, true, {I(1), I(2), I(3), I(9)}, {I(1), I(2), I(3), I(9)}},
      {{4, 3, 2, 1}, false, {I(1), I(2), I(100), I(268435455)}, {I(3), I(4), I(100), I(268435455)}},
      {{5, 4, 3, 2, 1}, false, {I(1), I(2), I(3), I(4), I(5), I(6)}, {I(1), I(2), I(3), I(4), I(5), I(6)}},
      {{}, false, {}, {}},
      // repeated images (what a value returned from an error may cause)
      // are removed, so the result is a set
      {{2, 1}, false, {I(2), I(2), I(3)}, {I(1), I(3)}},
  };
  for (const Case &c : cases) {
    Handle set = NewPlist(int(c.set.size()));
    for (size_t i = 0; i < c.set.size(); i++) PtrBag(set)[i + 1] = c.set[i];
    Handle res = OnSetsPerm(set, MakePerm(c.wide, c.perm));
    EXPECT_EQ(BagType(res), TSet);
    EXPECT_EQ(Words(res), c.images);
    // The bag is cut to one word before the entries plus one for each that is left: {2, 2, 3}
    // under (1,2) gives 1, 1, 3, then {1, 3}, so 12 bytes.
    EXPECT_EQ(BagSize(res), 4 * (c.images.size() + 1));
  }
}

// Large integers among the images make the result a TList instead of a TSet, though it is still
// sorted and free of duplicates.
TEST_F(Perm, OnSetsWithOtherImagesIsASortedPlainList) {
  Handle a = PowInt(I(2), I(40)), b = PowInt(I(2), I(41));
  Handle res = OnSetsPerm(L({I(1), I(2), a, b}), MakePerm(false, {5, 1, 3, 4, 2}));
  EXPECT_EQ(BagType(res), TList);
  EXPECT_EQ(Words(res), (std::vector<Handle>{I(1), I(5), a, b}));
  // equal entries (by =, not by identity) are removed and the bag shrinks
  Handle a2 = PowInt(I(2), I(40));
  res = OnSetsPerm(L({b, a, I(3), a2, I(1)}), MakePerm(false, {3, 2, 1}));
  EXPECT_EQ(BagType(res), TList);
  // Handles are compared here, so of the two equal entries the one that came first, a, must
  // survive and not a2.
  EXPECT_EQ(Words(res), (std::vector<Handle>{I(1), I(3), a, b}));
  EXPECT_EQ(BagSize(res), 4u * 5);
  // the increments of the sort exceed 1 from 14 entries on
  std::vector<Handle> many;
  // Even numbers stay small and odd ones become 2^40 + i, in falling order, so the sort has to mix
  // both kinds of integer. The permutation used is the identity and the entries are distinct, so
  // all 20 must remain.
  for (int i = 20; i >= 1; i--) many.push_back(i % 2 ? SumInt(a, I(i)) : I(i));
  Handle l = NewPlist(20);
  for (int i = 0; i < 20; i++) PtrBag(l)[i + 1] = many[size_t(i)];
  res = OnSetsPerm(l, MakePerm(false, {1}));
  ASSERT_EQ(LenPlist(res), 20);
  for (int i = 1; i < 20; i++) EXPECT_EQ(LT(PtrBag(res)[i], PtrBag(res)[i + 1]), HdTrue) << i;
}

// ---- arithmetic of every width pair against a reference ----------------------

std::vector<uint32_t> RandomImages(std::mt19937 &rng, uint32_t n) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; i++) v[i] = i + 1;
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

// Points beyond the degree are fixed, which lets permutations of different degrees be combined.
uint32_t Img(const std::vector<uint32_t> &p, uint32_t i) { return i <= p.size() ? p[i - 1] : i; }
// The preimage is found by plain search, independent of the kernel's way of inverting. A point
// beyond the degree is not found and maps to itself.
uint32_t Pre(const std::vector<uint32_t> &p, uint32_t i) {
  for (uint32_t j = 1; j <= p.size(); j++)
    if (p[j - 1] == i) return j;
  return i;
}

TEST_F(Perm, EveryWidthPairAgreesWithTheDefinition) {
  std::mt19937 rng(20);
  using Ref = uint32_t (*)(const std::vector<uint32_t> &, const std::vector<uint32_t> &, uint32_t);
  struct Op {
    BinFunc (*table)[NrOpTypes];
    // Permutations act from the right, so the innermost call is applied first. For TabPow with p =
    // (1,2) and q = (2,3), point 1 goes to 1 under the inverse of q, to 2 under p and to 3 under
    // q.
    Ref image;  // the image of point i under the result
  } ops[] = {
      {TabProd, [](auto &p, auto &q, uint32_t i) { return Img(q, Img(p, i)); }},
      {TabQuo, [](auto &p, auto &q, uint32_t i) { return Pre(q, Img(p, i)); }},
      {TabMod, [](auto &p, auto &q, uint32_t i) { return Img(q, Pre(p, i)); }},
      {TabPow, [](auto &p, auto &q, uint32_t i) { return Img(q, Img(p, Pre(q, i))); }},
      {TabComm, [](auto &p, auto &q, uint32_t i) { return Img(q, Img(p, Pre(q, Pre(p, i)))); }},
  };
  for (int round = 0; round < 20; round++) {
    for (bool wp : {false, true})
      for (bool wq : {false, true}) {
        // The degrees are drawn independently, so either operand may be the shorter one and need
        // its missing points taken as fixed.
        uint32_t dp = 1 + rng() % 12, dq = 1 + rng() % 12;
        std::vector<uint32_t> pi = RandomImages(rng, dp), qi = RandomImages(rng, dq);
        Handle p = MakePerm(wp, pi), q = MakePerm(wq, qi);
        uint32_t d = std::max(dp, dq);
        for (const Op &op : ops) {
          Handle r = op.table[BagType(p)][BagType(q)](p, q);
          EXPECT_EQ(BagType(r), wp || wq ? TPerm32 : TPerm16);
          // The result has the larger of the two degrees, even when its last points are fixed.
          ASSERT_EQ(DegPerm(r), d);
          std::vector<uint32_t> want(d);
          for (uint32_t i = 1; i <= d; i++) want[i - 1] = op.image(pi, qi, i);
          EXPECT_EQ(Images(r), want);
        }
        // The order is decided by the first point whose images differ: {1, 3, 2} is less than {2,
        // 1} because 1 < 2 at point 1.
        bool equal = true, less = false;
        for (uint32_t i = 1; i <= d; i++)
          if (Img(pi, i) != Img(qi, i)) {
            equal = false;
            less = Img(pi, i) < Img(qi, i);
            break;
          }
        EXPECT_EQ(EQ(p, q), BoolHd(equal));
        EXPECT_EQ(LT(p, q), BoolHd(less));
        // The same images in the other width must be equal and not less.
        Handle same = MakePerm(!wp, pi);
        EXPECT_EQ(EQ(p, same), HdTrue);
        EXPECT_EQ(LT(p, same), HdFalse);
        EXPECT_TRUE(ScratchIsZero());
      }
  }
}

// ---- the scratch bag ----------------------------------------------------------

TEST_F(Perm, EveryOperationLeavesTheScratchBagZero) {
  std::mt19937 rng(7);
  // degree 5000 grows the scratch bag beyond its first 2000 bytes
  for (uint32_t n : {7u, 1000u, 5000u}) {
    for (bool wide : {false, true}) {
      Handle p = MakePerm(wide, RandomImages(rng, n));
      // This one has the other width and about half the degree, 4 against 7 for instance, so the
      // two quotients below divide by the shorter and by the longer permutation.
      Handle q = MakePerm(!wide, RandomImages(rng, n / 2 + 1));
      // The exponents cover both signs, and both small integers and ones too large for that.
      Handle exps[] = {I(8), I(-8), I(1000003), PowInt(I(2), I(40)), ProdInt(I(-1), PowInt(I(2), I(40)))};
      for (Handle e : exps) {
        POW(p, e);
        EXPECT_TRUE(ScratchIsZero());
      }
      QUO(p, q);
      QUO(q, p);
      EXPECT_TRUE(ScratchIsZero());
      for (const char *f : {"OrderPerm", "SignPerm", "SmallestGeneratorPerm"}) {
        Call(f, {p});
        EXPECT_TRUE(ScratchIsZero()) << f;
      }
      Handle list = NewPlist(int(n));
      // The list n, n-1, ..., 1 is a valid permutation of full degree, so PermList succeeds here;
      // its error exits have their own test.
      for (uint32_t i = 1; i <= n; i++) PtrBag(list)[i] = I(int(n + 1 - i));
      Call("PermList", {list});
      EXPECT_TRUE(ScratchIsZero());
    }
  }
}

// The entries 2 and 3 are valid in each case, so points have already been accepted when the third
// entry fails.
TEST_F(Perm, PermListClearsItsMarksBeforeEachError) {
  struct Case {
    std::vector<Handle> list;
    const char *message;
  } cases[] = {
      {{I(2), I(3), I(2)}, "PermList: <point> 2 must occur only once"},
      {{I(2), I(3), 0}, "PermList: <list>[3] must be defined"},
      {{I(2), I(3), 2}, "PermList: <list>[3] must be integer"},  // 2: 2^40, made below
      {{I(2), I(3), I(4)}, "PermList: <list>[3] must lie in [1..3]"},
  };
  // Each list is made inside the call: the unwinding of an error releases
  // every bag made before it.
  for (const Case &c : cases) {
    // The bare word 2 differs from the list entry I(2), so it can mark the place of the large
    // integer. That integer is a bag, and one made in the table would be released by the first
    // error.
    std::vector<Handle> words = c.list;
    ExpectError(
        [&] {
          Handle l = NewPlist(int(words.size()));
          for (size_t i = 0; i < words.size(); i++)
            PtrBag(l)[i + 1] = words[i] == 2 ? PowInt(I(2), I(40)) : words[i];
          Call("PermList", {l});
        },
        c.message);
    EXPECT_TRUE(ScratchIsZero()) << c.message;
  }
}

}  // namespace
