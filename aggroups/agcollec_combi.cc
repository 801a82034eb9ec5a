// The combinatorial collectors for p-groups whose presentation refines a
// central series with weights: row 3 ("vaughanlee", one copy of a generator
// at a time) and row 5 ("combinatorial", up to 13 copies at once, weighted by
// binomial coefficients) share AgCombinatorial; row 4 (p = 2) is
// AgCombinatorial2.
//
// A generator of weight above c/2 commutes with everything collected to its
// right and is added to the vector directly; so is a whole commutator string
// when 3w > c.  Exponents are limited to 2^30 - 1: anything that would pass
// the limit is an integer overflow, checked in 64 bits before it is stored.
//
// The working state lives in the variables below, set up at the start of
// every run; nothing survives a run but the exponent vector.  Series indices
// are checked as they are formed, so that no weight leads outside the series.
#include <climits>

#include "aggroups/agcollec.h"
#include "aggroups/agcollec_run.h"

namespace {

constexpr int64_t Limit = (int64_t(1) << 30) - 1;

Handle G;
bool Pcp;
int32_t *gx;  // the exponent vector being collected
int Prime, NrGens, Class, LastClass, H;
const Handle *Powers, *Commutators;
const int32_t *CWeights, *CSeries;
uint32_t *StrStk;
int16_t *GenStk;
int32_t *ExpStk;
int64_t StkDim, Sp;
int ug, cg;
int64_t ue, ce;

[[noreturn]] void Overflow(const char *format, int64_t a = 0, int64_t b = 0) {
  AgFail(G, format, a, b);
}

// s_k of the central series (s_0 holds the class as stored).
inline int S(int64_t k) {
  if (k < 0 || k > Class) AgCorrupt(G);
  int s = CSeries[k];
  if (s < -1 || s >= NrGens) AgCorrupt(G);
  return s;
}

inline int W(int i) { return CWeights[i]; }

inline const int16_t *Rel(Handle e, int h) { return AgEntry(e, G, Pcp, h, NrGens); }
inline const int16_t *Power(int a) { return Rel(Powers[a], a); }
// The right side of [g_j, g_i], j > i.
inline const int16_t *Comm(int i, int j) { return Rel(Commutators[AgTri(i, j)], i); }

inline bool PushGen(int gen, int64_t exp) {
  if (++Sp > StkDim) return false;
  StrStk[Sp] = 0;
  GenStk[Sp] = int16_t(gen);
  if (ExpStk) ExpStk[Sp] = int32_t(exp);
  return true;
}

inline bool PushStr(const int16_t *s, int64_t mult) {
  if (++Sp > StkDim) return false;
  StrStk[Sp] = AgOff(s);
  GenStk[Sp] = -1;
  if (ExpStk) ExpStk[Sp] = int32_t(mult);
  return true;
}

void Setup(Handle hx, Handle v, bool exps) {
  G = AgGroupOf(v);
  Pcp = HR(G)->type == TAgGroup;
  NrGens = AgNrGens(G);
  gx = AgInts(hx);
  Prime = AgInts(AgVal(G, AgIndices))[0];
  Powers = PtrBag(AgVal(G, AgPowers)) + 1;
  Commutators = PtrBag(AgVal(G, AgCommutators)) + 1;
  CWeights = AgInts(AgVal(G, AgAvec));
  CSeries = AgInts(AgVal(G, AgTable));
  Class = CSeries[0];
  LastClass = Class == 1 ? 0 : S(Class - 1) + 1;
  H = Class == 1 ? -1 : S(Class / 2);
  StrStk = static_cast<uint32_t *>(AgStack(G, 0));
  GenStk = static_cast<int16_t *>(AgStack(G, 1));
  ExpStk = exps ? static_cast<int32_t *>(AgStack(G, 2)) : nullptr;
  StkDim = AgStackCapacity(G) - 2;
  Sp = -1;
}

// ---- rows 3 and 5 -------------------------------------------------------------------

// Adds m times the pairs of s to the vector.
void AddString(const int16_t *s, int64_t m) {
  int64_t mp = m * Prime;
  if (mp > Limit) Overflow("Collector: integer overflow (e:%d, str:%d)", mp, Prime);
  for (; *s != -1; s += 2) {
    int a = s[0];
    int64_t t = gx[a] + int64_t(s[1]) * m;
    if (t > Limit) Overflow("Collector: integer overflow (e:%d,g:%d)", t, gx[a]);
    if (t < Prime) {
      gx[a] = int32_t(t);
    } else {
      gx[a] = int32_t(t % Prime);
      if (a < LastClass) {
        const int16_t *q = Power(a);
        if (q != nullptr) AddString(q, t / Prime);
      }
    }
  }
}

void AddGen() {
  int64_t t = gx[ug] + ue;
  if (t > Limit) Overflow("Collector: integer overflow (e:%d)", t);
  if (t < Prime) {
    gx[ug] = int32_t(t);
  } else {
    gx[ug] = int32_t(t % Prime);
    const int16_t *q = Power(ug);
    if (q != nullptr) AddString(q, t / Prime);
  }
}

// The commutators of g_ug with the collected part are central enough to be
// added directly.
bool TripleWeight() {
  int f = S(Class - W(ug));
  for (cg = f; cg > ug; cg--) {
    ce = gx[cg];
    if (ce == 0) continue;
    const int16_t *c = Comm(ug, cg);
    if (c == nullptr) continue;
    int64_t m = ce * ue;
    if (m > INT32_MAX) Overflow("Collector: integer overflow (ce:%d, ue:%d)", ce, ue);
    AddString(c, m);
  }
  int64_t t = gx[ug] + ue;
  if (t > Limit) Overflow("Collector: integer overflow (g:%d, ue:%d)", gx[ug], ue);
  gx[ug] = int32_t(t % Prime);
  if (t >= Prime) {
    const int16_t *q = Power(ug);
    if (q != nullptr) {
      for (cg = f; cg > ug; cg--) {
        if (gx[cg] == 0) continue;
        if (!PushGen(cg, gx[cg])) return false;
        gx[cg] = 0;
      }
      AddString(q, t / Prime);
    }
  }
  return true;
}

// Row 3: one copy of g_ug.  0 when a stack is full, 2 when nothing more has
// to be moved, 1 when OrdinaryCollect must move the rest.
int VLCombiCollect() {
  if (ue > 1) {
    if (!PushGen(ug, ue - 1)) return 0;
    ue = 1;
  }
  int w = W(ug);
  int f = S(Class - w);
  int l = std::max(S((Class - w) / 2), ug);
  if (f < l) AgFail(G, "VLCombiCollect: f < l should not happen");
  for (cg = f; cg > ug; cg--) {
    ce = gx[cg];
    if (ce == 0) continue;
    const int16_t *c = Comm(ug, cg);
    if (c == nullptr) continue;
    if (cg <= l) break;
    AddString(c, ce);
  }
  if (cg == ug && (gx[ug] < Prime - 1 || Power(ug) == nullptr)) return 2;
  for (int i = f; i > cg; i--) {
    if (gx[i] == 0) continue;
    if (!PushGen(i, gx[i])) return 0;
    gx[i] = 0;
  }
  return 1;
}

// Adds E = ce (ue - k + 1) / k times the commutator string c, unreduced; an
// entry that reaches 2^30 is reduced above f and an overflow at or below f.
void AddBinomial(const int16_t *c, int64_t k, int f) {
  int64_t a = ce, b = ue - k + 1;
  bool late = false;
  if (a % k == 0)
    a /= k;
  else if (b % k == 0)
    b /= k;
  else
    late = true;
  int64_t prod = a * b;
  if (prod > INT32_MAX) Overflow("Collector: integer overflow (x:%d, y:%d)", a, b);
  int64_t e = late ? prod / k : prod;
  if (e * Prime > Limit) Overflow("Collector: integer overflow (s:%d, t:%d)", Prime, e);
  for (; *c != -1; c += 2) {
    int i = c[0];
    int64_t add = e * c[1];
    int64_t t = gx[i] + add;
    if (t < (int64_t(1) << 30)) {
      gx[i] = int32_t(t);
    } else if (i > f) {
      gx[i] = int32_t(t % Prime);
      const int16_t *q = Power(i);
      if (q != nullptr) AddString(q, t / Prime);
    } else {
      Overflow("Collector: integer overflow (x:%d)", add);
    }
  }
}

// Row 5: up to 13 copies of g_ug at once; level k moves the commutators with
// k entries of g_ug out of the vector.
bool CombiCollect() {
  if (ue > 13) {
    if (!PushGen(ug, ue - 13)) return false;
    ue = 13;
  }
  int64_t w = W(ug);
  int f = S(Class - w);
  int64_t half = (Class - w) / 2;
  bool all = true;
  for (int64_t k = 1; k <= ue; k++) {
    int l = std::max(S(half + w * (k - 1)), ug) + 1;
    if (f < l) {
      all = false;
      break;
    }
    int64_t level = Sp;
    for (cg = f; cg >= l; cg--) {
      ce = gx[cg];
      if (ce == 0) continue;
      if (!PushGen(cg, ce)) return false;
      gx[cg] = 0;
      const int16_t *c = Comm(ug, cg);
      if (c != nullptr) AddBinomial(c, k, f);
    }
    if (Sp == level) {
      all = false;
      break;
    }
  }
  if (all) {
    for (int i = std::max(S(half + w * ue), ug) + 1; i <= f; i++) {
      if (gx[i] == 0) continue;
      if (!PushGen(i, gx[i])) return false;
      gx[i] = 0;
    }
  }
  for (int i = f + 1; i < NrGens; i++) {
    if (gx[i] < Prime) continue;
    const int16_t *q = Power(i);
    if (q != nullptr) AddString(q, gx[i] / Prime);
    gx[i] %= Prime;
  }
  return true;
}

// Moves the rest of the collected part to the right of g_ug back onto the
// stack: (g_cg^ce)^(g_ug) = (g_cg [g_cg, g_ug])^ce.
bool OrdinaryCollect() {
  int f = S(Class - W(ug));
  for (cg = f; cg > ug; cg--) {
    ce = gx[cg];
    if (ce == 0) continue;
    gx[cg] = 0;
    const int16_t *c = Comm(ug, cg);
    if (c == nullptr) {
      if (!PushGen(cg, ce)) return false;
      continue;
    }
    // Entries left here are reduced in a sound presentation.
    if (ce >= Prime || ce < 0) AgCorrupt(G);
    if (ue > 1) {
      if (!PushGen(ug, ue - 1)) return false;
      ue = 1;
    }
    if (Sp + 2 * ce > StkDim) return false;
    for (int64_t i = 0; i < ce; i++) {
      PushStr(c, 1);
      PushGen(cg, 1);
    }
  }
  return true;
}

// ---- row 4 ---------------------------------------------------------------------------

void AddString2(const int16_t *s) {
  for (; *s != -1; s += 2) {
    int a = s[0];
    if (gx[a] == 0) {
      gx[a] = 1;
    } else {
      gx[a] = 0;
      if (a < LastClass) {
        const int16_t *q = Power(a);
        if (q != nullptr) AddString2(q);
      }
    }
  }
}

void AddGen2() {
  if (gx[ug] == 0) {
    gx[ug] = 1;
  } else {
    gx[ug] = 0;
    const int16_t *q = Power(ug);
    if (q != nullptr) AddString2(q);
  }
}

bool CombiCollect2() {
  int w = W(ug);
  int l = std::max(S((Class - w) / 2), ug);
  int f = S(Class - w);
  for (cg = f; cg > l; --cg) {
    if (gx[cg] <= 0) continue;
    const int16_t *c = Comm(ug, cg);
    if (c != nullptr) AddString2(c);
  }
  if (cg == ug && (gx[ug] == 0 || Power(ug) == nullptr)) return true;
  for (int i = f; i > cg; i--) {
    if (gx[i] == 0) continue;
    gx[i] = 0;
    if (!PushGen(i, 1)) return false;
  }
  return true;
}

bool OrdinaryCollect2() {
  for (; cg > ug; cg--) {
    if (gx[cg] == 0) continue;
    gx[cg] = 0;
    const int16_t *c = Comm(ug, cg);
    if (c != nullptr && !PushStr(c, 1)) return false;
    if (!PushGen(cg, 1)) return false;
  }
  return true;
}

}  // namespace

