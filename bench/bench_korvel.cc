// The storage manager's costs: allocation of small bags (a bump of the free
// bag plus a root slot), a collection of a heap with many live and dead bags,
// and growth of a bag by Resize.
#include <benchmark/benchmark.h>

#include <vector>

#include "kernel/korvel.h"
#include "system/system.h"

namespace {

// Small bags that die in batches, as the statements of a loop make them.
void BM_NewBagSmall(benchmark::State &state) {
  uint32_t size = uint32_t(state.range(0));
  EnterKernel();
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NewBag(TString, size));
    if (++n == 1000) {
      ExitKernel(0);
      EnterKernel();
      n = 0;
    }
  }
  ExitKernel(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewBagSmall)->Arg(0)->Arg(8)->Arg(32);

// A tree of live lists (eight entries each, strings at the leaves) and the
// same number of dead bags made between the collections.
void BM_Collect(benchmark::State &state) {
  int live = int(state.range(0)), dead = int(state.range(1));
  EnterKernel();  // holds the tree
  Handle top = NewBag(TList, 0);
  std::vector<Handle> lists{top};
  EnterKernel();
  for (int made = 1; made < live;) {
    Handle l = lists[size_t(made / 8) % lists.size()];
    Handle h = (made % 3) ? NewBag(TString, 12) : NewBag(TList, 32);
    if (BagType(h) == TList) lists.push_back(h);
    uint32_t k = BagSize(l) / 4;
    Resize(l, 4 * (k + 1));
    PtrBag(l)[k] = h;
    made++;
    if (made % 1000 == 0) {  // keep the root list short: the tree holds them
      ExitKernel(0);
      EnterKernel();
    }
  }
  ExitKernel(0);
  CollectGarb();
  for (auto _ : state) {
    state.PauseTiming();
    EnterKernel();
    for (int i = 0; i < dead; i++) NewBag(TString, 12);
    ExitKernel(0);
    state.ResumeTiming();
    CollectGarb();
  }
  ExitKernel(0);
  CollectGarb();
  state.SetItemsProcessed(state.iterations() * (live + dead));
}
BENCHMARK(BM_Collect)->Args({10000, 10000})->Args({100000, 100000})->Args({100000, 0})->Unit(benchmark::kMicrosecond);

// A list grown one entry at a time: every step crosses the padding and
// copies the bag to the end of the workspace.
void BM_ResizeGrowByWord(benchmark::State &state) {
  uint32_t n = uint32_t(state.range(0));
  for (auto _ : state) {
    EnterKernel();
    Handle h = NewBag(TList, 0);
    for (uint32_t i = 1; i <= n; i++) Resize(h, 4 * i);
    ExitKernel(0);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResizeGrowByWord)->Arg(16)->Arg(256);

// A string doubled from 16 bytes to 64 KiB.
void BM_ResizeDoubling(benchmark::State &state) {
  for (auto _ : state) {
    EnterKernel();
    Handle h = NewBag(TString, 16);
    for (uint32_t s = 32; s <= 65536; s *= 2) Resize(h, s);
    ExitKernel(0);
  }
  state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_ResizeDoubling);

// Growth within the padding changes only the size field.
void BM_ResizeWithinPadding(benchmark::State &state) {
  EnterKernel();
  Handle h = NewBag(TString, 1);
  uint32_t s = 1;
  for (auto _ : state) {
    Resize(h, s);
    s = s == 4 ? 1 : s + 1;
  }
  ExitKernel(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResizeWithinPadding);

}  // namespace

int main(int argc, char **argv) {
  const char *args[] = {"zem", "-q", nullptr};
  InitSystem(2, const_cast<char **>(args));
  SyMemory = int64_t(64) << 20;
  InitKorvel();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
