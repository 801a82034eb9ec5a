// The storage manager: type tables, bags, resizing, levels, the collector's
// roots, growth of the handle area and the collection message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/korvel.h"
#include "system/system.h"

namespace {

Handle Permanent;  // made before the first level: lives for ever

class KorvelEnv : public testing::Environment {
 public:
  void SetUp() override {
    const char *argv[] = {"zem", "-q", nullptr};
    InitSystem(2, const_cast<char **>(argv));
    SyMemory = 1 << 20;
    InitKorvel();
    Permanent = NewBag(TString, 3);
    memcpy(BagData(Permanent), "ab", 3);
  }
};
testing::Environment *const env = testing::AddGlobalTestEnvironment(new KorvelEnv);

// Every test runs in its own level and leaves nothing behind.
class Korvel : public testing::Test {
 protected:
  void SetUp() override { EnterKernel(); }
  void TearDown() override {
    ExitKernel(0);
    KorvelCheck(true);
  }
};

uint32_t FreeData() { return HR(HdFree)->data; }
uint32_t FreeBytes() { return BagSize(HdFree); }
uint64_t TotalBytes() { return uint64_t(FreeData()) + FreeBytes(); }

// Number of bags between the root list and the free bag (no holes expected).
uint32_t CountBags() {
  uint32_t n = 0;
  for (uint32_t p = FirstBag - 4; p < FreeData() - 4;) {
    uint32_t w = *reinterpret_cast<uint32_t *>(WsBase + p);
    if ((w & 3) == 2) {
      p += w + 2;
      continue;
    }
    p += 4 + ((BagSize(w) + 3) & ~3u);
    n++;
  }
  return n;
}

bool AllZero(Handle h, uint32_t from = 0) {
  for (uint32_t i = from; i < BagSize(h); i++)
    if (BagData(h)[i] != 0) return false;
  return true;
}

// Runs f with the error stream captured and returns what it wrote.
template <class F>
std::string Stderr(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

TEST(KorvelTables, NrHandlesFollowsTheRowKinds) {
  struct Case {
    int type;
    uint32_t size;
    int words;
  } cases[] = {
      {TRat, 8, 2},        {TRat, 0, 2},       {TRat, 100, 2},     {TFor, 12, 3},
      {TFor, 40, 3},       {TFunction, 4, 0},  {TFunction, 12, 2}, {TFunction, 44, 10},
      {TMakeFunc, 20, 4},  {TRange, 12, 2},    {TList, 0, 0},      {TList, 40, 10},
      {TList, 42, 10},     {TString, 99, 0},   {TIntPos, 64, 0},   {TFFE, 6, 1},
      {TVecFFE, 100, 1},   {TWord, 16, 4},     {TCyc, 6, 1},       {TCyc, 30, 5},
      {TCyc, 5, 0},        {TBool, 0, 0},      {TFrame, 24, 6},    {TFunction, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NrHandles(c.type, c.size), c.words) << NameType[c.type] << " of size " << c.size;
}

TEST(KorvelTables, EveryRowHasATagAndAName) {
  for (int t = 0; t < NrTypes; t++) {
    EXPECT_EQ(strlen(Size[t].tag), 3u) << t;
    for (int i = 0; i < 3; i++) EXPECT_TRUE(isprint((unsigned char)Size[t].tag[i])) << t;
    EXPECT_GT(strlen(NameType[t]), 0u) << t;
  }
  EXPECT_STREQ(NameType[TInt], "integer");
  EXPECT_STREQ(NameType[TIntPos], "integer (> 2^28)");
  EXPECT_STREQ(NameType[TPerm16], NameType[TPerm32]);
  EXPECT_STREQ(NameType[TListAss], NameType[TListAsssLevel]);
  EXPECT_STREQ(NameType[TFree], "free bag");
  EXPECT_STREQ(Size[TCyc].tag, Size[TCycle].tag);
  EXPECT_STREQ(Size[TFunction].tag, "-> ");
  EXPECT_EQ(int(TFreeHandle), 81);
}

TEST(KorvelTables, SmallIntegersAtTheirBounds) {
  for (int32_t n : {0, 1, -1, 12345, SmallIntMin, SmallIntMax}) {
    Handle h = IntToHd(n);
    EXPECT_TRUE(IsSmallInt(h));
    EXPECT_EQ(HdToInt(h), n);
    EXPECT_EQ(BagType(h), TInt);
  }
  EXPECT_TRUE(FitsSmallInt(SmallIntMax));
  EXPECT_FALSE(FitsSmallInt(int64_t(SmallIntMax) + 1));
  EXPECT_FALSE(FitsSmallInt(int64_t(SmallIntMin) - 1));
}

TEST(KorvelTables, AsStrIsSixCharactersWide) {
  struct Case {
    uint32_t n;
    const char *text;
  } cases[] = {{0, "     0"},      {7, "     7"},      {1024, "  1024"},     {999999, "999999"},
               {1000000, "000000"}, {1234567, "234567"}, {4294967040u, "967040"}};
  for (const Case &c : cases) EXPECT_STREQ(asStr(c.n), c.text);
}

TEST_F(Korvel, NewBagFillsTheRecordAndBumpsTheFreeBag) {
  CollectGarb();  // nothing left to move, also when every allocation collects
  uint32_t before = FreeData();
  Handle h = NewBag(TString, 0);
  EXPECT_EQ(HR(h)->data, before);  // size 0: only the back-pointer word
  EXPECT_EQ(FreeData(), before + 4);
  EXPECT_EQ(BackPtr(h), h);
  EXPECT_EQ(BackPtr(HdFree), HdFree);

  Handle l = NewBag(TList, 10);
  EXPECT_EQ(h % 4, 0u);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(BagType(l), TList);
  EXPECT_EQ(BagSize(l), 10u);
  EXPECT_EQ(memcmp(HR(l)->tag, "[1]", 3), 0);
  EXPECT_EQ(FreeData(), before + 4 + 4 + 12);
  EXPECT_TRUE(AllZero(l));
  EXPECT_TRUE(IsLiveHandle(h) && IsLiveHandle(l));

  Retype(l, TSet);  // the tag stays that of the creation
  EXPECT_EQ(BagType(l), TSet);
  EXPECT_EQ(memcmp(HR(l)->tag, "[1]", 3), 0);
}

TEST_F(Korvel, NewBagsReadZeroAfterCollectionsAndGrowth) {
  // Dirty bags die; new bags in their place read zero.
  EnterKernel();
  for (int i = 0; i < 200; i++) {
    Handle h = NewBag(TString, uint32_t(1 + i % 37));
    memset(BagData(h), 0xff, BagSize(h));
  }
  ExitKernel(0);
  CollectGarb();
  for (int i = 0; i < 200; i++) {
    Handle h = NewBag(TString, uint32_t(1 + i % 37));
    ASSERT_TRUE(AllZero(h)) << i;
    memset(BagData(h), 0xee, BagSize(h));
  }
  // A bag larger than the free space grows the workspace; it reads zero too.
  uint64_t total = TotalBytes();
  Handle big = NewBag(TString, FreeBytes() + 5000);
  EXPECT_GT(TotalBytes(), total);
  EXPECT_TRUE(AllZero(big));
}

TEST_F(Korvel, ResizeWithinThePaddingChangesOnlyTheSize) {
  Handle s = NewBag(TString, 5);
  memcpy(BagData(s), "abcd", 5);
  uint32_t at = HR(s)->data;
  Resize(s, 7);
  EXPECT_EQ(HR(s)->data, at);
  EXPECT_EQ(BagSize(s), 7u);
  EXPECT_STREQ(BagData(s), "abcd");
  EXPECT_TRUE(AllZero(s, 5));

  // Bytes dropped by a shrink read zero when the bag grows again.
  memcpy(BagData(s), "abcdef", 7);
  Resize(s, 5);
  Resize(s, 8);
  EXPECT_EQ(HR(s)->data, at);
  EXPECT_EQ(memcmp(BagData(s), "abcde", 5), 0);
  EXPECT_TRUE(AllZero(s, 5));
}

TEST_F(Korvel, ResizeAcrossThePaddingMovesTheBagToTheEnd) {
  CollectGarb();
  Handle s = NewBag(TString, 5);
  memcpy(BagData(s), "abcd", 5);
  Handle after = NewBag(TString, 4);
  memcpy(BagData(after), "xyz", 4);
  uint32_t end = FreeData();
  Resize(s, 9);
  EXPECT_EQ(HR(s)->data, end);
  EXPECT_EQ(BackPtr(s), s);
  EXPECT_STREQ(BagData(s), "abcd");
  EXPECT_TRUE(AllZero(s, 5));
  CollectGarb();  // the hole it left is reclaimed, the contents stay
  EXPECT_STREQ(BagData(s), "abcd");
  EXPECT_STREQ(BagData(after), "xyz");
  EXPECT_LT(HR(after)->data, HR(s)->data);

  // Growing from and shrinking to size 0.
  Handle e = NewBag(TString, 0);
  Resize(e, 3);
  EXPECT_EQ(BagSize(e), 3u);
  EXPECT_TRUE(AllZero(e));
  Resize(s, 0);
  EXPECT_EQ(BagSize(s), 0u);
  CollectGarb();
  EXPECT_EQ(BagSize(s), 0u);
  EXPECT_STREQ(BagData(after), "xyz");
}

TEST_F(Korvel, TheLastBagGrowsIntoTheFreeBag) {
  // A list that is the last bag grows where it stands (the stress build
  // always moves it); its entries, zero new words and the free bag behind
  // it are right either way, and a collection keeps the entries alive.
  CollectGarb();
  Handle l = NewBag(TList, 8);
  Handle e = NewBag(TString, 2);
  BagData(e)[0] = 'x';
  PtrBag(l)[0] = IntToHd(7);
  PtrBag(l)[1] = e;
  Resize(e, 3);  // e, last, grows within its padding
  Handle m = NewBag(TList, 4);  // m is last now
  PtrBag(m)[0] = l;
  [[maybe_unused]] uint32_t at = HR(m)->data, bags = CountBags();
  Resize(m, 4000);
#if !ZEM_GC_STRESS
  EXPECT_EQ(HR(m)->data, at);
  EXPECT_EQ(CountBags(), bags);
  EXPECT_EQ(FreeData(), at + 4000 + 4);
#endif
  EXPECT_EQ(PtrBag(m)[0], l);
  for (int i = 1; i < 1000; i++) ASSERT_EQ(PtrBag(m)[i], 0u) << i;
  KorvelCheck(true);
  Handle n = NewBag(TString, 16);
  EXPECT_TRUE(AllZero(n));
  CollectGarb();
  EXPECT_EQ(PtrBag(PtrBag(m)[0])[1], e);
  EXPECT_EQ(BagData(e)[0], 'x');

  // Without the room in the free bag it moves and the workspace grows.
  Handle last = NewBag(TList, 4);
  PtrBag(last)[0] = m;
  uint64_t total = TotalBytes();
  Resize(last, FreeBytes() + 4096);
  EXPECT_GT(TotalBytes(), total);
  EXPECT_EQ(PtrBag(last)[0], m);
  EXPECT_TRUE(AllZero(last, 4));
}

TEST_F(Korvel, ResizeKeepsHandleWordsAndRawTrailers) {
  // A list shrinks across its padding: the hole is reclaimed and the kept
  // entries keep their bags alive.
  EnterKernel();
  Handle l = NewBag(TList, 40);
  std::vector<Handle> elm;
  for (int i = 0; i < 10; i++) {
    elm.push_back(NewBag(TString, 2));
    BagData(elm[i])[0] = char('a' + i);
    PtrBag(l)[i] = elm[i];
  }
  ExitKernel(l);  // only the list keeps its entries alive now
  Resize(l, 12);
  CollectGarb();
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(PtrBag(l)[i], elm[i]);
    EXPECT_EQ(BagData(elm[i])[0], char('a' + i));
  }
  for (int i = 3; i < 10; i++) EXPECT_FALSE(IsLiveHandle(elm[i])) << i;

  // A function bag's 4-byte trailer stays its last word when it shrinks and
  // when it grows; new handle words read 0.
  Handle f = NewBag(TFunction, 24);  // 5 handle words and the trailer
  for (int i = 0; i < 5; i++) PtrBag(f)[i] = IntToHd(i);
  PtrBag(f)[5] = 0xCAFEF00Du;
  Resize(f, 12);
  EXPECT_EQ(PtrBag(f)[0], IntToHd(0));
  EXPECT_EQ(PtrBag(f)[1], IntToHd(1));
  EXPECT_EQ(PtrBag(f)[2], 0xCAFEF00Du);
  Resize(f, 32);
  EXPECT_EQ(PtrBag(f)[0], IntToHd(0));
  EXPECT_EQ(PtrBag(f)[1], IntToHd(1));
  for (int i = 2; i < 7; i++) EXPECT_EQ(PtrBag(f)[i], 0u) << i;
  EXPECT_EQ(PtrBag(f)[7], 0xCAFEF00Du);
  CollectGarb();
  EXPECT_EQ(PtrBag(f)[7], 0xCAFEF00Du);
}

TEST_F(Korvel, OnlyTheKeptHandleSurvivesALevel) {
  EnterKernel();
  Handle a = NewBag(TString, 4);
  Handle b = NewBag(TString, 4);
  ExitKernel(b);
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(a));
  EXPECT_TRUE(IsLiveHandle(b));

  // Nested levels: the kept handle moves one level out, no further.
  EnterKernel();
  EnterKernel();
  Handle x = NewBag(TString, 4);
  ExitKernel(x);
  CollectGarb();
  EXPECT_TRUE(IsLiveHandle(x));
  ExitKernel(0);
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(x));

