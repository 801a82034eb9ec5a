// Finite fields: construction of GF(q) as a table of successors, the common
// field of two elements, characteristic and degree, printing of values, and
// the tables that map the values of the prime field to integers.
//
// HdFields is a bag of type list used as a raw array of root elements (no
// length word: its size / 4 is the number of fields built).  Every field bag
// is reachable from it, and nothing made after start-up is held only in a
// static of this file: HdLastIntFFE is always an entry of HdIntFFEs.
#include "numbers/finfield.h"

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "numbers/finfield_pols.h"

Handle HdFields;
Handle HdIntFFEs;
static Handle HdLastIntFFE;

Handle NewFFE(Handle fld, uint32_t v) {
  Handle h = NewBag(TFFE, 6);
  PtrBag(h)[0] = fld;
  uint16_t w = uint16_t(v);
  std::memcpy(BagData(h) + 4, &w, 2);
  return h;
}

// ---- characteristic, degree, size -----------------------------------------

uint32_t CharFF(uint32_t q) {
  // The last answer is kept: mixed-field arithmetic and printing ask for the
  // same few sizes again and again.
  static uint32_t lastQ = 2, lastP = 2;
  if ((q & 1) == 0) return 2;
  if (q == lastQ) return lastP;
  uint32_t p = 3;
  while (p * p <= q && q % p != 0) p += 2;
  if (p * p > q) p = q;  // no divisor up to the square root: q is prime
  lastQ = q;
  lastP = p;
  return p;
}

int DegreeFFV(uint32_t q, uint32_t p, uint32_t v) {
  if (v == 0) return 1;
  uint32_t pk = p;
  for (int k = 1;; k++, pk *= p) {
    uint32_t m = pk - 1;
    if ((q - 1) % m == 0 && (v - 1) % ((q - 1) / m) == 0) return k;
  }
}

bool TooLargeFF(uint32_t p, int u) {
  return (p >= 2 && u > 16) || (p >= 3 && u > 10) || (p >= 5 && u > 6) || (p >= 7 && u > 5) ||
         (p >= 11 && u > 4) || (p >= 17 && u > 3) || (p >= 41 && u > 2) || (p >= 257 && u > 1);
}

static uint32_t PowU(uint32_t p, int d) {
  uint32_t r = 1;
  while (d-- > 0) r *= p;
  return r;
}

int CharFFE(Handle ffe) { return int(CharFF(SizeFF(FldFFE(ffe)))); }

int DegreeFFE(Handle ffe) {
  uint32_t q = SizeFF(FldFFE(ffe));
  return DegreeFFV(q, CharFF(q), ValFFE(ffe));
}

// ---- construction ------------------------------------------------------------

// The least r in 1..p-1 of multiplicative order p - 1 modulo p, by counting
// the powers of 1, 2, 3, ... until one returns.
static uint32_t LeastPrimitiveRoot(uint32_t p) {
  for (uint32_t r = 1;; r++) {
    uint32_t x = r, order = 1;
    while (x != 1) {
      x = x * r % p;  // both below 65536: the product fits
      order++;
    }
    if (order == p - 1) return r;
  }
}

// Fills scratch[f] with the value of the element whose polynomial number is f
// (its coefficients in z as base-p digits, digit 0 the constant term), by
// walking the powers of z; e encodes the defining polynomial below x^d.
static void WalkPowers(uint16_t *scratch, uint32_t q, uint32_t p, int d, uint32_t e) {
  if (p == 2) {
    uint32_t f = 1;
    for (uint32_t i = 0; i + 1 < q; i++) {
      scratch[f] = uint16_t(i + 1);
      f <<= 1;
      if (f & q) f ^= e ^ q;
    }
  } else {
    uint32_t ed[16], fd[16];
    for (int k = 0; k < d; k++) {
      ed[k] = e % p;
      e /= p;
      fd[k] = 0;
    }
    fd[0] = 1;
    uint32_t f = 1;
    for (uint32_t i = 0; i + 1 < q; i++) {
      scratch[f] = uint16_t(i + 1);
      // f * z: the digits move up one place, and minus the top digit times
      // the lower part of the polynomial is added.
      uint32_t l = (p - 1) * fd[d - 1] % p;
      for (int k = d - 1; k >= 1; k--) fd[k] = (fd[k - 1] + ed[k] * l) % p;
      fd[0] = ed[0] * l % p;
      f = 0;
      for (int k = d - 1; k >= 0; k--) f = f * p + fd[k];
    }
  }
  scratch[0] = 0;
}

