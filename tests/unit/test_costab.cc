// The coset kernels against brute force: MakeCanonical over every relator of
// length up to 6 in the generators 1..3 and their inverses, and
// StandardizeTable over random tables (involutions held in one list or two)
// against a renumbering by first occurrence.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "lists/plist.h"

namespace {

using CosTab = KernelTest;

// The largest cyclic conjugate of the relator or of its inverse, after the
// ends that cancel cyclically are dropped.
std::vector<int> Canonical(std::vector<int> r) {
  size_t i = 0, j = r.size();
  while (i + 1 < j && r[i] == -r[j - 1]) i++, j--;
  r = std::vector<int>(r.begin() + long(i), r.begin() + long(std::max(i, j)));
  if (i == j) r.clear();
  std::vector<int> inv;
  for (auto it = r.rbegin(); it != r.rend(); ++it) inv.push_back(-*it);
  std::vector<int> best;
  for (const auto &w : {r, inv})
    for (size_t k = 0; k < w.size(); k++) {
      std::vector<int> c(w.begin() + long(k), w.end());
      c.insert(c.end(), w.begin(), w.begin() + long(k));
      best = std::max(best, c);
    }
  return best;
}

TEST_F(CosTab, MakeCanonicalAgainstBruteForce) {
  const int letters[] = {-3, -2, -1, 1, 2, 3};
  // One list, refilled for every relator, so that the loop allocates little.
  Handle rel = NewPlist(6);
  int checked = 0;
  for (int len = 1; len <= 6; len++) {
    std::vector<int> digits(size_t(len), 0);
    for (;;) {
      std::vector<int> r;
      for (int d : digits) r.push_back(letters[d]);
      Handle *w = PtrBag(rel);
      for (int k = 1; k <= 6; k++) w[k] = 0;
      for (int k = 0; k < len; k++) w[k + 1] = IntToHd(r[size_t(k)]);
      w[0] = IntToHd(len);
      Call("MakeCanonical", rel);
      ASSERT_EQ(Ints(rel), Canonical(r)) << "relator " << ::testing::PrintToString(r);
      checked++;
      int k = len - 1;
      while (k >= 0 && digits[size_t(k)] == 5) digits[size_t(k--)] = 0;
      if (k < 0) break;
      digits[size_t(k)]++;
    }
  }
  EXPECT_EQ(checked, 6 + 36 + 216 + 1296 + 7776 + 46656);
}

// A random coset table on n cosets: for each generator a random permutation,
// its inverse in the second column; an involution (a random product of
// disjoint transpositions) is held in one list or in two.
struct Table {
  std::vector<std::vector<int>> cols;  // 0-based cosets
  std::vector<bool> shared;            // per generator: one list at both columns
};

Table RandomTable(std::mt19937 &rng, int n, int gens) {
  Table t;
  for (int g = 0; g < gens; g++) {
    std::vector<int> p(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) p[size_t(i)] = i;
    bool invol = rng() % 2 == 0;
    if (invol) {
      std::vector<int> perm = p;
      std::shuffle(perm.begin(), perm.end(), rng);
      for (int i = 0; i + 1 < n; i += 2)
        if (rng() % 3 != 0) std::swap(p[size_t(perm[size_t(i)])], p[size_t(perm[size_t(i + 1)])]);
    } else {
      std::shuffle(p.begin(), p.end(), rng);
    }
    std::vector<int> q(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) q[size_t(p[size_t(i)])] = i;
    t.cols.push_back(p);
    t.cols.push_back(q);
    t.shared.push_back(invol && rng() % 2 == 0);
  }
  return t;
}

// The renumbering by first occurrence of the cosets reachable from coset 0.
std::vector<std::vector<int>> Standard(const Table &t) {
  int n = int(t.cols[0].size()), gens = int(t.cols.size() / 2);
  std::vector<int> number(static_cast<size_t>(n), -1), order{0};
  number[0] = 0;
  for (size_t j = 0; j < order.size(); j++)
    for (int g = 0; g < gens; g++) {
      int c = t.cols[size_t(2 * g)][size_t(order[j])];
      if (number[size_t(c)] < 0) {
        number[size_t(c)] = int(order.size());
        order.push_back(c);
      }
    }
  std::vector<std::vector<int>> s;
  for (const auto &col : t.cols) {
    std::vector<int> v(order.size());
    for (size_t j = 0; j < order.size(); j++) v[j] = number[size_t(col[size_t(order[j])])];
    s.push_back(v);
  }
  return s;
}

TEST_F(CosTab, StandardizeTableAgainstRenumbering) {
  std::mt19937 rng(20260601);
  for (int round = 0; round < 400; round++) {
    int n = 1 + int(rng() % 12), gens = 1 + int(rng() % 3);
    Table t = RandomTable(rng, n, gens);
    Handle table = NewPlist(2 * gens);
    for (int g = 0; g < gens; g++) {
      for (int k = 0; k < 2; k++) {
        std::vector<int> col = t.cols[size_t(2 * g + k)];
        for (int &c : col) c++;
        if (k == 1 && t.shared[size_t(g)]) {
          PtrBag(table)[2 * g + 2] = PtrBag(table)[2 * g + 1];
        } else {
          Handle l = IntList(col);
          PtrBag(table)[2 * g + k + 1] = l;
        }
      }
    }
    Call("StandardizeTable", table);
    std::vector<std::vector<int>> want = Standard(t);
    for (int i = 0; i < 2 * gens; i++) {
      std::vector<int> got = Ints(PtrBag(table)[i + 1]);
      for (int &c : got) c--;
      ASSERT_EQ(got, want[size_t(i)]) << "round " << round << ", column " << i + 1;
    }
  }
}

// A kernel that writes into a set it was given makes it a plain list, as any
// assignment into a set does; one that only reads it leaves it a set.
TEST_F(CosTab, WritingIntoASetMakesItAPlainList) {
  Handle rel = IntList({-2, 1, 3});
  Retype(rel, TSet);
  Call("MakeCanonical", rel);
  EXPECT_EQ(HR(rel)->type, TList);
  EXPECT_EQ(Ints(rel), (std::vector<int>{3, -2, 1}));

  Handle word = IntList({-1, 1, 2});
  Retype(word, TSet);
  Handle tree = NewPlist(5);
  Handle tree1 = IntList({0, 0}), tree2 = IntList({0, 0});
  Handle *t = PtrBag(tree);
  t[1] = tree1, t[2] = tree2, t[3] = IntToHd(2), t[4] = IntToHd(2), t[5] = IntToHd(2);
  EXPECT_EQ(Call("TreeEntry", {tree, word}), IntToHd(2));
  EXPECT_EQ(HR(word)->type, TList);
  EXPECT_EQ(Ints(word), (std::vector<int>{2, 0, 0}));

  Handle copy = Call("CopyRel", rel);
  Handle set = IntList({1, 2});
  Retype(set, TSet);
  Call("CopyRel", set);
  EXPECT_EQ(HR(set)->type, TSet);
  EXPECT_EQ(HR(copy)->type, TList);
}

}  // namespace