  // An immediate result may be kept; it costs a slot and nothing else.
  int32_t n = NrNewHandles;
  EnterKernel();
  NewBag(TString, 1);
  ExitKernel(IntToHd(3));
  EXPECT_EQ(NrNewHandles, n + 1);
  EXPECT_EQ(PtrBag(HdNewHandles)[n], IntToHd(3));
}

TEST_F(Korvel, ReachabilityDecidesWhatSurvives) {
  // A bag that only a global variable holds dies; one that a kept list
  // holds lives, also through a cycle.
  static Handle global;
  EnterKernel();
  global = NewBag(TString, 8);
  Handle l = NewBag(TList, 8);
  Handle m = NewBag(TList, 8);
  Handle inner = NewBag(TString, 8);
  PtrBag(l)[0] = m;
  PtrBag(m)[0] = l;  // a cycle
  PtrBag(m)[1] = inner;
  ExitKernel(l);
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(global));
  EXPECT_TRUE(IsLiveHandle(l) && IsLiveHandle(m) && IsLiveHandle(inner));

  // The cycle alone keeps nothing alive.
  ExitKernel(0);
  EnterKernel();
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(l) || IsLiveHandle(m) || IsLiveHandle(inner));
}

TEST_F(Korvel, ExitKernelTwoKeepsOnlyThePermanentPart) {
  int32_t permanent = 0;
  while (PtrBag(HdNewHandles)[permanent] != 0) permanent++;
  EnterKernel();
  Handle x = NewBag(TString, 4);
  EnterKernel();
  Handle y = NewBag(TString, 4);
  ExitKernel(2);
  EXPECT_EQ(NrNewHandles, permanent);
  for (uint32_t i = uint32_t(permanent); i < BagSize(HdNewHandles) / 4; i++)
    ASSERT_EQ(PtrBag(HdNewHandles)[i], 0u) << i;
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(x) || IsLiveHandle(y));
  EXPECT_TRUE(IsLiveHandle(Permanent));
  EXPECT_STREQ(BagData(Permanent), "ab");
  EnterKernel();  // the level that TearDown closes
}

