// Sets, boolean lists and the generic list built-ins from inside: values of
// code 28 or more (which only kernels below the language make) are no lists
// to any of the built-ins and are mutable entries that keep a list from the
// set type.
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/zem.h"
#include "lists/blister.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/set.h"

namespace {

using Sets = KernelTest;

// A variable bound to the value, so that it can be an argument expression
// (a value of code 28 or more does not evaluate to itself).
Handle Var(Handle value) {
  Handle v = NewBag(TVar, 8);
  PtrBag(v)[0] = value;
  return v;
}

// The arguments of a call, one letter each: p a value of code 28 or more, l
// the list [ 1 ], b the list [ true ], n the integer 1.  They are made anew
// for each call, since an error closes every storage level.
Handle CallWith(const char *name, const char *args) {
  Handle a[2] = {0, 0};
  for (int k = 0; args[k] != 0; k++)
    a[k] = args[k] == 'p' ? NewBag(TPcPres, 8)
           : args[k] == 'l' ? L({I(1)})
           : args[k] == 'b' ? L({HdTrue})
                            : I(1);
  return args[1] == 0 ? Call(name, {Var(a[0])}) : Call(name, {Var(a[0]), Var(a[1])});
}

TEST_F(Sets, HighCodesAreNoLists) {
  Handle pc = NewBag(TPcPres, 8);
  EXPECT_EQ(IsSet(pc), 0);
  EXPECT_EQ(IsBlist(pc), 0);
  struct Case {
    const char *name, *args, *message;
  } cases[] = {
      {"Set", "p", "Set: <list> must be a list"},
      {"IsEqualSet", "pl", "IsEqualSet: <set1> must be a list"},
      {"IsSubsetSet", "lp", "IsSubsetSet: <set2> must be a list"},
      {"AddSet", "pn", "AddSet: <set> must be a proper set"},
      {"UniteSet", "lp", "UniteSet: <set2> must be a list"},
      {"IntersectSet", "pl", "IntersectSet: <set1> must be a set"},
      {"BlistList", "lp", "BlistList: <sub> must be a list"},
      {"ListBlist", "pb", "ListBlist: <list> must be a list"},
      {"ListBlist", "lp", "ListBlist: <blist> must be a boolean list"},
      {"SizeBlist", "p", "SizeBlist: <blist> must be a boolean list"},
      {"UniteBlist", "bp", "UniteBlist: <blist2> must be a boolean list"},
      {"Length", "p", "Length: <list> must be a list"},
      {"Add", "pn", "Add: <list> must be a list"},
      {"Append", "lp", "Append: <list2> must be a list"},
      {"Position", "pn", "Position: <list> must be a list"},
      {"OnPairs", "pn", "OnPairs: <pair> must be a list"},
      {"OnTuples", "pn", "OnTuples: <tuple> must be a list"},
      {"OnSets", "pn", "OnSets: <tuple> must be a set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectError([&] { CallWith(c.name, c.args); }, c.message);
  }
  EXPECT_EQ(CallWith("IsSet", "p"), HdFalse);
  EXPECT_EQ(CallWith("IsBlist", "p"), HdFalse);
}

TEST_F(Sets, AHighCodeEntryKeepsThePlainType) {
  Handle pc = NewBag(TPcPres, 8);
  // Entries of different kinds are ordered by their type codes, so the list
  // is a set; its entry of code 28 or more may change, so it keeps its type.
  Handle l = L({I(1), pc});
  EXPECT_EQ(IsSet(l), 1);
  EXPECT_EQ(BagType(l), TList);
  Handle s = SetList(L({pc, I(2), I(1), pc}));
  EXPECT_EQ(BagType(s), TList);
  ASSERT_EQ(LenPlist(s), 3);
  EXPECT_EQ(PtrBag(s)[1], I(1));
  EXPECT_EQ(PtrBag(s)[3], pc);
  EXPECT_EQ(BagSize(s), 16u);  // shrunk to exactly its entries
  Handle t = L({I(1)});
  Call("AddSet", {Var(t), Var(pc)});
  EXPECT_EQ(BagType(t), TList);
  Handle u = L({I(1)});
  Call("UniteSet", {Var(u), Var(L({pc}))});
  EXPECT_EQ(BagType(u), TList);
  EXPECT_EQ(LenPlist(u), 2);
}

// The sort of small integers (four chains at a time for the wider distances)
// against a plain reference, on lengths around the distances and on values
// with many duplicates, negatives and the ends of the small-integer range.
TEST_F(Sets, SetListOfSmallIntegersAgainstAReference) {
  std::mt19937 rng(12345);
  std::vector<int> lengths;
  for (int n = 0; n <= 130; n++) lengths.push_back(n);
  for (int n : {364, 365, 1093, 1094, 3280, 9841, 29524, 100000}) lengths.push_back(n);
  for (int n : lengths)
    for (int spread : {2, 50, 1 << 28}) {
      std::uniform_int_distribution<int> value(spread == 1 << 28 ? SmallIntMin : -spread,
                                               spread == 1 << 28 ? SmallIntMax : spread);
      std::vector<int> v(n);
      for (int &x : v) x = value(rng);
      if (n > 3) v[n / 2] = SmallIntMin, v[n / 3] = SmallIntMax;
      Handle l = NewPlist(n);
      for (int i = 0; i < n; i++) PtrBag(l)[i + 1] = I(v[i]);
      Handle s = SetList(l);
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      SCOPED_TRACE(testing::Message() << "length " << n << " spread " << spread);
      ASSERT_EQ(BagType(s), TSet);
      ASSERT_EQ(LenPlist(s), int(v.size()));
      EXPECT_EQ(BagSize(s), 4 * (v.size() + 1));
      bool same = true;
      for (size_t i = 0; i < v.size(); i++) same = same && PtrBag(s)[i + 1] == I(v[i]);
      EXPECT_TRUE(same);
    }
}

}  // namespace
