// Coset enumeration with coset factors (the modified Todd-Coxeter method):
// every table entry carries a factor, an element of the subgroup by which its
// target differs from the product of its source and the generator.
//
// Kinds of factors, from the factor tree's fifth entry:
//  - 1: integers of any size, reduced modulo the exponent once one is known;
//  - 0: exponent vectors over the subgroup's generators, stored as entries of
//    the tree: tree[1][k] the vector of entry k (trailing zeros cut, first
//    non-zero entry positive), tree[2] the running vector;
//  - any other value: words, entry k of the tree being the product of the
//    signed earlier entries tree[1][k] and tree[2][k] (a leaf when tree[1][k]
//    is 0); the running factor is a stack of at most 1023 signed entries.
// Factors of the kinds 0 and words are signed entry numbers, 0 the trivial one.
// The tree is [tree1, tree2, number of entries, word length, kind].
//
// Integer arithmetic and the growth of the tree allocate: every list is read
// through its handle again after them.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "groups/costab.h"
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/plist.h"
#include "numbers/integer.h"

namespace {

// ---- factors -------------------------------------------------------------------------

inline bool IsIntHd(Handle h) { return h != 0 && IsIntType(BagType(h)); }

// The factor at entry c of a factor column.
Handle FactorAt(Handle col, int c) {
  if (Cos.kind == 1) {
    Handle v = HdAt(col, c);
    if (!IsIntHd(v)) CosBad();
    return v;
  }
  int v = IntAt(col, c);
  if (v == SmallIntMin) CosBad();  // its inverse would be no small integer
  return IntToHd(v);
}

inline bool IsTrivial(Handle v) { return v == INT_0; }

Handle InverseFactor(Handle v) {
  if (Cos.kind == 1) return DiffInt(INT_0, v);
  return IntToHd(-HdToInt(v));
}

Handle ReduceFactor(Handle v) {
  if (!IsTrivial(Cos.exponent)) v = RemInt(v, Cos.exponent);
  return v;
}

// Kind 1: a coset coincides with itself by the factor v.
void FoldExponent(Handle v) {
  if (IsTrivial(v)) return;
  if (IsTrivial(Cos.exponent)) {
    Cos.exponent = v;
    return;
  }
  Handle a = Cos.exponent, b = v;
  while (!IsTrivial(b)) {
    Handle r = RemInt(a, b);
    a = b;
    b = r;
  }
  Cos.exponent = a;
}

// ---- a break loop in the middle of a call ----------------------------------------------
//
// "exponent too large" is asked again until the user returns a small integer,
// which is stored and the computation goes on.  Kernels called from that break
// loop must leave this call's working values alone, and the lists this call
// holds must stay alive whatever the user does with them.

int AskExponent() {
  CosVars vars = Cos;
  std::vector<Handle> locals(CosLocals, CosLocals + NrCosLocals);
  std::vector<int> gen(DedGen, DedGen + Cos.dedlst), cos(DedCos, DedCos + Cos.dedlst);
  std::vector<int> words(WordList, WordList + Cos.wordCount + 1);
  Handle held[] = {Cos.state, Cos.table, Cos.next, Cos.prev, Cos.factors, Cos.fact,
                   Cos.tree, Cos.tree1, Cos.tree2, Cos.exponent, Cos.wordValue};
  int nheld = int(std::size(held));
  // The new list stays alive in this storage level, below the break loop's.
  Handle keep = NewPlist(nheld + NrCosLocals);
  for (int k = 0; k < nheld; k++) PtrBag(keep)[1 + k] = held[k];
  for (int k = 0; k < NrCosLocals; k++) PtrBag(keep)[1 + nheld + k] = locals[size_t(k)];
  Handle v;
  do {
    v = Error("exponent too large, Modified Todd-Coxeter aborted");
  } while (!IsSmallInt(v));
  Cos = vars;
  std::copy(locals.begin(), locals.end(), CosLocals);
  std::copy(gen.begin(), gen.end(), DedGen);
  std::copy(cos.begin(), cos.end(), DedCos);
  std::copy(words.begin(), words.end(), WordList);
  // A nested call may have used the watch of the deduction stack: the next
  // compaction scans the stack again.
  DedWatch = false;
  return HdToInt(v);
}

inline int CheckedSum(int64_t s) {
  if (FitsSmallInt(s)) return int(s);
  return AskExponent();
}

// ---- the running factor ---------------------------------------------------------------

int TreeEntryC();

void InitializeCosetFactorWord() {
  if (Cos.kind == 1) {
    Cos.wordValue = INT_0;
  } else if (Cos.kind == 0) {
    for (int j = 1; j <= Cos.wordLength; j++) SetIntAt(Cos.tree2, j, 0);
  } else {
    Cos.wordCount = 0;
  }
}

void AddCosetFactor(Handle v) { Cos.wordValue = ReduceFactor(SumInt(Cos.wordValue, v)); }
void SubtractCosetFactor(Handle v) { Cos.wordValue = ReduceFactor(DiffInt(Cos.wordValue, v)); }

// Kinds 0 and words: multiplies the running factor by the signed entry k <> 0.
void AddCosetFactor2(int k) {
  if (Cos.kind == 0) {
    Handle vec = HdAt(Cos.tree1, k < 0 ? -k : k);
    int n = CheckedLen(vec);
    for (int j = 1; j <= n; j++) {
      int64_t x = IntAt(Cos.tree2, j), y = IntAt(vec, j);
      SetIntAt(Cos.tree2, j, CheckedSum(k > 0 ? x + y : x - y));
    }
    return;
  }
  if (Cos.wordCount > 0 && WordList[Cos.wordCount] == -k) {
    Cos.wordCount--;
    return;
  }
  if (Cos.wordCount == WordSize) {
    // The stack is full: fold it into one entry of the tree.
    int t = TreeEntryC();
    Cos.wordCount = 0;
    if (t != 0) WordList[++Cos.wordCount] = t;
    AddCosetFactor2(k);
    return;
  }
  WordList[++Cos.wordCount] = k;
}

// Adds a factor value (kind 1: an integer; otherwise a signed entry, skipped
// when trivial).
void AddFactor(Handle v) {
  if (Cos.kind == 1)
    AddCosetFactor(v);
  else if (!IsTrivial(v))
    AddCosetFactor2(HdToInt(v));
}
void SubtractFactor(Handle v) {
  if (Cos.kind == 1)
    SubtractCosetFactor(v);
  else if (!IsTrivial(v))
    AddCosetFactor2(-HdToInt(v));
}

// Word kind: the running word becomes its inverse.
void InvertWord() {
  std::reverse(WordList + 1, WordList + 1 + Cos.wordCount);
  for (int j = 1; j <= Cos.wordCount; j++) WordList[j] = -WordList[j];
}

// The value of the running factor.
Handle FactorValue() {
  if (Cos.kind == 1) return Cos.wordValue;
  return IntToHd(TreeEntryC());
}

// ---- the factor tree ----------------------------------------------------------------------

// Makes room for entry n of a tree list whose length is its capacity.
void GrowTreeList(Handle list, int n) {
  int cap = CheckedLen(list);
  if (n <= cap) return;
  int want = std::max(2 * cap, n);
  // The entries beyond n are holes, which only a plain list holds.
  WritableWords(list);
  Retype(list, TList);
  Resize(list, uint32_t(want + 1) * 4);
  PtrBag(list)[0] = IntToHd(want);
}

// Kind 0: the entry of the running vector, normalised in place.
int AbelianEntry() {
  int wl = Cos.wordLength;
  int last = 0, first = 0;
  for (int j = 1; j <= wl; j++) {
    if (IntAt(Cos.tree2, j) != 0) {
      last = j;
      if (first == 0) first = j;
    }
  }
  if (last == 0) return 0;
  int sign = 1;
  if (IntAt(Cos.tree2, first) < 0) {
    sign = -1;
    for (int j = first; j <= last; j++) SetIntAt(Cos.tree2, j, CheckedSum(-int64_t(IntAt(Cos.tree2, j))));
  }
  int n = IntAt(Cos.tree, 3);
  for (int k = 1; k <= n; k++) {
    Handle vec = HdAt(Cos.tree1, k);
    if (CheckedLen(vec) != last) continue;
    int j = 1;
    while (j <= last && IntAt(vec, j) == IntAt(Cos.tree2, j)) j++;
    if (j > last) return sign * k;
  }
  if (n < 0) CosBad();
  n++;
  GrowTreeList(Cos.tree1, n);
  Handle vec = NewPlist(last);
  for (int j = 1; j <= last; j++) PtrBag(vec)[j] = IntToHd(IntAt(Cos.tree2, j));
  SetHdAt(Cos.tree1, n, vec);
  SetIntAt(Cos.tree, 3, n);
  return sign * n;
}

// Word kind: entry e as a product m * c of its two factors, when it is one.
bool SplitEntry(int e, int &m, int &c) {
  int k = e < 0 ? -e : e;
  if (k > IntAt(Cos.tree, 3)) CosBad();
  int l = IntAt(Cos.tree1, k);
  if (l == 0) return false;
  int r = IntAt(Cos.tree2, k);
  // Factors lie strictly below their product, which keeps the tree finite.
  if (l <= -k || l >= k || r <= -k || r >= k) CosBad();
  if (e > 0) {
    m = l;
    c = r;
  } else {
    m = -r;
    c = -l;
  }
  return true;
}

// Word kind: the entry of the product e * g, added to the tree if needed.
int CombineEntries(int e, int g) {
  for (;;) {
    if (e == 0 || g == 0 || e == -g) return e + g;
    int m = 0, c = 0, o = 0, t = 0;
    bool ep = SplitEntry(e, m, c), gp = SplitEntry(g, o, t);
    if (ep && c == -g) return m;
    if (gp && o == -e) return t;
    if (ep && gp && o == -c) {
      e = m;
      g = t;
      continue;
    }
    break;
  }
  // The stored form of a product, or of its inverse.
  bool inverse = !(e < -g);
  int f = inverse ? -g : e, h = inverse ? -e : g;
  int n = IntAt(Cos.tree, 3);
  for (int k = std::max(std::abs(e), std::abs(g)) + 1; k <= n; k++)
    if (IntAt(Cos.tree1, k) == f && IntAt(Cos.tree2, k) == h) return inverse ? -k : k;
  n++;
  GrowTreeList(Cos.tree1, n);
  GrowTreeList(Cos.tree2, n);
  SetIntAt(Cos.tree1, n, f);
  SetIntAt(Cos.tree2, n, h);
  SetIntAt(Cos.tree, 3, n);
  return inverse ? -n : n;
}

int TreeEntryC() {
  if (Cos.kind == 0) return AbelianEntry();
  int e = Cos.wordCount > 0 ? WordList[1] : 0;
  for (int j = 2; j <= Cos.wordCount; j++) e = CombineEntries(e, WordList[j]);
  return e;
}

// ---- coincidences with factors -----------------------------------------------------------

// The factor of an entry moved from coset d (fact u) to its representative:
// trivial when u = x, else u^-1 x.
Handle MovedFactor(Handle u, Handle x) {
  if (Cos.kind == 1) {
    if (EqInt(u, x) == HdTrue) return INT_0;
    return ReduceFactor(DiffInt(x, u));
  }
  if (u == x) return INT_0;
  InitializeCosetFactorWord();
  SubtractFactor(u);
  AddFactor(x);
  return FactorValue();
}

// Follows prev from coset c to its active representative, taking in the fact
// of every deleted coset met.
int FollowFacts(int c) {
  for (int steps = CheckedLen(Cos.prev); !IsActive(c); steps--) {
    if (steps < 0) CosBad();
    AddFactor(FactorAt(Cos.fact, c));
    c = IntAt(Cos.prev, c);
  }
  return c;
}

// Cosets a and b coincide, A the factor relating b to a.
void HandleCoinc2(int a, int b, Handle A) {
  if (a == b) {
    if (Cos.kind == 1) FoldExponent(A);
    return;
  }
  if (b < a) {
    std::swap(a, b);
    A = InverseFactor(A);
  }
  int tail = 0;
  int d = DeleteCoset(a, b, tail);
  SetHdAt(Cos.fact, b, A);
  while (d != 0) {
    int r = IntAt(Cos.prev, d);
    Handle u = FactorAt(Cos.fact, d);
    int ncols = CheckedLen(Cos.table);
    for (int i = 1; i <= ncols; i++) {
      Handle col = Column(i);
      int e = IntAt(col, d);
      if (e == 0) continue;
      int iv = InverseColumn(i);
      Handle inv = Column(iv);
      Handle fi = HdAt(Cos.factors, i), finv = HdAt(Cos.factors, iv);
      Handle x = FactorAt(fi, d);
      if (IntAt(col, r) == 0) {
        Handle w = MovedFactor(u, x);
        Handle winv = InverseFactor(w);
        SetIntAt(col, r, e);
        SetHdAt(fi, r, w);
        SetIntAt(col, d, 0);
        if (DedWatch) NoteCleared(col, d);
        SetHdAt(fi, d, INT_0);
        SetIntAt(inv, e, r);
        SetHdAt(finv, e, winv);
        PushDeduction(i, r);
        continue;
      }
      int f = IntAt(col, r);
      Handle y = FactorAt(fi, r);
      SetIntAt(inv, e, 0);
      if (DedWatch) NoteCleared(inv, e);
      SetHdAt(finv, e, INT_0);
      SetIntAt(col, d, 0);
      if (DedWatch) NoteCleared(col, d);
      SetHdAt(fi, d, INT_0);
      // Only a column that is its own inverse, with e = r, loses entry r here.
      if (IntAt(col, r) == 0) {
        Handle w = MovedFactor(u, x);
        SetIntAt(col, r, r);
        SetHdAt(fi, r, w);
        PushDeduction(i, r);
      }
      // The factor between the representatives of e and f.
      InitializeCosetFactorWord();
      int e1;
      if (Cos.kind != 0 && Cos.kind != 1) {
        AddFactor(x);
        e1 = FollowFacts(e);
        InvertWord();
      } else {
        // Subtracting each value inverts the part at once.
        SubtractFactor(x);
        int c = e;
        for (int steps = CheckedLen(Cos.prev); !IsActive(c); steps--) {
          if (steps < 0) CosBad();
          SubtractFactor(FactorAt(Cos.fact, c));
          c = IntAt(Cos.prev, c);
        }
        e1 = c;
      }
      AddFactor(u);
      AddFactor(y);
      int f1 = FollowFacts(f);
      if (e1 == f1) {
        if (Cos.kind == 1) FoldExponent(Cos.wordValue);
        continue;
      }
      Handle A1 = FactorValue();
      int big = std::max(e1, f1);
      Handle fb = big == e1 ? A1 : InverseFactor(A1);
      DeleteCoset(std::min(e1, f1), big, tail);
      SetHdAt(Cos.fact, big, fb);
    }
    int nd = IntAt(Cos.next, d);
    FreeCoset(d);
    SetIntAt(Cos.next, d, 0);
    Cos.nrdel++;
    d = nd;
  }
}

// ---- consequences with factors ----------------------------------------------------------

// Traces a word again from both ends with the running factor, the subgroup
// generator's own factor (0 for a relator) taken in between, and closes it: a
// deduction with factors when one letter is still undefined both ways, else a
// coincidence.
void FactorTrace(Handle nums, Handle word, int lp, int lc, int rp, int rc, int ownFactor) {
  InitializeCosetFactorWord();
  while (lp < rp + 2) {
    int x = IntAt(HdAt(word, lp), lc);
    if (x == 0) break;
    Handle v = FactorAt(HdAt(Cos.factors, IntAt(nums, lp)), lc);
    if (Cos.kind == 1 || Cos.kind == 0)
      SubtractFactor(v);
    else
      AddFactor(v);
    lc = x;
    lp += 2;
  }
  if (Cos.kind != 1 && Cos.kind != 0) InvertWord();
  if (ownFactor != 0) AddFactor(IntToHd(ownFactor));
  while (lp < rp + 2) {
    int x = IntAt(HdAt(word, rp), rc);
    if (x == 0) break;
    AddFactor(FactorAt(HdAt(Cos.factors, IntAt(nums, rp)), rc));
    rc = x;
    rp -= 2;
  }
  Handle A = FactorValue();
  if (lp < rp + 2) {
    Handle Ainv = InverseFactor(A);
    int cl = IntAt(nums, lp), cr = IntAt(nums, rp);
    Handle left = HdAt(word, lp), right = HdAt(word, rp);
    Handle fl = HdAt(Cos.factors, cl), fr = HdAt(Cos.factors, cr);
    SetIntAt(left, lc, rc);
    SetHdAt(fl, lc, A);
    SetIntAt(right, rc, lc);
    SetHdAt(fr, rc, Ainv);
    PushDeduction(cl, lc);
  } else {
    HandleCoinc2(rc, lc, A);
  }
}

// The quick test: scans forward, then backward, each while the forward
// position is below the backward one.  Answers whether they meet at one
// letter, and sets closes when that letter closes the word.
bool QuickTest(Handle word, int lp, int lc, int rp, int rc, bool &closes) {
  while (lp < rp) {
    int x = IntAt(HdAt(word, lp), lc);
    if (x == 0) break;
    lc = x;
    lp += 2;
  }
  while (lp < rp) {
    int x = IntAt(HdAt(word, rp), rc);
    if (x == 0) break;
    rc = x;
    rp -= 2;
  }
  if (lp != rp + 1) return false;
  closes = IntAt(HdAt(word, lp), lc) == rc;
  return true;
}

void TraceSubgen2(Handle subgens, int k) {
  Handle pair = HdAt(subgens, k);
  Handle nums = HdAt(pair, 1), word = HdAt(pair, 2);
  CosLocals[LocNums] = nums;
  CosLocals[LocWord] = word;
  int rp = CheckedLen(word) - 1;
  bool closes = false;
  if (!QuickTest(word, 2, 1, rp, 1, closes) || closes) return;
  FactorTrace(nums, word, 2, 1, rp, 1, k);
  UnbindSubgen(subgens, k);
}

void TraceRelator2(Handle occ, int coset) {
  Handle nums = HdAt(occ, 1), rel = HdAt(occ, 2);
  CosLocals[LocOcc] = occ;
  CosLocals[LocNums] = nums;
  CosLocals[LocWord] = rel;
  int start = IntAt(occ, 3), rp = start + IntAt(rel, 1);
  bool closes = false;
  if (!QuickTest(rel, start, coset, rp, coset, closes)) return;
  // Kind 1 traces a closing relator all the same: its factor may tell the
  // exponent.
  if (closes && Cos.kind != 1) return;
  FactorTrace(nums, rel, start, coset, rp, coset, 0);
}

// Takes tree1, tree2 and the kind from a factor tree.
void LoadTree(Handle tree) {
  if (BagType(tree) != TList || LenOf(tree) < 5) CosBad();
  Cos.tree = tree;
  Cos.tree1 = HdAt(tree, 1);
  Cos.tree2 = HdAt(tree, 2);
  Cos.kind = IntAt(tree, 5);
}

inline bool IsListOrVector(Handle h) {
  return PlainLayout(h) && (HR(h)->type == TList || HR(h)->type == TVector);
}
inline bool IsListOrSet(Handle h) {
  return PlainLayout(h) && (HR(h)->type == TList || HR(h)->type == TSet);
}

// ---- the built-ins ------------------------------------------------------------------------

Handle MakeConsequences2(Handle call) {
  if (NrArgs(call) != 1) CosBad();
  Handle state = EvalArg(call, 1);
  if (!IsListOrVector(state) || LenOf(state) != 16) CosBad();
  Cos.factors = HdAt(state, 12);
  Cos.fact = HdAt(state, 13);
  if (!PlainLayout(Cos.factors) || !PlainLayout(Cos.fact)) CosBad();
  LoadTree(HdAt(state, 14));
  Cos.wordLength = IntAt(state, 15);
  if (Cos.kind == 1) {
    Cos.exponent = HdAt(state, 16);
    if (!IsIntHd(Cos.exponent)) CosBad();
  }
  Cos.factorState = true;
  LoadState(state);
  RunDeductions(TraceSubgen2, TraceRelator2);
  WriteBackState();
  return IntToHd(Cos.nrdel);
}

Handle ApplyRel2(Handle call) {
  if (NrArgs(call) != 3) CosBad();
  const char *appText = "ApplyRel2: <app> must be a list of length 9";
  Handle app = EvalArg(call, 1);
  if (!PlainLayout(app) || LenOf(app) != 9) CosError(appText);
  Handle rel = EvalArg(call, 2);
  if (!PlainLayout(rel)) CosError("ApplyRel2: <rel> must be a list");
  Handle nums = EvalArg(call, 3);
  if (!IsListOrVector(nums)) CosError("ApplyRel2: <nums> must be a list");
  if (!PlainLayout(app) || LenOf(app) != 9) CosError(appText);
  CosLocals[LocApp] = app;
  CosLocals[LocRel] = rel;
  CosLocals[LocNums] = nums;
  int lp = IntAt(app, 1), lc = IntAt(app, 2), rp = IntAt(app, 3), rc = IntAt(app, 4);
  Cos.kind = IntAt(app, 5);
  Cos.factors = PtrBag(app)[6];
  if (!IsListOrSet(Cos.factors)) CosError("ApplyRel2: <rep> must be a list");
  if (rp == -1) rp = BackwardStart(lp, rel);

  Handle word = 0;
  if (Cos.kind != 1) {
    word = PtrBag(app)[7];
    if (!PlainLayout(word)) CosError("ApplyRel2: <word> must be a list");
    CosLocals[LocWord] = word;
  }
  if (Cos.kind == 0) {
    LoadTree(HdAt(app, 8));
    Cos.kind = 0;
    Cos.wordLength = IntAt(Cos.tree, 4);
    if (CheckedLen(Cos.tree2) != Cos.wordLength) CosError("ApplyRel2: illegal word length");
    InitializeCosetFactorWord();
  }

  // The forward scan takes in the inverse of each factor it passes, the
  // backward scan each factor itself.
  if (Cos.kind == 1) {
    Handle sum = INT_0;
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, lp), lc);
      if (x == 0) break;
      sum = DiffInt(sum, FactorAt(HdAt(Cos.factors, IntAt(nums, lp)), lc));
      lc = x;
      lp += 2;
    }
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, rp), rc);
      if (x == 0) break;
      sum = SumInt(sum, FactorAt(HdAt(Cos.factors, IntAt(nums, rp)), rc));
      rc = x;
      rp -= 2;
    }
    SetHdAt(app, 9, sum);
  } else if (Cos.kind == 0) {
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, lp), lc);
      if (x == 0) break;
      SubtractFactor(FactorAt(HdAt(Cos.factors, IntAt(nums, lp)), lc));
      lc = x;
      lp += 2;
    }
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, rp), rc);
      if (x == 0) break;
      AddFactor(FactorAt(HdAt(Cos.factors, IntAt(nums, rp)), rc));
      rc = x;
      rp -= 2;
    }
    if (word != Cos.tree2) {
      if (CheckedLen(word) != Cos.wordLength) CosError("ApplyRel2: illegal word length");
      for (int j = 1; j <= Cos.wordLength; j++) SetIntAt(word, j, IntAt(Cos.tree2, j));
    }
  } else {
    // The word receives the factors directly; it needs room for one entry
    // per letter between the two positions.
    int need = (rp - lp + 3) / 2;
    WritableWords(word);
    int cap = CapPlist(word);
    if (cap < need) Resize(word, uint32_t(std::max(need, 2 * cap) + 1) * 4);
    int count = 0;
    auto put = [&](int v) {  // appends v, cancelling against a last entry -v
      Handle *w = PtrBag(word);
      if (count > 0 && HdToInt(w[count]) == -v)
        w[count--] = 0;
      else
        w[++count] = IntToHd(v);
    };
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, lp), lc);
      if (x == 0) break;
      int v = HdToInt(FactorAt(HdAt(Cos.factors, IntAt(nums, lp)), lc));
      if (v != 0) put(-v);
      lc = x;
      lp += 2;
    }
    if (!PlainLayout(word) || CapPlist(word) < need) CosBad();
    std::reverse(PtrBag(word) + 1, PtrBag(word) + 1 + count);
    while (lp < rp + 2) {
      int x = IntAt(HdAt(rel, rp), rc);
      if (x == 0) break;
      int v = HdToInt(FactorAt(HdAt(Cos.factors, IntAt(nums, rp)), rc));
      if (v != 0) put(v);
      rc = x;
      rp -= 2;
    }
    Handle *w = WritableWords(word);
    int old = HdToInt(w[0]);
    for (int k = count + 1; k <= old; k++) w[k] = 0;
    w[0] = IntToHd(count);
  }
  SetIntAt(app, 1, lp);
  SetIntAt(app, 2, lc);
  SetIntAt(app, 3, rp);
  SetIntAt(app, 4, rc);
  return HdVoid;
}