TEST_F(Korvel, IsLiveHandleNamesOnlyRecordsOfBags) {
  Handle h = NewBag(TString, 4);
  EXPECT_TRUE(IsLiveHandle(h));
  for (uint32_t w : {0u, 1u, 2u, h + 1, h + 4, HdFree, HdNewHandles, HdResize, FirstBag, 0xFFFFFFF0u})
    EXPECT_FALSE(IsLiveHandle(w)) << w;
  ExitKernel(0);
  EnterKernel();
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(h));
}

TEST_F(Korvel, TheRootListGrowsGeometrically) {
  uint32_t size = BagSize(HdNewHandles);
  uint32_t slots = size / 4 - uint32_t(NrNewHandles);
  for (uint32_t i = 0; i < slots; i++) NewBag(TString, 0);
  EXPECT_EQ(BagSize(HdNewHandles), 2 * size);
  CollectGarb();
  uint32_t n = uint32_t(NrNewHandles);
  for (uint32_t i = n - slots; i < n; i++) ASSERT_TRUE(IsLiveHandle(PtrBag(HdNewHandles)[i])) << i;
  for (uint32_t i = n; i < 2 * size / 4; i++) ASSERT_EQ(PtrBag(HdNewHandles)[i], 0u) << i;
}

// A collection for want of a handle grows the handle area unless it freed
// at least 20000 handles.
TEST_F(Korvel, TheHandleAreaGrowsWhenFewerThan20000AreFree) {
#if ZEM_GC_STRESS
  GTEST_SKIP() << "the collection before every allocation frees the handles before the chain runs dry";
#endif
  for (int32_t freed : {20000, 19999}) {
    CollectGarb();
    ASSERT_GE(NrFreeHandles, freed);
    EnterKernel();
    std::vector<Handle> kept;
    while (NrFreeHandles > freed) {
      Handle h = NewBag(TString, 4);
      *reinterpret_cast<uint32_t *>(BagData(h)) = uint32_t(kept.size());
      kept.push_back(h);
    }
    EnterKernel();
    while (NrFreeHandles > 0) NewBag(TString, 0);
    ExitKernel(0);
    uint32_t first = FirstBag;
    Handle h = NewBag(TString, 3);
    if (freed >= 20000) {
      EXPECT_EQ(FirstBag, first) << freed;
      EXPECT_EQ(NrFreeHandles, freed - 1);
    } else {
      EXPECT_EQ(FirstBag, 2 * first) << freed;
      EXPECT_GT(NrFreeHandles, freed);
    }
    EXPECT_TRUE(AllZero(h));
    for (size_t i = 0; i < kept.size(); i++)
      ASSERT_EQ(*reinterpret_cast<uint32_t *>(BagData(kept[i])), i);
    EXPECT_STREQ(BagData(Permanent), "ab");
    KorvelCheck(true);
    ExitKernel(0);
  }
}

