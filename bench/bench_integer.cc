// Integer arithmetic on operands of 1, 10, 100 and 1000 groups of four
// digits: sum, difference (a sum of opposite signs), product, square, quotient (a dividend twice the divisor's length),
// greatest common divisor and a fifth power.  Each iteration runs in its own
// storage level, so the collector's share is part of the figures.
#include <benchmark/benchmark.h>

#include <random>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "numbers/integer.h"
#include "system/system.h"

namespace {

void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  static char a0[] = "zem", a1[] = "-q", a2[] = "-r";
  static char *argv[] = {a0, a1, a2, nullptr};
  InitSystem(3, argv);
  InitScanner();
  InitKorvel();
  InitIdents();
  InitEval();
}

// A random integer of exactly the given number of groups.
Handle RandomInt(std::mt19937_64 &rng, int groups, bool neg) {
  Handle h = NewBag(neg ? TIntNeg : TIntPos, 8 * uint32_t(groups));
  auto *d = reinterpret_cast<uint16_t *>(BagData(h));
  for (int i = 0; i < 4 * groups; i++) d[i] = uint16_t(rng());
  d[4 * groups - 1] |= 0x100;
  return h;
}

template <class F>
void Run(benchmark::State &state, int groupsA, int groupsB, F op, bool negB = true) {
  Start();
  std::mt19937_64 rng(uint64_t(groupsA) * 7919 + uint64_t(groupsB));
  Handle a = RandomInt(rng, groupsA, false), b = RandomInt(rng, groupsB, negB);
  for (auto _ : state) {
    EnterKernel();
    benchmark::DoNotOptimize(op(a, b));
    ExitKernel(0);
  }
}

void BM_Sum(benchmark::State &s) { Run(s, int(s.range(0)), int(s.range(0)), SumInt, false); }
void BM_Difference(benchmark::State &s) { Run(s, int(s.range(0)), int(s.range(0)), SumInt); }
void BM_Product(benchmark::State &s) { Run(s, int(s.range(0)), int(s.range(0)), ProdInt); }
void BM_Square(benchmark::State &s) {
  Run(s, int(s.range(0)), 1, [](Handle a, Handle) { return ProdInt(a, a); });
}
void BM_Quotient(benchmark::State &s) { Run(s, 2 * int(s.range(0)), int(s.range(0)), QuoInt); }
void BM_Remainder(benchmark::State &s) { Run(s, 2 * int(s.range(0)), int(s.range(0)), RemInt); }
void BM_Gcd(benchmark::State &s) { Run(s, int(s.range(0)), int(s.range(0)), GcdInt); }
void BM_Power5(benchmark::State &s) {
  Run(s, int(s.range(0)), 1, [](Handle a, Handle) { return PowInt(a, IntToHd(5)); });
}
void BM_ShortQuotient(benchmark::State &s) {
  Run(s, int(s.range(0)), 1, [](Handle a, Handle) { return QuoInt(a, IntToHd(10007)); });
}

}  // namespace

BENCHMARK(BM_Sum)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Difference)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Product)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Square)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Quotient)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Remainder)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Gcd)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Power5)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ShortQuotient)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
