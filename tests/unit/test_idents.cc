// The identifier and record-name tables, completion, and the scope stack.
#include <gtest/gtest.h>

#include "tests/support/start.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "system/system.h"

namespace {

class IdentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModules(UpToIdents); }
  void TearDown() override {
    while (TopStack > 0) PopFunction();
  }
};

uint32_t Slots(Handle table) { return BagSize(table) / 4; }

// A function literal as the reader builds it: body, n + m variables, the
// frame word and the trailer with the two 16-bit counts.
Handle MakeFunc(const std::vector<std::string> &names, int16_t nargs, int16_t nlocals) {
  Handle f = NewBag(TMakeFunc, uint32_t(4 * names.size() + 12));
  for (size_t i = 0; i < names.size(); i++) {
    Handle v = NewVar(names[i].c_str());
    PtrBag(f)[i + 1] = v;
  }
  int16_t counts[2] = {nargs, nlocals};
  std::memcpy(BagData(f) + BagSize(f) - 4, counts, 4);
  return f;
}

TEST_F(IdentsTest, VariablesAreFoundByNameAndMadeOnce) {
  Handle x = FindIdent("zx_var");
  EXPECT_EQ(BagType(x), TVar);
  EXPECT_EQ(BagSize(x), std::strlen("zx_var") + 5);
  EXPECT_EQ(PtrBag(x)[0], 0u);
  EXPECT_STREQ(VarName(x), "zx_var");
  int before = NrIdenttab;
  EXPECT_EQ(FindIdent("zx_var"), x);
  EXPECT_EQ(NrIdenttab, before);
  EXPECT_NE(FindIdent("zx_va"), x);
  EXPECT_EQ(NrIdenttab, before + 1);

  // Names with bytes above 127 and long names are ordinary keys.
  Handle accented = FindIdent("caf\xe9");
  EXPECT_EQ(FindIdent("caf\xe9"), accented);
  std::string longName(1023, 'L');
  Handle l = FindIdent(longName.c_str());
  EXPECT_EQ(FindIdent(longName.c_str()), l);
  EXPECT_STREQ(VarName(l), longName.c_str());

  // NewVar makes a variable that the table does not know.
  before = NrIdenttab;
  Handle loose = NewVar("zx_loose");
  EXPECT_EQ(BagType(loose), TVar);
  EXPECT_STREQ(VarName(loose), "zx_loose");
  EXPECT_EQ(NrIdenttab, before);
  EXPECT_NE(FindIdent("zx_loose"), loose);
}

TEST_F(IdentsTest, RecordNamesAreInterned) {
  Handle a = FindRecname("zcomp");
  EXPECT_EQ(BagType(a), TRecName);
  EXPECT_EQ(BagSize(a), 6u);
  EXPECT_STREQ(RecnameText(a), "zcomp");
  EXPECT_EQ(FindRecname("zcomp"), a);
  EXPECT_NE(FindRecname("zcomq"), a);
  // The two tables are separate.
  int vars = NrIdenttab;
  FindRecname("zonly_a_record_name");
  EXPECT_EQ(NrIdenttab, vars);
  EXPECT_EQ(iscomplete(const_cast<char *>("zonly_a_record_name"), 19, 0), 0);
  EXPECT_EQ(iscomplete(const_cast<char *>("zonly_a_record_name"), 19, 1), 1);
}

// Adds names until the table has count entries; answers them.
std::vector<Handle> FillTo(int target, int &count, Handle (*find)(const char *),
                           const std::string &prefix, std::vector<Handle> made = {}) {
  while (count < target) made.push_back(find((prefix + std::to_string(made.size())).c_str()));
  return made;
}