TEST_F(Korvel, TheShortfallAloneIsAskedForWhenMoreIsRefused) {
  CollectGarb();
  uint64_t saved = WsLimit;
  uint32_t size = FreeBytes() + 100000;
  uint64_t shortfall = uint64_t(size) + 4 - FreeBytes();
  uint64_t limit = TotalBytes() + ((shortfall + 1023) & ~uint64_t(1023));
  WsLimit = limit;
  Handle h = NewBag(TString, size);
  WsLimit = saved;
  EXPECT_EQ(TotalBytes(), limit);
  EXPECT_LT(FreeBytes(), 1024u);
  EXPECT_TRUE(AllZero(h));
}

// The marking passes over blocks of immediates and holes: a bag referred to
// from any place of a long list of immediates survives, wherever it falls in
// a block, and the others die.
TEST_F(Korvel, BagsAmongManyImmediatesAreMarked) {
  const uint32_t n = 1000;
  EnterKernel();
  Handle l = NewBag(TList, 4 * n);
  for (uint32_t i = 0; i < n; i++) PtrBag(l)[i] = (i % 7 == 3) ? 0 : IntToHd(int32_t(i));
  const uint32_t at[] = {0, 1, 62, 63, 64, 65, 127, 128, 500, 959, 960, n - 2, n - 1};
  std::vector<Handle> kept, lost;
  for (uint32_t i : at) {
    Handle h = NewBag(TString, 4);
    std::memcpy(BagData(h), &i, 4);
    PtrBag(l)[i] = h;
    kept.push_back(h);
    lost.push_back(NewBag(TString, 4));
  }
  ExitKernel(l);
  CollectGarb();
  for (size_t k = 0; k < kept.size(); k++) {
    ASSERT_TRUE(IsLiveHandle(kept[k])) << at[k];
    EXPECT_EQ(PtrBag(l)[at[k]], kept[k]);
    uint32_t v;
    std::memcpy(&v, BagData(kept[k]), 4);
    EXPECT_EQ(v, at[k]);
    EXPECT_FALSE(IsLiveHandle(lost[k])) << at[k];
  }
  EXPECT_EQ(PtrBag(l)[5], IntToHd(5));
  EXPECT_EQ(PtrBag(l)[10], 0u);
}