int AgCombinatorial(Handle hx, Handle v) {
  if (IsIdAg(v)) return 1;
  Setup(hx, v, true);
  bool vaughanLee = HdToInt(AgVal(G, AgCollector)) == 3;
  if (!PushStr(AgPairsOf(v), 1)) return 0;
  while (Sp >= 0) {
    if (GenStk[Sp] >= 0) {
      ug = GenStk[Sp];
      ue = ExpStk[Sp];
      Sp--;
      if (ug > H) {
        AddGen();
        continue;
      }
    } else {
      const int16_t *s = AgAt(StrStk[Sp]);
      int64_t m = ExpStk[Sp];
      Sp--;
      if (s[0] > H) {
        AddString(s, m);
        continue;
      }
      if (s[2] != -1 && !PushStr(s + 2, m)) return 0;
      ug = s[0];
      ue = s[1];
    }
    if (3 * int64_t(W(ug)) > Class) {
      if (!TripleWeight()) return 0;
    } else if (vaughanLee) {
      int r = VLCombiCollect();
      if (r == 0) return 0;
      if (r == 1 && !OrdinaryCollect()) return 0;
      AddGen();
    } else {
      if (!CombiCollect() || !OrdinaryCollect()) return 0;
      AddGen();
    }
  }
  return 1;
}

int AgCombinatorial2(Handle hx, Handle v) {
  if (IsIdAg(v)) return 1;
  Setup(hx, v, false);
  if (!PushStr(AgPairsOf(v), 1)) return 0;
  while (Sp >= 0) {
    if (GenStk[Sp] >= 0) {
      ug = GenStk[Sp];
      Sp--;
      if (ug > H) {
        AddGen2();
        continue;
      }
    } else {
      const int16_t *s = AgAt(StrStk[Sp]);
      Sp--;
      if (s[0] > H) {
        AddString2(s);
        continue;
      }
      if (s[2] != -1 && !PushStr(s + 2, 1)) return 0;
      ug = s[0];
    }
    if (!CombiCollect2()) return 0;
    if (cg != ug && !OrdinaryCollect2()) return 0;
    AddGen2();
  }
  return 1;
}