Handle RootFiniteField(int64_t q64) {
  if (q64 < 2 || q64 > 65536) return 0;
  uint32_t q = uint32_t(q64);
  uint32_t n = BagSize(HdFields) / 4;
  for (uint32_t i = 0; i < n; i++) {
    Handle root = PtrBag(HdFields)[i];
    if (SizeFF(FldFFE(root)) == q) return root;
  }
  uint32_t p = CharFF(q);
  uint32_t rest = q;
  int d = 0;
  while (rest % p == 0) {
    rest /= p;
    d++;
  }
  if (rest != 1) return 0;

  uint32_t e = 0;
  if (d == 1) {
    e = p - LeastPrimitiveRoot(p);  // x + e = x - r
  } else {
    for (const FFPolRow &row : Pols)
      if (uint32_t(row.q) == q) e = uint32_t(row.e);
  }

  Handle fld = NewBag(TFF, 2 * q);
  Handle tmp = NewBag(TFF, 2 * q);
  WalkPowers(SuccFF(tmp), q, p, d, e);
  {
    uint16_t *s = SuccFF(fld);
    const uint16_t *sc = SuccFF(tmp);
    // Adding one raises the constant digit; a digit p - 1 wraps to 0 without
    // carry, so the successor of -1 (number p - 1) is zero.
    for (uint32_t i = 1; i < q; i++) s[sc[i]] = (i % p != p - 1) ? sc[i + 1] : sc[i + 1 - p];
    s[0] = uint16_t(q - 1);
  }
  Handle root = NewFFE(fld, q == 2 ? 1 : 2);
  uint32_t size = BagSize(HdFields);
  Resize(HdFields, size + 4);
  PtrBag(HdFields)[size / 4] = root;
  return root;
}

// ---- the common field -------------------------------------------------------

Handle CommonFF(Handle a, Handle b) {
  Handle fa = FldFFE(a), fb = FldFFE(b);
  uint32_t qa = SizeFF(fa), qb = SizeFF(fb);
  uint32_t p = CharFF(qa);
  if (qb % p != 0) return 0;
  uint32_t va = ValFFE(a), vb = ValFFE(b);
  if (va == 0) return fb;
  if (vb == 0) return fa;
  int l = DegreeFFV(qa, p, va), t = DegreeFFV(qb, p, vb);
  int u = l;
  while (u % t != 0) u += l;
  if (TooLargeFF(p, u)) return 1;
  Handle root = RootFiniteField(PowU(p, u));
  return root != 0 ? FldFFE(root) : 0;
}

// ---- printing ----------------------------------------------------------------

void PrFF(Handle fld, uint32_t v) {
  uint32_t q = SizeFF(fld);
  uint32_t p = CharFF(q);
  if (v == 0) {
    Pr("%>0*Z(%>%d%2<)", p);
    return;
  }
  int d = DegreeFFV(q, p, v);
  uint32_t k = (v - 1) / ((q - 1) / (PowU(p, d) - 1));
  Pr("%>Z(%>%d%<", p);
  if (d == 1)
    Pr("%<)");
  else
    Pr("^%>%d%2<)", d);
  if (k != 1) Pr("^%>%d%<", k);
}

// ---- integers ------------------------------------------------------------------

uint32_t IntFFV(int32_t n, Handle fld) {
  const uint16_t *s = SuccFF(fld);
  uint32_t q1 = s[0];
  int64_t p = CharFF(q1 + 1);
  uint32_t r = uint32_t(((n % p) + p) % p);
  if (r == 0) return 0;
  // n * one depends only on n mod p.  It is built from the binary digits of r:
  // doubling is the product with the value of 1 + 1, adding one is a step to
  // the successor.  Every partial sum is k * one with 0 < k <= r < p, never zero.
  uint32_t two = s[1], x = 1;
  int bit = 31;
  while (((r >> bit) & 1) == 0) bit--;
  while (bit-- > 0) {
    x = ProdFFV(x, two, q1);
    if ((r >> bit) & 1) x = s[x];
  }
  return x;
}

Handle ConvTabIntFFE(int q) {
  if (HdLastIntFFE != 0 && LEN_LIST(HdLastIntFFE) == q) return HdLastIntFFE;
  int n = LenPlist(HdIntFFEs);
  for (int i = n; i >= 1; i--) {
    HdLastIntFFE = PtrBag(HdIntFFEs)[i];
    if (LEN_LIST(HdLastIntFFE) == q) return HdLastIntFFE;
  }
  Handle root = RootFiniteField(q);
  if (root == 0) return 0;
  Handle fld = FldFFE(root);
  Handle tab = NewPlist(q);
  {
    Handle *t = PtrBag(tab);
    const uint16_t *s = SuccFF(fld);
    t[1] = INT_0;
    uint32_t v = 1;
    for (int32_t k = 1; v != 0; k++) {
      t[v + 1] = IntToHd(k);
      v = s[v];
    }
  }
  ASS_LIST(HdIntFFEs, n + 1, tab);
  HdLastIntFFE = tab;
  return tab;
}