// Dead bags come in runs of one size and between them bags of other sizes,
// dead and alive: the walk over them frees exactly the dead ones and slides
// the live ones with their contents.
TEST_F(Korvel, CompactionWalksRunsOfDeadBagsOfMixedSizes) {
  CollectGarb();
  int32_t freeBefore = NrFreeHandles;
  std::vector<Handle> live;
  std::vector<uint32_t> sizes;
  EnterKernel();
  Handle keep = NewBag(TList, 4 * 400);
  int nk = 0, nd = 0;
  for (int i = 0; i < 1200; i++) {
    uint32_t size = (i / 50) % 3 == 0 ? 8 : uint32_t(1 + i % 13);  // runs of 8-byte bags
    Handle h = NewBag(TString, size);
    std::memset(BagData(h), 'a' + i % 26, size);
    if (i % 3 == 0 && nk < 400) {
      PtrBag(keep)[nk++] = h;
      live.push_back(h);
      sizes.push_back(size);
    } else {
      nd++;
    }
  }
  ExitKernel(keep);
  CollectGarb();
  KorvelCheck(true);
  EXPECT_EQ(NrFreeHandles, freeBefore - 1 - nk);
  for (size_t k = 0; k < live.size(); k++) {
    ASSERT_TRUE(IsLiveHandle(live[k])) << k;
    ASSERT_EQ(BagSize(live[k]), sizes[k]);
    for (uint32_t j = 0; j < sizes[k]; j++) ASSERT_EQ(BagData(live[k])[j], char('a' + (3 * k) % 26)) << k;
  }
  EXPECT_GT(nd, 0);
}

