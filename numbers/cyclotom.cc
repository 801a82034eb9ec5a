// Cyclotomic numbers: the normal form.
//
// Every operation writes its result as a dense vector of coefficients of the
// powers of E(n) into the working vector HdResult; ConvertToBase rewrites it
// into Zumbroich's basis for n, and Cyclotomic finds the smallest field that
// holds the value and builds the result.  With the basis and the field both
// unique, equal values have equal representations.
//
// Zumbroich's basis of Q(E(n)): for each prime power p^a exactly dividing n,
// the p-component of an exponent e is t_p = e * (n/p^a)^-1 mod p^a.  For
// p = 2 the exponent is allowed when t_2 < 2^(a-1); for odd p when the
// representative of t_p in (-p^a/2, p^a/2) has absolute value greater than
// (p^(a-1) - 1)/2.  The basis exponents are those allowed for every prime;
// there are phi(n) of them.
#include <numeric>

#include "numbers/cyclotom.h"
#include "numbers/cyclotom_coef.h"

using namespace cyc;

Handle HdResult;
Handle CycLastE;
int CycLastN;

namespace {

// The factors of the last order that Cyclotomic worked in.
int lastN = 0, phi = 1, isSqfree = 1, nrp = 0;

void Factorise(int n) {
  if (n == lastN) return;
  int rest = n, ph = n, sq = 1, np = 0;
  for (int p = 2; p <= rest; p++) {
    if (rest % p != 0) continue;
    int a = 0;
    while (rest % p == 0) {
      rest /= p;
      a++;
    }
    ph = ph / p * (p - 1);
    np++;
    if (a > 1) sq = 0;
  }
  lastN = n;
  phi = ph;
  isSqfree = sq;
  nrp = np;
}

// c[idx] -= x.  x must stay reachable (it is an entry of the vector) while
// the table call may allocate; c is taken again afterwards.
inline void SubEntry(Handle vector, Handle *&c, int idx, Handle x) {
  Handle y = c[idx];
  if (x & y & 1) {
    int64_t d = int64_t(HdToInt(y)) - HdToInt(x);
    if (FitsSmallInt(d)) {
      c[idx] = IntToHd(int32_t(d));
      return;
    }
  }
  Handle r = DIFF(y, x);
  c = PtrBag(vector);
  c[idx] = r;
}

}  // namespace

void GrowResult(int n) {
  if (BagSize(HdResult) / 4 >= uint32_t(n)) return;
  Resize(HdResult, 4 * uint32_t(n));
  Handle *c = PtrBag(HdResult);
  for (int i = 0; i < n; i++) c[i] = INT_0;
}

// Moves the coefficient of every exponent e that a prime's test rejects
// onto exponents it allows, by the relation given for that prime: E(n)^e =
// -E(n)^(e + n/2) for 2, and E(n)^e = -(E(n)^(e+f) + ... + E(n)^(e+(p-1)f))
// with f = n/p for an odd p.  Moves for one prime change only that prime's
// component, so the passes do not disturb each other.
void ConvertToBase(Handle vector, int n) {
  Handle *c = PtrBag(vector);
  if (n % 2 == 0) {
    // The exponents with t_2 >= 2^(a-1): s + n/2 + j*m for s a multiple of
    // 2^a and 0 <= j < 2^(a-1), m = n/2^a.
    int two = n & -n, m = n / two, half = n / 2;
    for (int s = 0; s < n; s += two) {
      for (int j = 0; j < two / 2; j++) {
        int e = (s + half + j * m) % n;
        Handle x = c[e];
        if (x == INT_0) continue;
        SubEntry(vector, c, (e + half) % n, x);
        c[e] = INT_0;
      }
    }
  }
  int rest = n;
  while (rest % 2 == 0) rest /= 2;
  for (int p = 3; p <= rest; p += 2) {
    if (rest % p != 0) continue;
    int pa = 1;
    while (rest % p == 0) {
      rest /= p;
      pa *= p;
    }
    // The exponents s + t*h with s a multiple of p^a, h = n/p^a and
    // |t| <= (p^(a-1) - 1)/2: exactly those with |t_p| that small.
    int f = n / p, h = n / pa, t0 = (pa / p - 1) / 2;
    for (int s = 0; s < n; s += pa) {
      for (int t = -t0; t <= t0; t++) {
        int e = ((s + t * h) % n + n) % n;
        Handle x = c[e];
        if (x == INT_0) continue;
        for (int k = 1; k < p; k++) SubEntry(vector, c, (e + k * f) % n, x);
        c[e] = INT_0;
      }
    }
  }
}

