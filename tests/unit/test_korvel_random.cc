// A random object graph, built and changed through the storage manager's
// interface across many collections and growths of the handle area and of the
// workspace, checked against a model of what every reachable bag must hold.
//
// Raw data (strings, the third word of a range, the trailer of a function)
// is filled with words that look like handles of live and dead bags: the
// collector must not follow them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "kernel/korvel.h"
#include "system/system.h"

namespace {

struct Ref {
  int id = -1;      // an object of the model, or
  Handle word = 0;  // 0 or an immediate integer
};

struct Obj {
  Handle h = 0;
  int type = TList;
  std::vector<Ref> slots;    // the handle words
  std::vector<uint8_t> raw;  // the raw part behind them
  bool dead = false;
};

uint32_t ExpectedSize(const Obj &o) { return uint32_t(4 * o.slots.size() + o.raw.size()); }

class Model {
 public:
  explicit Model(uint32_t seed) : rng_(seed) {}

  void Run(int ops) {
    // The holder of the roots is made before the first level: permanent.
    root_ = Make(TList, 0, 0);
    opLocals_.clear();
    EnterKernel();  // the round level
    for (int i = 0; i < ops && !testing::Test::HasFatalFailure(); i++) {
      int r = Rand(100);
      if (r < 2) {
        ErrorReset();
      } else if (r < 6) {
        EndRound();
      } else if (r < 9) {
        CollectAndCheck();
      } else {
        EnterKernel();
        opLocals_.clear();
        Handle keep = 0;
        if (r < 40) NewObj();
        else if (r < 55) SetSlot();
        else if (r < 67) ResizeObj();
        else if (r < 75) MutateRaw();
        else if (r < 83) DropRoot();
        else if (r < 86) RetypeList();
        else if (r < 92) keep = LevelKeep();
        else if (r < 97) GarbageBurst();
        else BigString();
        ExitKernel(keep);
        opLocals_.clear();
      }
      if (i % 50 == 0) VerifyReachable();
    }
    CollectAndCheck();
    ExitKernel(0);
    Resize(objs_[root_].h, 0);  // the next model starts from an empty heap
    KorvelCheck(true);
  }

 private:
  std::mt19937 rng_;
  std::vector<Obj> objs_;
  std::unordered_map<Handle, int> owner_;
  int root_ = -1;
  std::vector<int> extraRoots_;  // kept in the round level
  std::vector<int> opLocals_;    // made in the current operation's level

  uint32_t Rand(uint32_t n) { return uint32_t(rng_() % n); }

  Handle Word(const Ref &r) const { return r.id >= 0 ? objs_[r.id].h : r.word; }

  std::vector<int> Reachable() const {
    std::vector<char> seen(objs_.size(), 0);
    std::vector<int> todo, out;
    auto push = [&](int id) {
      if (id >= 0 && !seen[id]) {
        seen[id] = 1;
        todo.push_back(id);
      }
    };
    push(root_);
    for (int id : extraRoots_) push(id);
    for (int id : opLocals_) push(id);
    while (!todo.empty()) {
      int id = todo.back();
      todo.pop_back();
      out.push_back(id);
      for (const Ref &r : objs_[id].slots) push(r.id);
    }
    return out;
  }

  // A new bag of the model; it must read zero and must not take the handle
  // of a bag that is still reachable.
  int Make(int type, uint32_t nslots, uint32_t nraw) {
    uint32_t size = 4 * nslots + nraw;
    Handle h = NewBag(type, size);
    EXPECT_EQ(BagType(h), type);
    EXPECT_EQ(BagSize(h), size);
    for (uint32_t i = 0; i < size; i++)
      if (BagData(h)[i] != 0) {
        ADD_FAILURE() << "new bag not zero at byte " << i;
        break;
      }
    auto it = owner_.find(h);
    if (it != owner_.end()) {
      std::vector<int> live = Reachable();
      EXPECT_TRUE(std::find(live.begin(), live.end(), it->second) == live.end())
          << "the handle of a reachable bag was given out again";
      objs_[it->second].dead = true;
    }
    Obj o;
    o.h = h;
    o.type = type;
    o.slots.resize(nslots);
    o.raw.assign(nraw, 0);
    objs_.push_back(o);
    int id = int(objs_.size()) - 1;
    owner_[h] = id;
    opLocals_.push_back(id);
    return id;
  }

  void Store(int id, size_t i, Ref r) {
    objs_[id].slots[i] = r;
    PtrBag(objs_[id].h)[i] = Word(r);
  }