// A collection that leaves less free space than a quarter of the bytes in
// use grows the workspace by a quarter of the bytes in use plus the request;
// the next allocations then run without collecting.
TEST_F(Korvel, ACollectionThatFreesLittleGrowsTheWorkspace) {
#if ZEM_GC_STRESS
  GTEST_SKIP() << "every allocation collects in this build";
#endif
  CollectGarb();
  EnterKernel();
  // Live data that leaves less than a sixteenth of the workspace free.
  uint64_t inUse0 = FreeData();
  Handle big = NewBag(TString, uint32_t(FreeBytes() - (inUse0 + FreeBytes()) / 16));
  BagData(big)[0] = 'x';
  ExitKernel(big);
  uint64_t total = TotalBytes();
  // Garbage until a collection must run for space.
  EnterKernel();
  uint32_t size = 64;
  while (FreeBytes() >= size + 4) NewBag(TString, size);
  ExitKernel(0);
  uint64_t inUse = FreeData();  // everything but the free bag: live and dead
  Handle h = NewBag(TString, size);
  uint64_t live = FreeData() - 4 - size;  // after the collection, before h
  uint64_t want = ((live + size) / 4 + 1023) & ~uint64_t(1023);
  EXPECT_LT(live, inUse);
  EXPECT_EQ(TotalBytes(), total + want);
  EXPECT_GE(FreeBytes(), live / 4 - 1024);
  EXPECT_TRUE(AllZero(h));
  EXPECT_EQ(BagData(big)[0], 'x');
  KorvelCheck(true);

  // When that growth cannot be had but the bag fits, nothing fails.
  CollectGarb();
  uint64_t saved = WsLimit;
  WsLimit = TotalBytes();
  EnterKernel();
  while (FreeBytes() >= size + 4) NewBag(TString, size);
  ExitKernel(0);
  Handle g = NewBag(TString, size);
  WsLimit = saved;
  EXPECT_TRUE(AllZero(g));
  KorvelCheck(true);
}

// A collection for want of a handle grows the handle area also when it freed
// 20000 handles or more, if they are fewer than one for every 32 bytes of
// bags in use.
TEST_F(Korvel, TheHandleAreaGrowsWhenFewHandlesServeMuchLiveData) {
#if ZEM_GC_STRESS
  GTEST_SKIP() << "the collection before every allocation frees the handles before the chain runs dry";
#endif
  CollectGarb();
  EnterKernel();
  // Live data of 40 bytes for every handle record there is.
  uint32_t records = FirstBag / 12;
  Handle big = NewBag(TString, 40 * records);
  ExitKernel(big);
  CollectGarb();
  ASSERT_GE(NrFreeHandles, 20000);
  EnterKernel();
  while (NrFreeHandles > 0) NewBag(TString, 0);
  ExitKernel(0);
  uint32_t first = FirstBag;
  NewBag(TString, 3);
  EXPECT_EQ(FirstBag, 2 * first);
  EXPECT_GE(uint64_t(NrFreeHandles) * 32, uint64_t(40) * records);
  KorvelCheck(true);

  // That growth is left out, without a failure, when it cannot get the
  // space it needs: here the free space is less than the handle area and
  // the workspace may not grow.
  EnterKernel();
  Handle more = NewBag(TString, 40 * (FirstBag / 12));
  ExitKernel(more);
  CollectGarb();
  ASSERT_GE(NrFreeHandles, 20000);
  // The root list grows first to hold a level of all the free handles, so
  // that it needs no space later.
  EnterKernel();
  for (int32_t i = NrFreeHandles; i > 1; i--) NewBag(TString, 0);
  ExitKernel(0);
  CollectGarb();
  uint32_t keep = FirstBag / 2;
  ASSERT_GT(FreeBytes(), keep + 4);
  EnterKernel();
  Handle filler = NewBag(TString, FreeBytes() - keep - 4);
  ExitKernel(filler);
  EnterKernel();
  while (NrFreeHandles > 0) NewBag(TString, 0);
  ExitKernel(0);
  uint64_t saved = WsLimit;
  WsLimit = TotalBytes();
  first = FirstBag;
  Handle h = NewBag(TString, 3);
  WsLimit = saved;
  EXPECT_EQ(FirstBag, first);
  EXPECT_LT(FreeBytes(), FirstBag);
  EXPECT_TRUE(AllZero(h));
  KorvelCheck(true);
}