Handle TreeEntry(Handle call) {
  if (NrArgs(call) != 2) CosBad();
  Handle tree = EvalArg(call, 1);
  if (BagType(tree) != TList || LenOf(tree) < 5) CosError("invalid <tree>");
  Handle word = EvalArg(call, 2);
  if (!PlainLayout(word)) CosError("invalid <word>");
  if (BagType(tree) != TList || LenOf(tree) < 5) CosError("invalid <tree>");
  const char *components = "invalid <tree> components";
  const Handle *t = PtrBag(tree);
  if (!IsListOrVector(t[1]) || !IsListOrVector(t[2])) CosError(components);
  for (int k = 3; k <= 5; k++)
    if (!IsSmallInt(t[k])) CosError(components);
  Cos.tree = tree;
  Cos.tree1 = t[1];
  Cos.tree2 = t[2];
  int n = HdToInt(t[3]);
  Cos.wordLength = HdToInt(t[4]);
  Cos.kind = HdToInt(t[5]);
  if (n < 0 || n > LenOf(Cos.tree1)) CosError(components);

  if (Cos.kind == 0) {
    if (LenOf(word) != Cos.wordLength) CosError("inconsistent <word> length");
    if (Cos.wordLength < 0 || LenOf(Cos.tree2) < Cos.wordLength) CosError(components);
    for (int k = 1; k <= n; k++)
      if (!IsListOrVector(PtrBag(Cos.tree1)[k])) CosError(components);
    return IntToHd(TreeEntryC());
  }

  if (LenOf(Cos.tree1) != LenOf(Cos.tree2)) CosError("inconsistent <tree> components");
  for (int k = 1; k <= n; k++) {
    Handle l = PtrBag(Cos.tree1)[k], r = PtrBag(Cos.tree2)[k];
    if (!IsSmallInt(l) || !IsSmallInt(r)) CosError(components);
    int a = HdToInt(l), b = HdToInt(r);
    if (a <= -k || a >= k || b <= -k || b >= k) CosError(components);
  }
  // Reduce the word in place: zeros dropped, inverse neighbours cancelled,
  // the freed positions filled with 0.
  Handle *w = WritableWords(word);
  int len = HdToInt(w[0]), kept = 0;
  for (int p = 1; p <= len; p++) {
    Handle h = w[p];
    int x = IsSmallInt(h) ? HdToInt(h) : 0;
    if (!IsSmallInt(h) || x < -n || x > n) CosError("invalid <word> entry [%d]", p);
    if (x == 0) continue;
    if (kept > 0 && HdToInt(w[kept]) == -x)
      kept--;
    else
      w[++kept] = IntToHd(x);
  }
  for (int p = kept + 1; p <= len; p++) w[p] = INT_0;
  int e = kept > 0 ? IntAt(word, 1) : 0;
  for (int p = 2; p <= kept; p++) e = CombineEntries(e, IntAt(word, p));
  return IntToHd(e);
}