  void StoreRaw(int id, size_t i, uint8_t b) {
    objs_[id].raw[i] = b;
    BagData(objs_[id].h)[4 * objs_[id].slots.size() + i] = char(b);
  }

  Ref RandomRef(const std::vector<int> &live) {
    Ref r;
    uint32_t k = Rand(10);
    if (k < 2) return r;
    if (k < 4) {
      r.word = IntToHd(int32_t(Rand(1u << 29)) - (1 << 28));
      return r;
    }
    r.id = live[Rand(uint32_t(live.size()))];
    return r;
  }

  // Raw words that look like handles of any bag the model has known.
  void FillRaw(int id) {
    Obj &o = objs_[id];
    for (size_t i = 0; i < o.raw.size(); i++) {
      if (i % 4 == 0 && i + 4 <= o.raw.size() && Rand(2) == 0 && !objs_.empty()) {
        Handle fake = objs_[Rand(uint32_t(objs_.size()))].h;
        for (int b = 0; b < 4; b++) StoreRaw(id, i + b, uint8_t(fake >> (8 * b)));
        i += 3;
      } else {
        StoreRaw(id, i, uint8_t(Rand(256)));
      }
    }
  }

  std::vector<int> Containers(const std::vector<int> &live) const {
    std::vector<int> out;
    for (int id : live)
      if (!objs_[id].slots.empty()) out.push_back(id);
    return out;
  }

  // Puts id into a root slot or into a slot of a reachable bag, or nowhere.
  void Link(int id, const std::vector<int> &live) {
    uint32_t k = Rand(10);
    if (k < 4) {
      Obj &root = objs_[root_];
      if (root.slots.size() < 300 && (root.slots.empty() || Rand(2))) {
        Resize(root.h, uint32_t(4 * (root.slots.size() + 1)));
        objs_[root_].slots.emplace_back();
        Store(root_, objs_[root_].slots.size() - 1, Ref{id, 0});
      } else {
        Store(root_, Rand(uint32_t(root.slots.size())), Ref{id, 0});
      }
    } else if (k < 8) {
      std::vector<int> c = Containers(live);
      if (c.empty()) return;
      int to = c[Rand(uint32_t(c.size()))];
      Store(to, Rand(uint32_t(objs_[to].slots.size())), Ref{id, 0});
    }
  }

  int NewRandom(const std::vector<int> &live) {
    int id;
    switch (Rand(4)) {
      case 0:
        id = Make(TList, Rand(12), 0);
        break;
      case 1:
        id = Make(TString, 0, Rand(70));
        break;
      case 2:
        id = Make(TFunction, Rand(6), 4);
        break;
      default:
        id = Make(TRange, 2, 4);
        break;
    }
    std::vector<int> pool = live;
    pool.push_back(id);
    for (size_t i = 0; i < objs_[id].slots.size(); i++) Store(id, i, RandomRef(pool));
    FillRaw(id);
    return id;
  }

  void NewObj() {
    std::vector<int> live = Reachable();
    int id = NewRandom(live);
    Link(id, Reachable());
  }

  void SetSlot() {
    std::vector<int> live = Reachable();
    std::vector<int> c = Containers(live);
    if (c.empty()) return;
    int id = c[Rand(uint32_t(c.size()))];
    Store(id, Rand(uint32_t(objs_[id].slots.size())), RandomRef(live));
  }

  void ResizeObj() {
    std::vector<int> live = Reachable();
    int id = live[Rand(uint32_t(live.size()))];
    Obj &o = objs_[id];
    if (o.type == TRange) return;
    size_t nslots = o.slots.size(), nraw = o.raw.size();
    if (o.type == TString) nraw = Rand(4) ? nraw + Rand(9) - 4 : Rand(200);
    else if (nslots > 0 && Rand(2)) nslots -= Rand(uint32_t(nslots) + 1);
    else nslots += Rand(20);
    if (nraw > 100000) nraw = 0;  // wrapped below 0
    Obj copy = o;
    copy.slots.resize(nslots);
    copy.raw.resize(nraw, 0);
    Resize(o.h, ExpectedSize(copy));
    objs_[id] = copy;
  }

  void MutateRaw() {
    std::vector<int> live = Reachable();
    int id = live[Rand(uint32_t(live.size()))];
    if (!objs_[id].raw.empty()) FillRaw(id);
  }

  void DropRoot() {
    Obj &root = objs_[root_];
    if (root.slots.empty()) return;
    if (Rand(3) == 0) {
      size_t n = root.slots.size() - Rand(uint32_t(root.slots.size()) + 1);
      root.slots.resize(n);
      Resize(root.h, uint32_t(4 * n));
    } else {
      Store(root_, Rand(uint32_t(root.slots.size())), Ref{});
    }
  }