// CloseLevel closes the level whose first slot it is given, as ExitKernel
// does; when the slots do not show that level (they were reset meanwhile),
// it leaves the decision to ExitKernel.
TEST_F(Korvel, CloseLevelIsExitKernelOfAKnownLevel) {
  int32_t n = NrNewHandles;
  int32_t level = OpenLevel();
  EXPECT_EQ(level, n + 1);
  Handle a = NewBag(TString, 4);
  Handle b = NewBag(TString, 4);
  AddToLevel(Permanent);
  CloseLevel(level, b);
  EXPECT_EQ(NrNewHandles, n + 1);
  EXPECT_EQ(PtrBag(HdNewHandles)[n], b);
  EXPECT_EQ(PtrBag(HdNewHandles)[n + 1], 0u);
  CollectGarb();
  EXPECT_FALSE(IsLiveHandle(a));
  EXPECT_TRUE(IsLiveHandle(b));

  level = OpenLevel();
  NewBag(TString, 4);
  CloseLevel(level, 0);
  EXPECT_EQ(NrNewHandles, n + 1);

  // A reset in between: the level is gone, nothing is closed twice.
  level = OpenLevel();
  NewBag(TString, 4);
  ExitKernel(2);
  int32_t permanent = NrNewHandles;
  CloseLevel(level, IntToHd(1));
  EXPECT_EQ(NrNewHandles, permanent);
  EnterKernel();  // the level that TearDown closes
}

TEST_F(Korvel, TheCollectionMessageHasFourSixCharacterFigures) {
  CollectGarb();
  uint32_t live = CountBags();
  EnterKernel();
  for (int i = 0; i < 7; i++) NewBag(TString, 10);
  ExitKernel(0);
  SyKorvel = 1;
  std::string out = Stderr(CollectGarb);
  SyKorvel = 0;
  std::string want = std::string("#G  collect garbage, ") + asStr(live) + " used, ";
  want += std::string(asStr(7)) + " dead, ";
  want += std::string(asStr(FreeBytes() / 1024)) + " KB free, ";
  want += std::string(asStr(uint32_t(TotalBytes() / 1024))) + " KB total\n";
  EXPECT_EQ(out, want);
  EXPECT_EQ(out.size(), 21 + 6 + 7 + 6 + 7 + 6 + 10 + 6 + 10u);

  EXPECT_EQ(Stderr(CollectGarb), "");  // silent while the switch is off
}

// Under a window handler each collection sends its four figures, digits
// least significant first.
TEST_F(Korvel, TheWindowHandlerGetsTheFourFigures) {
  CollectGarb();
  uint32_t live = CountBags();
  EnterKernel();
  for (int i = 0; i < 12; i++) NewBag(TList, 4);
  ExitKernel(0);
  auto figure = [](int nr, uint64_t n) {
    std::string s = "@" + std::to_string(nr);
    for (; n != 0; n /= 10) s += char('0' + n % 10);
    return s + "+";
  };
  syWindow = 1;
  testing::internal::CaptureStdout();
  CollectGarb();
  std::string out = testing::internal::GetCapturedStdout();
  syWindow = 0;
  EXPECT_EQ(out, figure(1, live) + figure(2, 12) + figure(3, FreeBytes()) + figure(4, TotalBytes()));
}

}  // namespace
