// Sets, boolean lists and the generic list built-ins from inside: values of
// code 28 or more (which only kernels below the language make) are no lists
// to any of the built-ins and are mutable entries that keep a list from the
// set type.
#include <gtest/gtest.h>

#include "tests/support/start.h"

#include <initializer_list>
#include <string>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/zem.h"
#include "lists/blister.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/set.h"

namespace {

class ZemEnv : public testing::Environment {
 public:
  void SetUp() override { StartModules(UpToEval); }
};
testing::Environment *const env = testing::AddGlobalTestEnvironment(new ZemEnv);

class Sets : public testing::Test {
 protected:
  void SetUp() override { EnterKernel(); }
  void TearDown() override { ExitKernel(0); }
};

Handle I(int n) { return IntToHd(n); }

Handle L(std::initializer_list<Handle> words) {
  Handle l = NewPlist(int(words.size()));
  int i = 1;
  for (Handle w : words) PtrBag(l)[i++] = w;
  return l;
}

// A variable bound to the value, so that it can be an argument expression.
Handle Var(Handle value) {
  Handle v = NewBag(TVar, 8);
  PtrBag(v)[0] = value;
  return v;
}

Handle Call(const char *name, std::initializer_list<Handle> args) {
  Handle call = NewBag(TFunccall, uint32_t(4 * (args.size() + 1)));
  Handle f = PtrBag(FindIdent(name))[0];
  PtrBag(call)[0] = f;
  int i = 1;
  for (Handle a : args) PtrBag(call)[i++] = Var(a);
  return HandlerOf(f)(call);
}

template <class F>
void ExpectError(F f, const std::string &message) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(f(), ErrorUnwind);
  Pr("%c", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, " + message + "\n");
  EnterKernel();
}

TEST_F(Sets, HighCodesAreNoLists) {
  Handle pc = NewBag(TPcPres, 8);
  EXPECT_EQ(IsSet(pc), 0);
  EXPECT_EQ(IsBlist(pc), 0);
  Handle l = L({I(1)});
  Handle b = L({HdTrue});
  struct Case {
    const char *name;
    std::initializer_list<Handle> args;
    const char *message;
  } cases[] = {
      {"Set", {pc}, "Set: <list> must be a list"},
      {"IsEqualSet", {pc, l}, "IsEqualSet: <set1> must be a list"},
      {"IsSubsetSet", {l, pc}, "IsSubsetSet: <set2> must be a list"},
      {"AddSet", {pc, I(1)}, "AddSet: <set> must be a proper set"},
      {"UniteSet", {l, pc}, "UniteSet: <set2> must be a list"},
      {"IntersectSet", {pc, l}, "IntersectSet: <set1> must be a set"},
      {"BlistList", {l, pc}, "BlistList: <sub> must be a list"},
      {"ListBlist", {pc, b}, "ListBlist: <list> must be a list"},
      {"ListBlist", {l, pc}, "ListBlist: <blist> must be a boolean list"},
      {"SizeBlist", {pc}, "SizeBlist: <blist> must be a boolean list"},
      {"UniteBlist", {b, pc}, "UniteBlist: <blist2> must be a boolean list"},
      {"Length", {pc}, "Length: <list> must be a list"},
      {"Add", {pc, I(1)}, "Add: <list> must be a list"},
      {"Append", {l, pc}, "Append: <list2> must be a list"},
      {"Position", {pc, I(1)}, "Position: <list> must be a list"},
      {"OnPairs", {pc, I(1)}, "OnPairs: <pair> must be a list"},
      {"OnTuples", {pc, I(1)}, "OnTuples: <tuple> must be a list"},
      {"OnSets", {pc, I(1)}, "OnSets: <tuple> must be a set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectError([&] { Call(c.name, c.args); }, c.message);
  }
  EXPECT_EQ(Call("IsSet", {pc}), HdFalse);
  EXPECT_EQ(Call("IsBlist", {pc}), HdFalse);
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
  Call("AddSet", {t, pc});
  EXPECT_EQ(BagType(t), TList);
  Handle u = L({I(1)});
  Call("UniteSet", {u, L({pc})});
  EXPECT_EQ(BagType(u), TList);
  EXPECT_EQ(LenPlist(u), 2);
}

}  // namespace
