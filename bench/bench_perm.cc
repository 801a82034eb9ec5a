// Permutation arithmetic on random permutations of degree 10^6 (32-bit
// entries): product, quotient, inverse, a power by 10^8 + 7 and the order,
// each beside a plain loop over std::vector<uint32_t> that does the same
// work and allocates its result; and the allocation of such a result alone,
// in both.  Each interpreter iteration runs in its own storage level, so the
// collector's share is part of its figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "groups/permutat.h"
#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "system/system.h"

namespace {

constexpr uint32_t Degree = 1000000;
constexpr int32_t Exponent = 100000007;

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

std::vector<uint32_t> RandomImages(uint32_t seed) {
  std::vector<uint32_t> v(Degree);
  std::iota(v.begin(), v.end(), 0u);
  std::mt19937 rng(seed);
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

Handle PermOf(const std::vector<uint32_t> &v) {
  Handle p = NewBag(TPerm32, uint32_t(4 * v.size()));
  std::copy(v.begin(), v.end(), reinterpret_cast<uint32_t *>(BagData(p)));
  return p;
}

// The two operands, made once in the permanent part of the workspace.
struct Operands {
  std::vector<uint32_t> p, q;
  Handle hp, hq;
};
const Operands &Ops() {
  static Operands *ops = nullptr;
  if (ops == nullptr) {
    Start();
    ops = new Operands{RandomImages(1), RandomImages(2), 0, 0};
    ops->hp = PermOf(ops->p);
    ops->hq = PermOf(ops->q);
  }
  return *ops;
}

template <class F>
void RunZem(benchmark::State &state, F op) {
  const Operands &o = Ops();
  for (auto _ : state) {
    EnterKernel();
    benchmark::DoNotOptimize(op(o.hp, o.hq));
    ExitKernel(0);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Degree);
}

template <class F>
void RunLoop(benchmark::State &state, F op) {
  const Operands &o = Ops();
  for (auto _ : state) {
    std::vector<uint32_t> r = op(o.p, o.q);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Degree);
}

// ---- the interpreter ------------------------------------------------------------

Handle CallBuiltin(const char *name, Handle arg) {
  Handle call = NewBag(TFunccall, 8);
  Handle f = PtrBag(FindIdent(name))[0];
  PtrBag(call)[0] = f;
  PtrBag(call)[1] = arg;
  return HandlerOf(f)(call);
}

void BM_ZemProduct(benchmark::State &s) { RunZem(s, [](Handle p, Handle q) { return PROD(p, q); }); }
void BM_ZemQuotient(benchmark::State &s) { RunZem(s, [](Handle p, Handle q) { return QUO(p, q); }); }
void BM_ZemInverse(benchmark::State &s) { RunZem(s, [](Handle p, Handle) { return POW(p, IntToHd(-1)); }); }
void BM_ZemPower(benchmark::State &s) { RunZem(s, [](Handle p, Handle) { return POW(p, IntToHd(Exponent)); }); }
void BM_ZemOrder(benchmark::State &s) { RunZem(s, [](Handle p, Handle) { return CallBuiltin("OrderPerm", p); }); }

// ---- the plain loops ------------------------------------------------------------

using Vec = std::vector<uint32_t>;

Vec Product(const Vec &p, const Vec &q) {
  Vec r(p.size());
  for (size_t i = 0; i < p.size(); i++) r[i] = q[p[i]];
  return r;
}

// The inverse of q goes into a scratch vector kept between calls.
Vec Quotient(const Vec &p, const Vec &q) {
  static Vec inv(Degree);
  for (size_t i = 0; i < q.size(); i++) inv[q[i]] = uint32_t(i);
  Vec r(p.size());
  for (size_t i = 0; i < p.size(); i++) r[i] = inv[p[i]];
  return r;
}

Vec Inverse(const Vec &p, const Vec &) {
  Vec r(p.size());
  for (size_t i = 0; i < p.size(); i++) r[p[i]] = uint32_t(i);
  return r;
}

// Cycle by cycle with marks kept between calls and cleared after use.
Vec Power(const Vec &p, const Vec &) {
  static std::vector<uint32_t> mark(Degree);
  Vec r(p.size());
  for (uint32_t i = 0; i < p.size(); i++) {
    if (mark[i]) continue;
    uint32_t len = 1;
    mark[i] = 1;
    for (uint32_t j = p[i]; j != i; j = p[j]) mark[j] = 1, len++;
    uint32_t j = i;
    for (uint32_t k = 0; k < uint32_t(Exponent) % len; k++) j = p[j];
    uint32_t x = i;
    do {
      r[x] = j;
      x = p[x];
      j = p[j];
    } while (x != i);
  }
  std::fill(mark.begin(), mark.end(), 0);
  return r;
}

// The least common multiple of the cycle lengths as a number in base 2^32.
Vec Order(const Vec &p, const Vec &) {
  static std::vector<uint32_t> mark(Degree);
  Vec order{1};
  for (uint32_t i = 0; i < p.size(); i++) {
    if (mark[i] || p[i] == i) continue;
    uint32_t len = 1;
    mark[i] = 1;
    for (uint32_t j = p[i]; j != i; j = p[j]) mark[j] = 1, len++;
    uint64_t rem = 0;
    for (size_t k = order.size(); k-- > 0;) rem = ((rem << 32) | order[k]) % len;
    uint32_t factor = len / std::gcd(len, uint32_t(rem));
    uint64_t carry = 0;
    for (uint32_t &limb : order) {
      uint64_t t = uint64_t(limb) * factor + carry;
      limb = uint32_t(t);
      carry = t >> 32;
    }
    if (carry) order.push_back(uint32_t(carry));
  }
  std::fill(mark.begin(), mark.end(), 0);
  return order;
}

void BM_LoopProduct(benchmark::State &s) { RunLoop(s, Product); }
void BM_LoopQuotient(benchmark::State &s) { RunLoop(s, Quotient); }
void BM_LoopInverse(benchmark::State &s) { RunLoop(s, Inverse); }
void BM_LoopPower(benchmark::State &s) { RunLoop(s, Power); }
void BM_LoopOrder(benchmark::State &s) { RunLoop(s, Order); }

void BM_ZemAlloc(benchmark::State &s) { RunZem(s, [](Handle p, Handle) { return NewBag(TPerm32, BagSize(p)); }); }
void BM_LoopAlloc(benchmark::State &s) { RunLoop(s, [](const Vec &p, const Vec &) { return Vec(p.size()); }); }

}  // namespace

BENCHMARK(BM_ZemProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZemQuotient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopQuotient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZemInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZemPower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZemOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZemAlloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopAlloc)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