Handle StandardizeTable2(Handle call) {
  if (NrArgs(call) != 2) CosBad();
  Handle table = EvalArg(call, 1);
  if (!IsListOrSet(table)) CosBad();
  Handle factors = EvalArg(call, 2);
  if (!IsListOrSet(factors) || !IsListOrSet(table)) CosBad();
  StandardizeCosets(table, factors);
  return HdVoid;
}

Handle AddAbelianRelator(Handle call) {
  if (NrArgs(call) != 2) CosBad();
  Handle rels = EvalArg(call, 1);
  if (BagType(rels) != TList) CosError("invalid relators list");
  Handle num = EvalArg(call, 2);
  if (!IsSmallInt(num)) CosError("invalid relator number");
  if (BagType(rels) != TList) CosError("invalid relators list");
  int n = HdToInt(num);
  if (n < 1 || n > LenOf(rels)) CosError("inconsistent relator number");
  Handle v = HdAt(rels, n);
  int len = CheckedLen(v);
  int first = 0;
  for (int k = 1; k <= len; k++)
    if (IntAt(v, k) != 0 && first == 0) first = k;
  if (first == 0) return IntToHd(n - 1);
  if (IntAt(v, first) < 0) {
    for (int k = first; k <= len; k++) {
      int x = IntAt(v, k);
      if (x == SmallIntMin) CosBad();
      SetIntAt(v, k, -x);
    }
  }
  if (n == 1) return IntToHd(1);
  for (int j = 1; j < n; j++) {
    Handle u = HdAt(rels, j);
    if (CheckedLen(u) < len) continue;
    int k = 1;
    while (k <= len && IntAt(u, k) == IntAt(v, k)) k++;
    if (k > len) {
      for (k = 1; k <= len; k++) SetIntAt(v, k, 0);
      return IntToHd(n - 1);
    }
  }
  return IntToHd(n);
}

}  // namespace

Handle FunApplyRel2(Handle call) {
  return CosGuarded<ApplyRel2>(call, "usage: ApplyRel2( <app>, <rel>, <nums> )");
}
Handle FunTreeEntry(Handle call) { return CosGuarded<TreeEntry>(call, "usage: TreeEntry( <tree>,<word> )"); }
Handle FunMakeConsequences2(Handle call) {
  return CosGuarded<MakeConsequences2>(call, "usage: MakeConsequences2( [ ... ] )");
}
Handle FunStandardizeTable2(Handle call) {
  return CosGuarded<StandardizeTable2>(call, "usage: StandardizeTable2( <table>, <factors> )");
}
Handle FunAddAbelianRelator(Handle call) {
  return CosGuarded<AddAbelianRelator>(call, "usage: AddAbelianRelator( <rels>, <number> )");
}
