// The storage manager's fatal messages: each case runs in a child process
// that sets up its own workspace, and must end with exactly one "Korvel: "
// line on the error stream and exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "kernel/korvel.h"
#include "system/system.h"

namespace {

uint32_t FreeBytes() { return BagSize(HdFree); }
uint64_t TotalBytes() { return uint64_t(HR(HdFree)->data) + BagSize(HdFree); }

void Start(int64_t memory) {
  SyMemory = memory;
  InitKorvel();
}

void InitialWorkspaceRefused() {
  WsLimit = 32768;
  Start(65536);
}

void BagLargerThanTheAddressRange() {
  Start(32768);
  NewBag(TString, 0xFFFFFF00u);
}

void WorkspaceCeilingReached() {
  Start(32768);
  WsLimit = 65536;
  for (;;) NewBag(TString, 4096);
}

// The chain runs dry while every bag is alive and the free bytes cannot hold
// the handle area's growth.
void HandleAreaCannotGrow() {
  Start(32768);
  Handle list = NewBag(TList, 4 * uint32_t(NrFreeHandles + 16));
  WsLimit = TotalBytes();
  uint32_t keep = 4 * uint32_t(NrFreeHandles - 1) + 64;  // room for the rest of the chain
  if (keep >= FirstBag || FreeBytes() < keep + 8) return;
  NewBag(TString, FreeBytes() - 4 - keep);
  if (FreeBytes() != keep) return;
  for (uint32_t i = 0;; i++) {
    EnterKernel();
    Handle h = NewBag(TString, 0);
    PtrBag(list)[i] = h;
    ExitKernel(0);
  }
}

// The collection for want of a handle frees a few hundred, fewer than 20000:
// the handle area must grow, and it cannot.
[[maybe_unused]] void HandleAreaCannotGrowThoughSomeWereFreed() {  // not run under GC stress
  Start(32768);
  WsLimit = TotalBytes();
  uint32_t keep = 4 * uint32_t(NrFreeHandles) + 64;  // room for a bag of every free handle
  if (keep >= FirstBag || FreeBytes() < keep + 8) return;
  NewBag(TString, FreeBytes() - 4 - keep);
  if (FreeBytes() != keep) return;
  for (int32_t i = 0, n = 4 * NrFreeHandles; i < n; i++) {
    EnterKernel();
    NewBag(TString, 0);  // dies when the level closes
    ExitKernel(0);
  }
}

void WritePastTheLastBag() {
  Start(32768);
  Handle s = NewBag(TString, 5);
  memcpy(BagData(s), "12345678X", 9);  // runs over the padding into the free bag
  NewBag(TList, 4);
}

void WritePastTheLastBagBeforeACollection() {
  Start(32768);
  Handle s = NewBag(TRange, 12);
  PtrBag(s)[3] = 7;
  CollectGarb();
}

void BackPointerWithTag3() {
  Start(32768);
  Handle s = NewBag(TString, 4);
  BackPtr(s) = s | 3;
  CollectGarb();
}

struct Case {
  const char *name;
  void (*run)();
  const char *message;
} const Cases[] = {
    {"InitialWorkspaceRefused", InitialWorkspaceRefused,
     "Korvel: can not get memory for the initial workspace.\n"},
    {"BagLargerThanTheAddressRange", BagLargerThanTheAddressRange,
     "Korvel: has no space for a bag of type str and size 967040.\n"},
    {"WorkspaceCeilingReached", WorkspaceCeilingReached,
     "Korvel: has no space for a bag of type str and size   4096.\n"},
    {"HandleAreaCannotGrow", HandleAreaCannotGrow,
     "Korvel: has no handle for a bag of type str and size      0.\n"},
#if !ZEM_GC_STRESS  // there the chain never runs dry: every allocation collects first
    {"HandleAreaCannotGrowThoughSomeWereFreed", HandleAreaCannotGrowThoughSomeWereFreed,
     "Korvel: has no handle for a bag of type str and size      0.\n"},
#endif
    {"WritePastTheLastBag", WritePastTheLastBag,
     "Korvel: last bag of type str and size      5 has overwritten the free bag.\n"},
    {"WritePastTheLastBagBeforeACollection", WritePastTheLastBagBeforeACollection,
     "Korvel: last bag of type ran and size     12 has overwritten the free bag.\n"},
    {"BackPointerWithTag3", BackPointerWithTag3, "Korvel: is caught off base by a bag with tag 3.\n"},
};

TEST(KorvelFatal, EachFailureEndsWithItsMessageAndExitCode1) {
  const char *argv[] = {"zem", "-q", nullptr};
  InitSystem(2, const_cast<char **>(argv));
  testing::FLAGS_gtest_death_test_style = "fast";  // the children start with no workspace
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.run();
          SyExit(99);  // the failure did not happen
        },
        testing::ExitedWithCode(1), testing::Eq(std::string(c.message)));
  }
}

}  // namespace