  void RetypeList() {
    std::vector<int> live = Reachable();
    for (int id : live)
      if (id != root_ && (objs_[id].type == TList || objs_[id].type == TSet)) {
        objs_[id].type = objs_[id].type == TList ? TSet : TList;
        Retype(objs_[id].h, objs_[id].type);
        return;
      }
  }

  // A nested level whose one kept bag joins the round level.
  Handle LevelKeep() {
    std::vector<int> live = Reachable();
    int n = 1 + int(Rand(5));
    std::vector<int> made;
    for (int i = 0; i < n; i++) {
      int id = NewRandom(live);
      made.push_back(id);
      live.push_back(id);
    }
    int keep = made[Rand(uint32_t(made.size()))];
    extraRoots_.push_back(keep);
    return objs_[keep].h;
  }

  // Many small bags that die at once: collections, handle reuse and growth.
  void GarbageBurst() {
#if ZEM_GC_STRESS
    uint32_t n = 10 + Rand(300);  // every one of them collects
#else
    uint32_t n = 100 + Rand(3000);
#endif
    for (uint32_t i = 0; i < n; i++) {
      uint32_t size = Rand(24);
      Handle h = NewBag(TString, size);
      for (uint32_t b = 0; b < size; b++)
        if (BagData(h)[b] != 0) {
          ADD_FAILURE() << "new bag not zero";
          return;
        }
      if (size) BagData(h)[0] = 'x';
    }
  }

  void BigString() {
    int id = Make(TString, 0, 8192 + Rand(65536));
    FillRaw(id);
    Link(id, Reachable());
  }

  void EndRound() {
    ExitKernel(0);
    extraRoots_.clear();
    EnterKernel();
  }

  // What an error does: back to the permanent part.
  void ErrorReset() {
    EnterKernel();
    NewRandom(Reachable());
    ExitKernel(2);
    extraRoots_.clear();
    opLocals_.clear();
    EnterKernel();
  }

  void VerifyReachable() {
    for (int id : Reachable()) {
      const Obj &o = objs_[id];
      ASSERT_FALSE(o.dead) << "a reachable bag lost its handle";
      ASSERT_TRUE(IsLiveHandle(o.h));
      ASSERT_EQ(BagType(o.h), o.type);
      ASSERT_EQ(BagSize(o.h), ExpectedSize(o));
      ASSERT_EQ(BackPtr(o.h), o.h);
      for (size_t i = 0; i < o.slots.size(); i++) ASSERT_EQ(PtrBag(o.h)[i], Word(o.slots[i])) << i;
      const uint8_t *raw = reinterpret_cast<const uint8_t *>(BagData(o.h)) + 4 * o.slots.size();
      for (size_t i = 0; i < o.raw.size(); i++) ASSERT_EQ(raw[i], o.raw[i]) << i;
    }
  }

  // After a collection every bag the model cannot reach is gone.
  void CollectAndCheck() {
    CollectGarb();
    KorvelCheck(true);
    VerifyReachable();
    std::vector<int> live = Reachable();
    std::vector<char> isLive(objs_.size(), 0);
    for (int id : live) isLive[id] = 1;
    for (size_t id = 0; id < objs_.size(); id++) {
      Obj &o = objs_[id];
      if (o.dead || isLive[id]) continue;
      ASSERT_FALSE(IsLiveHandle(o.h)) << "an unreachable bag survived";
      o.dead = true;
      owner_.erase(o.h);
    }
  }
};

TEST(KorvelRandom, ObjectGraphMatchesItsModel) {
  const char *argv[] = {"zem", "-q", nullptr};
  InitSystem(2, const_cast<char **>(argv));
  SyMemory = 32768;  // small, so that everything grows many times
  InitKorvel();
  [[maybe_unused]] uint64_t firstTotal = uint64_t(HR(HdFree)->data) + BagSize(HdFree);
  [[maybe_unused]] uint32_t firstBag = FirstBag;
  const uint32_t seeds[] = {1, 2, 3, 4, 5, 6};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    Model m(seed);
    m.Run(1500);
    if (HasFatalFailure()) return;
  }
  // The run is only worth something if both areas grew.
#if !ZEM_GC_STRESS
  EXPECT_GT(uint64_t(HR(HdFree)->data) + BagSize(HdFree), 4 * firstTotal);
  EXPECT_GT(FirstBag, 4 * firstBag);
#endif
}

}  // namespace