TEST_F(IdentsTest, TablesGrowAtThe665thEntry) {
  InitIdents();  // fresh tables of 997 slots
  ASSERT_EQ(Slots(HdIdenttab), 997u);
  ASSERT_EQ(Slots(HdRectab), 997u);
  for (auto [table, count, find] :
       {std::tuple<Handle *, int *, Handle (*)(const char *)>{&HdIdenttab, &NrIdenttab, FindIdent},
        {&HdRectab, &NrRectab, FindRecname}}) {
    std::vector<Handle> made = FillTo(664, *count, find, "g");
    EXPECT_EQ(Slots(*table), 997u);
    made = FillTo(665, *count, find, "g", made);
    EXPECT_EQ(Slots(*table), 1995u);
    // 3 x 1330 / 2 = 1995: the next growth.
    made = FillTo(1329, *count, find, "g", made);
    EXPECT_EQ(Slots(*table), 1995u);
    made = FillTo(1330, *count, find, "g", made);
    EXPECT_EQ(Slots(*table), 3991u);
    int n = *count;
    for (size_t k = 0; k < made.size(); k++)
      ASSERT_EQ(find(("g" + std::to_string(k)).c_str()), made[k]) << k;
    EXPECT_EQ(*count, n);
  }
}

TEST_F(IdentsTest, NamesHashWithSignedBytes) {
  InitIdents();
  // h = h x 65599 + c over the bytes taken as signed, modulo 2^32; the slot
  // is h modulo the number of slots.
  const char *name = "\xe9t\xff";
  int64_t h = 0;
  for (const char *p = name; *p; p++) {
    int c = (unsigned char)*p >= 128 ? (unsigned char)*p - 256 : (unsigned char)*p;
    h = ((h * 65599 + c) % 4294967296LL + 4294967296LL) % 4294967296LL;
  }
  Handle v = FindIdent(name);
  EXPECT_EQ(PtrBag(HdIdenttab)[h % 997], v);
  Handle r = FindRecname(name);
  EXPECT_EQ(PtrBag(HdRectab)[h % 997], r);
}

TEST_F(IdentsTest, CompletionStepsThroughNamesInOrder) {
  for (const char *n : {"Product", "Print", "PrintTo", "Pr\xe9", "Qr", "PRINT"}) FindIdent(n);
  char buf[CompletionBufferSize];
  std::strcpy(buf, "Pr");
  std::vector<std::string> seen;
  while (completion(buf, 2, 0)) seen.push_back(buf);
  // Bytes compare signed: "Pr\xe9" comes before every ASCII continuation.
  EXPECT_EQ(seen, (std::vector<std::string>{"Pr\xe9", "Print", "PrintTo", "Product"}));
  EXPECT_STREQ(buf, "Product");  // left alone when nothing more is found

  std::strcpy(buf, "Print");
  ASSERT_EQ(completion(buf, 2, 0), 1);
  EXPECT_STREQ(buf, "PrintTo");
  std::strcpy(buf, "Print");
  ASSERT_EQ(completion(buf, 5, 0), 1);
  EXPECT_STREQ(buf, "PrintTo");
  std::strcpy(buf, "zzzzno");
  EXPECT_EQ(completion(buf, 2, 0), 0);
  EXPECT_STREQ(buf, "zzzzno");

  EXPECT_EQ(iscomplete(const_cast<char *>("Print"), 5, 0), 1);
  EXPECT_EQ(iscomplete(const_cast<char *>("Prin"), 4, 0), 0);
  EXPECT_EQ(iscomplete(const_cast<char *>("PrintTo"), 5, 0), 1);  // its first five characters
  EXPECT_EQ(iscomplete(const_cast<char *>("Print"), 5, 1), 0);

  // Record names complete from their own table.
  for (const char *n : {"alpha", "alps", "beta"}) FindRecname(n);
  std::strcpy(buf, "al");
  ASSERT_EQ(completion(buf, 2, 1), 1);
  EXPECT_STREQ(buf, "alpha");
  ASSERT_EQ(completion(buf, 2, 1), 1);
  EXPECT_STREQ(buf, "alps");
  EXPECT_EQ(completion(buf, 2, 1), 0);
}

TEST_F(IdentsTest, CompletionPassesOverNamesThatDoNotFit) {
  std::string longName = "Wlong" + std::string(600, 'g');
  FindIdent(longName.c_str());
  FindIdent("Wlonh");
  char small[512];
  std::strcpy(small, "Wlo");
  ASSERT_EQ(completion(small, 3, 0, sizeof small), 1);
  EXPECT_STREQ(small, "Wlonh");
  char big[CompletionBufferSize];
  std::strcpy(big, "Wlo");
  ASSERT_EQ(completion(big, 3, 0), 1);
  EXPECT_EQ(std::string(big), longName);
}