Handle Cyclotomic(Handle vector, int n, int known) {
  Handle *c = PtrBag(vector);

  // The number of terms, the gcd of n and the exponents in use, and whether
  // all coefficients are equal.
  int k = 0, g = n;
  Handle first = 0;
  bool allEqual = true;
  for (int e = 0; e < n; e++) {
    Handle x = c[e];
    if (x == INT_0) continue;
    k++;
    if (g != 1) g = std::gcd(g, e);
    if (first == 0) {
      first = x;
    } else if (allEqual && x != first) {
      if ((x & first & 1) || EQ(x, first) != HdTrue) allEqual = false;
      c = PtrBag(vector);
    }
  }

  // All exponents multiples of g: the value lies in Q(E(n/g)).
  if (g > 1) {
    for (int i = 1; i < n / g; i++) {
      c[i] = c[g * i];
      c[g * i] = INT_0;
    }
    n /= g;
  }

  Factorise(n);

  // c times every primitive n-th root, n squarefree: (-1)^nrp c.
  if (k == phi && allEqual && isSqfree) {
    Handle v = nrp % 2 == 0 ? first : CoefNeg(first);
    c = PtrBag(vector);
    for (int e = 0; e < n; e++) c[e] = INT_0;
    c[0] = v;
    n = 1;
  }

  // An odd prime i dividing n once can be removed when in every class
  // {s + n/i, ..., s + (i-1)n/i} (s a multiple of i) all entries are equal.
  int d = std::gcd(phi, k);
  int rest = n;
  while (rest > 1 && rest % 2 == 0) rest /= 2;
  for (int i = 3; i <= rest && i - 1 <= d; i += 2) {
    if (rest % i != 0) continue;
    while (rest % i == 0) rest /= i;
    if (n % (i * i) == 0 || k % (i - 1) != 0 || known % i == 0) continue;
    int step = n / i;
    bool same = true;
    for (int s = 0; s < n && same; s += i) {
      Handle x = c[(s + step) % n];
      for (int j = 2; j < i; j++) {
        Handle y = c[(s + j * step) % n];
        if (y == x) continue;
        if ((x & y & 1) || EQ(x, y) != HdTrue) same = false;
        c = PtrBag(vector);
        if (!same) break;
      }
    }
    if (!same) continue;
    for (int s = 0; s < n; s += i) {
      Handle v = CoefNeg(c[(s + step) % n]);
      c = PtrBag(vector);
      c[s] = v;
      for (int j = 1; j < i; j++) c[(s + j * step) % n] = INT_0;
    }
    for (int l = 1; l < n / i; l++) {
      c[l] = c[i * l];
      c[i * l] = INT_0;
    }
    k /= i - 1;
    n /= i;
  }

  if (n == 1) {
    Handle v = c[0];
    c[0] = INT_0;
    return v;
  }

  Handle r = NewBag(TCyc, 6 * uint32_t(k + 1));
  c = PtrBag(vector);
  Handle *rc = CycCoefs(r);
  uint16_t *re = CycExps(r);
  rc[0] = IntToHd(n);
  for (int e = 0, j = 1; e < n; e++) {
    if (c[e] == INT_0) continue;
    rc[j] = c[e];
    re[j] = uint16_t(e);
    j++;
    c[e] = INT_0;
  }
  return r;
}