TEST_F(IdentsTest, ScopesAreSearchedInnermostFirst) {
  Handle g = FindIdent("zglob");
  PtrBag(g)[0] = IntToHd(1);  // bound
  FindIdent("zx");            // a global of the same name as an argument

  Handle outer = MakeFunc({"zx", "zy"}, 1, 1);
  ASSERT_TRUE(PushFunction(outer));
  Handle inner = MakeFunc({"zy", "zz"}, 2, 0);
  ASSERT_TRUE(PushFunction(inner));
  EXPECT_EQ(TopStack, 2);

  EXPECT_EQ(FindIdent("zx"), PtrBag(outer)[1]);
  EXPECT_EQ(IsUndefinedGlobal, 0);
  EXPECT_EQ(FindIdent("zy"), PtrBag(inner)[1]);  // the inner argument hides the outer local
  EXPECT_EQ(FindIdent("zz"), PtrBag(inner)[2]);
  EXPECT_EQ(FindIdent("zglob"), g);
  EXPECT_EQ(IsUndefinedGlobal, 0);  // bound global
  Handle fresh = FindIdent("zfresh");
  EXPECT_EQ(IsUndefinedGlobal, 1);  // new global inside a function
  EXPECT_EQ(FindIdent("zfresh"), fresh);
  EXPECT_EQ(IsUndefinedGlobal, 1);  // still unbound

  PopFunction();
  EXPECT_EQ(FindIdent("zy"), PtrBag(outer)[2]);
  PopFunction();
  EXPECT_EQ(TopStack, 0);
  EXPECT_NE(FindIdent("zx"), PtrBag(outer)[1]);
  FindIdent("zfresh2");
  EXPECT_EQ(IsUndefinedGlobal, 0);  // at top level there is no warning
}

TEST_F(IdentsTest, VariablesAreCountedFromTheBagSize) {
  // A function taking any number of arguments (count -1) and a traced
  // function (local count complemented) still resolve their names.
  Handle anyArgs = MakeFunc({"arg"}, -1, 0);
  ASSERT_TRUE(PushFunction(anyArgs));
  EXPECT_EQ(FindIdent("arg"), PtrBag(anyArgs)[1]);
  PopFunction();
  Handle traced = MakeFunc({"za", "zl1", "zl2"}, 1, int16_t(~2));
  ASSERT_TRUE(PushFunction(traced));
  EXPECT_EQ(FindIdent("zl2"), PtrBag(traced)[3]);
  PopFunction();
  // A literal still being read: no variables yet.
  Handle empty = MakeFunc({}, 0, 0);
  ASSERT_TRUE(PushFunction(empty));
  EXPECT_EQ(BagType(FindIdent("zempty")), TVar);
  PopFunction();
}

TEST_F(IdentsTest, ScopeStackRefusesThe1024thPush) {
  Handle f = MakeFunc({"zdeep"}, 1, 0);
  for (int i = 1; i <= MaxScopes; i++) ASSERT_TRUE(PushFunction(f)) << i;
  EXPECT_EQ(TopStack, MaxScopes);
  EXPECT_FALSE(PushFunction(f));
  EXPECT_FALSE(PushFunction(f));
  EXPECT_EQ(TopStack, MaxScopes);
  EXPECT_EQ(PtrBag(HdStack)[MaxScopes], f);
  // The pops of refused pushes leave the stack alone.
  PopFunction();
  PopFunction();
  EXPECT_EQ(TopStack, MaxScopes);
  PopFunction();
  EXPECT_EQ(TopStack, MaxScopes - 1);
  EXPECT_EQ(PtrBag(HdStack)[MaxScopes], 0u);
  // A stack emptied from outside forgets refused pushes.
  EXPECT_TRUE(PushFunction(f));
  EXPECT_FALSE(PushFunction(f));
  for (int i = TopStack; i >= 1; i--) PtrBag(HdStack)[i] = 0;
  TopStack = 0;
  ASSERT_TRUE(PushFunction(f));
  PopFunction();
  EXPECT_EQ(TopStack, 0);
}

}  // namespace
