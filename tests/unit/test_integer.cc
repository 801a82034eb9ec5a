// Integers of any size, checked against a reference computed here: signed
// magnitudes of 32-bit limbs with schoolbook sums and products and a
// bit-at-a-time long division, which share nothing with the module's digit
// loops.  Results must also be normalised (immediate when they fit, else a
// bag of whole groups whose top group is not zero).
#include <gtest/gtest.h>

#include "tests/unit/kernel_test.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "kernel/zem.h"
#include "numbers/integer.h"
#include "numbers/integer_digits.h"
#include "system/system.h"

namespace {

// ---- reference arithmetic ----------------------------------------------------
struct Big {
  // Zero must have this false: Cmp looks at the signs before the magnitudes and would otherwise
  // put a negative zero below zero.
  bool neg = false;
  std::vector<uint32_t> m;  // least significant first, no zero limb on top
};

// Restores the two rules that the comparisons rest on. CmpMag decides by the number of limbs
// first, so a zero limb left on top would make a smaller number look larger. AddMags and SubMags
// return untrimmed limbs, and their callers trim.
void Trim(Big &a) {
  while (!a.m.empty() && a.m.back() == 0) a.m.pop_back();
  if (a.m.empty()) a.neg = false;
}

// The magnitude is formed by unsigned subtraction, which is defined even for the most negative
// int64_t, where -v would overflow. Small values get a zero upper limb that Trim removes: 5
// becomes {5, 0} and then {5}, and 0 becomes the empty vector.
Big FromI64(int64_t v) {
  Big r;
  r.neg = v < 0;
  uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  r.m = {uint32_t(u), uint32_t(u >> 32)};
  Trim(r);
  return r;
}

// Answers -1, 0 or 1 for |a| against |b|. Both must be trimmed, since the limb counts are compared
// before any limb is; with equal counts the highest limb that differs decides.
int CmpMag(const Big &a, const Big &b) {
  if (a.m.size() != b.m.size()) return a.m.size() < b.m.size() ? -1 : 1;
  for (size_t i = a.m.size(); i-- > 0;)
    if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
  return 0;
}

int Cmp(const Big &a, const Big &b) {
  if (a.neg != b.neg) return a.neg ? -1 : 1;
  return a.neg ? -CmpMag(a, b) : CmpMag(a, b);
}

// Adds two magnitudes with one spare limb for the last carry. A step adds at most 2 (2^32 - 1) +
// 1, so the 64-bit accumulator cannot overflow and the carry stays 0 or 1. The spare limb is often
// zero, so the caller has to trim.
std::vector<uint32_t> AddMags(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  std::vector<uint32_t> r(std::max(a.size(), b.size()) + 1);
  uint64_t c = 0;
  for (size_t i = 0; i < r.size(); i++) {
    c += (i < a.size() ? a[i] : 0) + uint64_t(i < b.size() ? b[i] : 0);
    r[i] = uint32_t(c);
    c >>= 32;
  }
  return r;
}

// a - b for |a| >= |b|.
std::vector<uint32_t> SubMags(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  std::vector<uint32_t> r(a.size());
  int64_t br = 0;
  for (size_t i = 0; i < a.size(); i++) {
    // The limb is widened to signed 64 bits so that a borrow shows as a negative t, and 2^32 is
    // then added back. With a[i] = 0, b[i] = 1 and no borrow, t is -1, the stored limb is
    // 0xffffffff and 1 is borrowed from the next limb. If |a| were below |b| the last borrow would
    // be lost.
    int64_t t = int64_t(a[i]) - (i < b.size() ? b[i] : 0) - br;
    br = t < 0;
    r[i] = uint32_t(t + (br << 32));
  }
  return r;
}

// Zero is returned unchanged, so that it keeps its positive sign.
Big Neg(Big a) {
  if (!a.m.empty()) a.neg = !a.neg;
  return a;
}

// Like signs add the magnitudes; unlike signs subtract the smaller magnitude from the larger and
// keep the sign of the larger, which is what SubMags requires. For -7 + 5 the magnitudes give 2
// and the sign comes from -7. When the two cancel, Trim clears the sign.
Big Add(const Big &a, const Big &b) {
  Big r;
  if (a.neg == b.neg) {
    r.neg = a.neg;
    r.m = AddMags(a.m, b.m);
  } else if (CmpMag(a, b) >= 0) {
    r.neg = a.neg;
    r.m = SubMags(a.m, b.m);
  } else {
    r.neg = b.neg;
    r.m = SubMags(b.m, a.m);
  }
  Trim(r);
  return r;
}

Big Sub(const Big &a, const Big &b) { return Add(a, Neg(b)); }

// Schoolbook product: row i adds a.m[i] times b into the result, i limbs up. It works on zero too,
// where a loop has nothing to do and Trim leaves the empty vector.
Big Mul(const Big &a, const Big &b) {
  Big r;
  r.m.assign(a.m.size() + b.m.size() + 1, 0);
  for (size_t i = 0; i < a.m.size(); i++) {
    uint64_t c = 0;
    for (size_t j = 0; j < b.m.size(); j++) {
      // The largest possible sum here is (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1, so limb product,
      // old limb and carry just fit in 64 bits.
      c += uint64_t(a.m[i]) * b.m[j] + r.m[i + j];
      r.m[i + j] = uint32_t(c);
      c >>= 32;
    }
    // Puts the carry of the row into the limb above it, which earlier rows have not reached yet.
    for (size_t k = i + b.m.size(); c != 0; k++) {
      c += r.m[k];
      r.m[k] = uint32_t(c);
      c >>= 32;
    }
  }
  r.neg = a.neg != b.neg;
  Trim(r);
  return r;
}

// Truncated division, one bit of the dividend at a time: the running
// remainder is doubled, takes the next bit, and loses the divisor when it
// reaches it.
void DivMod(const Big &a, const Big &b, Big &q, Big &r) {
  // The remainder needs one limb more than the divisor, because after doubling it can be nearly
  // twice as large. The divisor must not be zero: it would seem to fit at each step and set every
  // quotient bit, so the callers test for zero first.
  size_t n = b.m.size() + 1;
  std::vector<uint32_t> rem(n, 0);
  // Both outputs are cleared while a and b are still needed, so neither may be the same object as
  // an operand.
  q = Big();
  q.m.assign(a.m.size(), 0);
  for (size_t bit = 32 * a.m.size(); bit-- > 0;) {
    // Shifts from the top limb down, as each limb takes the high bit of the one below it before
    // that one is shifted.
    for (size_t i = n; i-- > 1;) rem[i] = (rem[i] << 1) | (rem[i - 1] >> 31);
    rem[0] = (rem[0] << 1) | ((a.m[bit / 32] >> (bit % 32)) & 1);
    // Stays true when no limb differs, so a remainder equal to the divisor is reduced to zero as
    // well.
    bool ge = true;
    for (size_t i = n; i-- > 0;) {
      uint32_t bi = i < b.m.size() ? b.m[i] : 0;
      if (rem[i] != bi) {
        ge = rem[i] > bi;
        break;
      }
    }
    if (ge) {
      int64_t br = 0;
      for (size_t i = 0; i < n; i++) {
        int64_t t = int64_t(rem[i]) - (i < b.m.size() ? b.m[i] : 0) - br;
        br = t < 0;
        rem[i] = uint32_t(t + (br << 32));
      }
      q.m[bit / 32] |= 1u << (bit % 32);
    }
  }
  r = Big();
  r.m = rem;
  // The signs make this truncated division: -7 by 2 gives quotient -3 and remainder -1, the
  // remainder following the dividend. A zero quotient or remainder may carry a sign here until
  // Trim clears it.
  q.neg = a.neg != b.neg;
  r.neg = a.neg;
  Trim(q);
  Trim(r);
}

Big Quo(const Big &a, const Big &b) {
  Big q, r;
  DivMod(a, b, q, r);
  return q;
}
Big Rem(const Big &a, const Big &b) {
  Big q, r;
  DivMod(a, b, q, r);
  return r;
}
// Turns the truncated remainder into one from 0 to |b| - 1 by adding |b| to a negative one; for a
// negative b that is a subtraction. For -7 mod 2, -1 becomes 1, and for 7 mod -3 the remainder 1
// is already right.
Big Mod(const Big &a, const Big &b) {
  Big r = Rem(a, b);
  if (r.neg) r = b.neg ? Sub(r, b) : Add(r, b);
  return r;
}
// Length of the magnitude in bits, 0 for zero, which is split off because __builtin_clz is
// undefined for 0. The top limb must be nonzero for the same reason. For 2^32, limbs {0, 1}, it
// gives 32 + 1 = 33.
size_t Bits(const Big &a) {
  return a.m.empty() ? 0 : 32 * (a.m.size() - 1) + (32 - size_t(__builtin_clz(a.m.back())));
}

Big ShiftLeft(const Big &a, size_t k) {
  Big r;
  r.neg = a.neg;
  r.m.assign(a.m.size() + k / 32 + 1, 0);
  for (size_t i = 0; i < a.m.size(); i++) {
    // A limb is shifted inside 64 bits and its halves go to two neighbouring limbs, which avoids a
    // shift by 32 when k is a multiple of 32. Shifting 0x80000000 by 33 gives w = 2^32, so limb 1
    // gets 0 and limb 2 gets 1, which is 2^64.
    uint64_t w = uint64_t(a.m[i]) << (k % 32);
    r.m[i + k / 32] |= uint32_t(w);
    r.m[i + k / 32 + 1] |= uint32_t(w >> 32);
  }
  Trim(r);
  return r;
}

// |a| mod |b| by shifted subtraction: |b| is lined up under the top bit of
// |a| and taken away wherever it fits, moving down one bit at a time.  Its
// cost follows the length of the quotient, which keeps Euclid fast.
Big ModBySubtraction(Big a, Big b) {
  a.neg = b.neg = false;
  if (CmpMag(a, b) < 0) return a;
  // Not negative, as |a| >= |b| here. The shifted divisor then has as many bits as a, so a is
  // below 2 s and one subtraction per position is enough. For 13 mod 4, k is 1 and s is 8: 13 - 8
  // = 5, then s = 4 and 5 - 4 = 1.
  size_t k = Bits(a) - Bits(b);
  Big s = ShiftLeft(b, k);
  for (;;) {
    if (CmpMag(a, s) >= 0) {
      a.m = SubMags(a.m, s.m);
      Trim(a);
    }
    // The test comes after the subtraction, so the unshifted divisor gets its turn before the loop
    // ends.
    if (k-- == 0) return a;
    for (size_t i = 0; i < s.m.size(); i++)
      s.m[i] = (s.m[i] >> 1) | (i + 1 < s.m.size() ? s.m[i + 1] << 31 : 0);
    Trim(s);
  }
}

// Euclid's algorithm.
Big Gcd(Big a, Big b) {
  // The arguments are copies and lose their signs, so the result is never negative, and gcd(0, 0)
  // is 0. A smaller first operand just costs one round: (12, 18) becomes (18, 12), then (12, 6),
  // then (6, 0).
  a.neg = b.neg = false;
  while (!b.m.empty()) {
    Big r = ModBySubtraction(a, b);
    a = b;
    b = r;
  }
  return a;
}

// "-0x1234..." or "123..." (decimal).
Big Parse(const std::string &text) {
  // Builds the value digit by digit with Mul and Add of the reference, so the text can be of any
  // length. The hexadecimal prefix is recognised in lower case, the digits in either case. The
  // sign is applied last, and Neg keeps "-0" equal to 0.
  Big r;
  size_t i = 0;
  bool neg = text[0] == '-';
  if (neg) i++;
  if (text.compare(i, 2, "0x") == 0) {
    for (i += 2; i < text.size(); i++) {
      int d = isdigit(text[i]) ? text[i] - '0' : tolower(text[i]) - 'a' + 10;
      r = Add(Mul(r, FromI64(16)), FromI64(d));
    }
  } else {
    for (; i < text.size(); i++) r = Add(Mul(r, FromI64(10)), FromI64(text[i] - '0'));
  }
  return neg ? Neg(r) : r;
}

// Needs e >= 0. No trimming is needed because the single bit is in the top limb: for e = 80 there
// are three limbs, and the last is 1 << 16.
Big Pow2(int e) {
  Big r;
  r.m.assign(e / 32 + 1, 0);
  r.m[e / 32] = 1u << (e % 32);
  return r;
}

std::string Dec(Big a) {
  if (a.m.empty()) return "0";
  // The sign is saved because the last Trim in the loop clears it once the value has reached zero.
  bool neg = a.neg;
  std::string s;
  while (!a.m.empty()) {
    uint64_t r = 0;
    // Divides the whole number by ten, from the top limb down, and leaves the next decimal digit
    // in r. Since r is below 10, w is below 10 x 2^32 and its quotient fits in one limb.
    for (size_t i = a.m.size(); i-- > 0;) {
      uint64_t w = (r << 32) | a.m[i];
      a.m[i] = uint32_t(w / 10);
      r = w % 10;
    }
    // Digits come out lowest first, so the minus sign is appended after them and the string is
    // reversed on return.
    s += char('0' + r);
    Trim(a);
  }
  if (neg) s += '-';
  return std::string(s.rbegin(), s.rend());
}

// ---- between the reference and handles ---------------------------------------
const Big SmallMin = FromI64(-(1 << 28)), SmallMax = FromI64((1 << 28) - 1);

// Builds the handle of a value from the representation rules alone.
Handle Hd(const Big &a) {
  // Values from -2^28 to 2^28 - 1 must be immediate, and in that range there is at most one limb
  // to read. The limits are not symmetric: -268435456 is immediate and 268435456 is not.
  if (Cmp(a, SmallMin) >= 0 && Cmp(a, SmallMax) <= 0) {
    int64_t v = a.m.empty() ? 0 : int64_t(a.m[0]);
    return IntToHd(int32_t(a.neg ? -v : v));
  }
  // A group is four 16-bit digits, so two limbs or eight bytes, and an odd number of limbs is
  // rounded up. For 2^64, which has three limbs, that is two groups; the upper half of the top
  // group is not written here and is taken to be zero in a new bag.
  uint32_t groups = uint32_t((a.m.size() + 1) / 2);
  Handle h = NewBag(a.neg ? TIntNeg : TIntPos, 8 * groups);
  auto *d = reinterpret_cast<uint16_t *>(BagData(h));
  for (size_t i = 0; i < a.m.size(); i++) {
    d[2 * i] = uint16_t(a.m[i]);
    d[2 * i + 1] = uint16_t(a.m[i] >> 16);
  }
  return h;
}
Handle Hd(const std::string &text) { return Hd(Parse(text)); }


// The inverse of Hd, and more tolerant: zero groups on top are trimmed away, so a result in the
// wrong form still gets a value. The form itself is checked by IsNormal.
Big Val(Handle h) {
  if (h & 1) return FromI64(HdToInt(h));
  Big r;
  const auto *d = reinterpret_cast<const uint16_t *>(BagData(h));
  for (uint32_t i = 0; i < BagSize(h) / 4; i++) r.m.push_back(d[2 * i] | (uint32_t(d[2 * i + 1]) << 16));
  r.neg = HR(h)->type == TIntNeg;
  Trim(r);
  return r;
}

// The representation invariants of a result.
::testing::AssertionResult IsNormal(Handle h) {
  // An immediate has its lowest bit set and needs no more checks. This and the test for 0 come
  // first because the header and the data may be read only through the handle of a bag.
  if (h & 1) return ::testing::AssertionSuccess();
  if (h == 0) return ::testing::AssertionFailure() << "no object";
  int t = HR(h)->type;
  uint32_t size = BagSize(h);
  if (t != TIntPos && t != TIntNeg) return ::testing::AssertionFailure() << "type " << t;
  if (size == 0 || size % 8 != 0) return ::testing::AssertionFailure() << "size " << size;
  // The digits are stored lowest first, so the top group is the last four of them: for 16 bytes
  // those are d[4] to d[7].
  const auto *d = reinterpret_cast<const uint16_t *>(BagData(h));
  if ((d[size / 2 - 1] | d[size / 2 - 2] | d[size / 2 - 3] | d[size / 2 - 4]) == 0)
    return ::testing::AssertionFailure() << "top group is zero, size " << size;
  // A bag holding a value that would fit an immediate is a failure even when the number is right.
  Big v = Val(h);
  if (Cmp(v, SmallMin) >= 0 && Cmp(v, SmallMax) <= 0)
    return ::testing::AssertionFailure() << "bag for the immediate " << Dec(v);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Is(Handle h, const Big &want) {
  ::testing::AssertionResult n = IsNormal(h);
  // The form is judged before the value, so that Val reads nothing but a bag of integer type and
  // whole groups.
  if (!n) return n;
  Big got = Val(h);
  if (Cmp(got, want) != 0) {
    // Decimal texts of huge values would take longer than the test.
    if (got.m.size() + want.m.size() > 2000)
      return ::testing::AssertionFailure() << "got " << Bits(got) << " bits, want " << Bits(want) << " bits";
    return ::testing::AssertionFailure() << "got " << Dec(got) << ", want " << Dec(want);
  }
  return ::testing::AssertionSuccess();
}

// ---- set-up, output and errors ----------------------------------------------------
using Integer = KernelTest;

// What printing h produces, with the line breaks of long lines taken out.
std::string PrintedInteger(Handle h) {
  // The text goes through a temporary file. mkstemp creates it under a fresh name, and its
  // descriptor is closed at once because OpenOutput takes the name. The output is closed again
  // before the file is read back.
  char name[] = "/tmp/zem_int_printXXXXXX";
  int fd = mkstemp(name);
  close(fd);
  EXPECT_EQ(OpenOutput(name), 1);
  PrInteger(h);
  EXPECT_EQ(CloseOutput(), 1);
  std::ifstream in(name);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(name);
  std::string s = ss.str(), out;
  for (size_t i = 0; i < s.size(); i++) {
    // A line break inside a number is a backslash followed by a newline. Both characters are
    // dropped; a backslash before anything else would stay and make the comparison fail.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
      i++;
      continue;
    }
    out += s[i];
  }
  return out;
}

// ---- the boundary table ------------------------------------------------------------
std::vector<std::string> BoundaryTexts() {
  // The values lie at or next to the limits of the representation: a 16-bit digit, the immediate
  // range, and one and two full groups at 2^64 and 2^128. Some have low groups that are zero
  // throughout, others all ones, so that carries have far to run.
  return {"0", "1", "-1", "2", "-3", "7", "65535", "65536", "-65536", "-65535", "65537",
          "268435455",             // 2^28 - 1
          "268435456",             // 2^28
          "-268435456",            // -2^28
          "-268435457",            // -2^28 - 1
          "268435457", "2147483648", "0xffffffff", "-0x100000000", "0xffffffffffff",
          "0x8000000000000000", "0xffffffffffffffff", "0x10000000000000000",
          "-0x10000000000000000", "0x10000000000000001", "-0xffffffffffffffffffffffff",
          "0x80000000000000000000000000000000", "-0xffffffffffffffffffffffffffffffff",
          "0x100000000000000000000000000000000", "0xffffffffffffffff0000000000000000",
          "0xffffffffffffffffffffffffffffffff0000000000000000", "10000000000000000000000000000000000000000",
          "-9999999999999999999999999999999999999999", "147808829414345923316083210206383297601",  // 3^80
          "0x1000000000000000000000000000000000000000000000000000000000000001"};
}

// Takes the ordered pairs, so that each mixture of immediate, positive and negative bag is met
// with the operands both ways round.
TEST_F(Integer, BoundaryTableAgreesWithTheReference) {
  std::vector<Big> vals;
  for (const auto &t : BoundaryTexts()) vals.push_back(Parse(t));
  for (const Big &x : vals) {
    for (const Big &y : vals) {
      // Handles are built afresh between EnterKernel and ExitKernel(0) and are not used after it;
      // what has to last from one pair to the next is kept as a Big.
      EnterKernel();
      Handle a = Hd(x), b = Hd(y);
      std::string what = Dec(x) + " and " + Dec(y);
      EXPECT_TRUE(Is(SumInt(a, b), Add(x, y))) << "sum of " << what;
      EXPECT_TRUE(Is(DiffInt(a, b), Sub(x, y))) << "difference of " << what;
      EXPECT_TRUE(Is(ProdInt(a, b), Mul(x, y))) << "product of " << what;
      EXPECT_TRUE(Is(GcdInt(a, b), Gcd(x, y))) << "gcd of " << what;
      EXPECT_EQ(EqInt(a, b), BoolHd(Cmp(x, y) == 0)) << what;
      EXPECT_EQ(LtInt(a, b), BoolHd(Cmp(x, y) < 0)) << what;
      if (!y.m.empty()) {
        EXPECT_TRUE(Is(QuoInt(a, b), Quo(x, y))) << "quotient of " << what;
        EXPECT_TRUE(Is(RemInt(a, b), Rem(x, y))) << "remainder of " << what;
        EXPECT_TRUE(Is(ModInt(a, b), Mod(x, y))) << "mod of " << what;
      }
      ExitKernel(0);
    }
    EnterKernel();
    Handle a = Hd(x);
    // Here both operands are one and the same handle. The pairs above do not cover that for bags,
    // because equal values are built there as two separate ones.
    EXPECT_TRUE(Is(ProdInt(a, a), Mul(x, x))) << "square of " << Dec(x);
    ExitKernel(0);
  }
}

// Cases named by hand: the immediate boundary, signs of the divisions, and
// the gcd of mixed sizes.  Each row: operation, left, right, expected.
TEST_F(Integer, NamedCases) {
  struct Row {
    // '+', '-' and '*' are the plain operations, 'q' the quotient, 'r' the remainder, 'm' the
    // modulus, 'g' the gcd and '^' the power.
    char op;
    const char *a, *b, *want;
  } rows[] = {
      {'+', "268435455", "1", "268435456"},        {'-', "268435456", "1", "268435455"},
      {'*', "-268435456", "-1", "268435456"},      {'*', "-1", "268435456", "-268435456"},
      {'*', "268435456", "-1", "-268435456"},      {'-', "-268435456", "1", "-268435457"},
      {'+', "-268435457", "1", "-268435456"},      {'*', "1", "0x123456789abcdef01", "0x123456789abcdef01"},
      {'q', "-7", "2", "-3"},                      {'r', "-7", "2", "-1"},
      {'m', "-7", "2", "1"},                       {'m', "7", "-3", "1"},
      {'m', "-6", "3", "0"},                       {'q', "-268435456", "-1", "268435456"},
      {'r', "-268435456", "268435456", "0"},       {'q', "-268435456", "268435456", "-1"},
      {'m', "-268435456", "268435456", "0"},       {'q', "5", "0x10000000000", "0"},
      {'m', "-5", "0x10000000000", "0xfffffffffb"}, {'m', "-5", "-0x10000000000", "0xfffffffffb"},
      {'r', "-5", "0x10000000000", "-5"},          {'g', "0", "0", "0"},
      {'g', "-268435456", "0", "268435456"},       {'g', "-0x10000000000", "0", "0x10000000000"},
      {'g', "0x10000000000", "0x100000", "0x100000"}, {'g', "-12", "18", "6"},
      {'g', "0x100000", "-0x10000000000", "0x100000"}, {'g', "65536", "0x1000000000000", "65536"},
      {'g', "-0x30000000000000000000000000", "0x1200000000", "0x600000000"},
      {'^', "0", "0", "1"},                        {'^', "-1", "0x10000000000000000000000000", "1"},
      {'^', "-1", "0x10000000000000000000000001", "-1"}, {'^', "-1", "-0x10000000000000000000000001", "-1"},
      {'^', "1", "-0x10000000000000000000000000", "1"}, {'^', "0", "0x10000000000000000000000000", "0"},
      {'^', "1", "-7", "1"},                       {'^', "-1", "-7", "-1"},
      {'^', "-1", "-8", "1"},                      {'^', "2", "100", "0x10000000000000000000000000"},
      {'^', "-3", "3", "-27"},                     {'^', "-2", "61", "-0x2000000000000000"},
      {'^', "16384", "2", "268435456"},            {'^', "-65536", "7", "-0x10000000000000000000000000000"},
      {'^', "0x10000000000000001", "3", "0x1000000000000000300000000000000030000000000000001"},
  };
  for (const Row &row : rows) {
    EnterKernel();
    // r starts as 0, so a row with an unknown operation fails in Is as "no object".
    Handle a = Hd(row.a), b = Hd(row.b), r = 0;
    switch (row.op) {
      case '+': r = SumInt(a, b); break;
      case '-': r = DiffInt(a, b); break;
      case '*': r = ProdInt(a, b); break;
      case 'q': r = QuoInt(a, b); break;
      case 'r': r = RemInt(a, b); break;
      case 'm': r = ModInt(a, b); break;
      case 'g': r = GcdInt(a, b); break;
      case '^': r = PowInt(a, b); break;
    }
    EXPECT_TRUE(Is(r, Parse(row.want))) << row.a << " " << row.op << " " << row.b;
    ExitKernel(0);
  }
  // The bag 2^28 is one group: digits 0x0000, 0x1000, 0, 0.
  Handle h = SumInt(IntToHd(SmallIntMax), IntToHd(1));
  ASSERT_FALSE(IsSmallInt(h));
  EXPECT_EQ(HR(h)->type, TIntPos);
  ASSERT_EQ(BagSize(h), 8u);
  const auto *d = reinterpret_cast<const uint16_t *>(BagData(h));
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0x1000);
  EXPECT_EQ(d[2] | d[3], 0);
}

// Divisors around the 17-bit limit of the short division, and long divisions
// whose trial quotient is one too large (the divisor is added back), found by
// a search over operands near multiples of the divisor; the first two also
// give an immediate quotient.
TEST_F(Integer, DivisionPathsAndAddBack) {
  const char *dividends[] = {"0x10000000", "-0x10000000", "0xffffffffffffffff", "-0x123456789abcdef0123456789",
                             "0xffff0000ffff0000ffff0000ffff0000ffff", "0x1000000000000000000000000000000000000",
                             "-0xfffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"};
  // The divisors lie on both sides of 2^16 and go up to 2^17 and to both ends of the immediate
  // range. The sign is varied as well, since the three division functions treat it differently.
  const int64_t divisors[] = {65535, -65535, 65536, -65536, 65537, -65537, 32768, 3, -1, 1 << 17,
                              (1 << 28) - 1, -(1 << 28), 10000};
  for (const char *t : dividends) {
    for (int64_t dv : divisors) {
      EnterKernel();
      Big x = Parse(t), y = FromI64(dv);
      Handle a = Hd(x), b = Hd(y);
      EXPECT_TRUE(Is(QuoInt(a, b), Quo(x, y))) << t << " / " << dv;
      EXPECT_TRUE(Is(RemInt(a, b), Rem(x, y))) << t << " rem " << dv;
      EXPECT_TRUE(Is(ModInt(a, b), Mod(x, y))) << t << " mod " << dv;
      EXPECT_TRUE(Is(GcdInt(a, b), Gcd(x, y))) << "gcd " << t << ", " << dv;
      ExitKernel(0);
    }
  }
  const char *addBack[][2] = {
      {"0x7daa69d0a3abd47958fd23f6d554ba5fa3059f0822eca592f500fae", "0x92f8790931a06a7c8eac871f492091f295990881ba9be85a"},
      {"0x3cfbd47bf67bdf832a25f6cc5102caba7ec91bffffffffff8340ab5", "0x95c7b48bd61e17ed9062206b68fc60bfffffffffffffffff"},
      {"0x30e278afd981c3b9c8f6a9bc936d0a54c0a9d163bc4f84d54baed94d59bcfaad8d85df45bf3b25a74c942",
       "0x57217d7f49db1b7636f004e01daaddc308ada"},
      {"0x1c998af52c469f1e5fa769d3415ffffff516573a612879483d8a476c474ec25be2b00215a4f09f602ed13e6ba6c51c287c9bd18ded7",
       "0x1e79e536f4dffffffffffffffffffffffffffffffffb2ea9cf0725ec383fa7faa73e364e92c"},
      // The window's top group equals the divisor's: the trial quotient is capped.
      {"0x80000000000000010000000000000000000000000000007b", "0x80000000000000010000000000000005"},
  };
  for (auto &c : addBack) {
    // The two low bits of sign choose which operands are negated: 0 none, 1 the dividend, 2 the
    // divisor, 3 both.
    for (int sign = 0; sign < 4; sign++) {
      EnterKernel();
      Big x = Parse(c[0]), y = Parse(c[1]);
      if (sign & 1) x = Neg(x);
      if (sign & 2) y = Neg(y);
      Handle a = Hd(x), b = Hd(y);
      EXPECT_TRUE(Is(QuoInt(a, b), Quo(x, y))) << Dec(x) << " / " << Dec(y);
      EXPECT_TRUE(Is(RemInt(a, b), Rem(x, y))) << Dec(x) << " rem " << Dec(y);
      EXPECT_TRUE(Is(ModInt(a, b), Mod(x, y))) << Dec(x) << " mod " << Dec(y);
      EXPECT_TRUE(Is(GcdInt(a, b), Gcd(x, y))) << "gcd " << Dec(x) << ", " << Dec(y);
      ExitKernel(0);
    }
  }
  EXPECT_TRUE(IsSmallInt(QuoInt(Hd(addBack[0][0]), Hd(addBack[0][1]))));
}

// Random operands whose digits favour 0, 0xFFFF and the top bit, so that
// carries and borrows run far and trial digits hit their limits.
Big RandomBig(std::mt19937_64 &rng, int groups) {
  Big r;
  // Taking off up to three digits leaves the top group partly filled in most sizes. At least one
  // digit remains, provided that groups is 1 or more.
  int digits = 4 * groups - int(rng() % 4);
  std::vector<uint16_t> d(digits);
  // In one mode of three the digits are uniform. In the others k decides: 0 to 2 give a random
  // digit, 3 and 4 give 0xFFFF, 5 and 6 give 0, and 7 gives 0x8000.
  int mode = int(rng() % 3);
  for (auto &x : d) {
    uint64_t k = rng() % 8;
    if (mode == 0 || k < 3)
      x = uint16_t(rng());
    else
      x = k < 5 ? 0xFFFF : k < 7 ? 0 : (k & 1 ? 0x8000 : 1);
  }
  // Keeps the number of groups as asked for, and makes the value nonzero.
  if (d.back() == 0) d.back() = 1;
  for (int i = 0; i < digits; i += 2)
    r.m.push_back(d[i] | (i + 1 < digits ? uint32_t(d[i + 1]) << 16 : 0));
  r.neg = rng() & 1;
  Trim(r);
  return r;
}

TEST_F(Integer, RandomOperandsAgreeWithTheReference) {
  // The seed is fixed, so a failure comes back with the same operands in the next run.
  std::mt19937_64 rng(20261221);
  for (int iter = 0; iter < 600; iter++) {
    EnterKernel();
    int ga = 1 + int(rng() % 12), gb = 1 + int(rng() % 12);
    // A second operand of one or two groups is much shorter than most first ones, which gives long
    // quotients.
    if (iter % 5 == 0) gb = 1 + int(rng() % 2);
    Big x = RandomBig(rng, ga), y = RandomBig(rng, gb);
    // Covers exactly the immediate range, -2^28 to 2^28 - 1. This can be zero, which is why the
    // divisions below are guarded.
    if (iter % 7 == 0) y = FromI64(int64_t(rng() % (1 << 29)) - (1 << 28));
    // Moves x to a multiple of y or one beside it, where remainders are 0 or next to their limits.
    // With x = 100 and y = 7 it becomes 97, 98 or 99. A zero y is replaced by 1 in the division,
    // and x ends as -1, 0 or 1.
    if (iter % 11 == 0) x = Add(Mul(Quo(x, y.m.empty() ? FromI64(1) : y), y), FromI64(int(rng() % 3) - 1));
    Handle a = Hd(x), b = Hd(y);
    std::string what = Dec(x) + " and " + Dec(y);
    EXPECT_TRUE(Is(SumInt(a, b), Add(x, y))) << "sum of " << what;
    EXPECT_TRUE(Is(DiffInt(a, b), Sub(x, y))) << "difference of " << what;
    EXPECT_TRUE(Is(ProdInt(a, b), Mul(x, y))) << "product of " << what;
    EXPECT_TRUE(Is(ProdInt(a, a), Mul(x, x))) << "square of " << Dec(x);
    EXPECT_TRUE(Is(GcdInt(a, b), Gcd(x, y))) << "gcd of " << what;
    EXPECT_EQ(LtInt(a, b), BoolHd(Cmp(x, y) < 0)) << what;
    if (!y.m.empty()) {
      EXPECT_TRUE(Is(QuoInt(a, b), Quo(x, y))) << "quotient of " << what;
      EXPECT_TRUE(Is(RemInt(a, b), Rem(x, y))) << "remainder of " << what;
      EXPECT_TRUE(Is(ModInt(a, b), Mod(x, y))) << "mod of " << what;
    }
    ExitKernel(0);
  }
}

bool IsNeg(Handle h) { return IsSmallInt(h) ? HdToInt(h) < 0 : HR(h)->type == TIntNeg; }
// Uses DiffInt of the module itself, which also handles -2^28, whose absolute value needs a bag.
Handle Abs(Handle h) { return IsNeg(h) ? DiffInt(INT_0, h) : h; }
bool IsTrueHd(Handle h) { return h == HdTrue; }

// Operands of up to a thousand groups, checked by identities.
TEST_F(Integer, LargeOperandsKeepTheIdentities) {
  std::mt19937_64 rng(5);
  const int sizes[] = {1, 3, 10, 57, 100, 333, 1000};
  for (int ga : sizes) {
    for (int gb : sizes) {
      if (gb > ga) continue;
      EnterKernel();
      Handle a = Hd(RandomBig(rng, ga)), b = Hd(RandomBig(rng, gb));
      Handle q = QuoInt(a, b), r = RemInt(a, b), m = ModInt(a, b);
      SCOPED_TRACE(testing::Message() << ga << " and " << gb << " groups");
      EXPECT_TRUE(IsNormal(q) && IsNormal(r) && IsNormal(m));
      // The reference would be slow at these sizes, so the results are checked against each other.
      // The quotient times b plus the remainder must give a back, and with the next two checks,
      // size and sign of the remainder, this leaves one possible answer.
      EXPECT_TRUE(IsTrueHd(EqInt(SumInt(ProdInt(q, b), r), a)));
      EXPECT_TRUE(IsTrueHd(LtInt(Abs(r), Abs(b))));
      EXPECT_TRUE(r == INT_0 || IsNeg(r) == IsNeg(a));
      EXPECT_TRUE(IsTrueHd(EqInt(m, IsNeg(r) ? SumInt(r, Abs(b)) : r)));
      Handle p = ProdInt(a, b);
      EXPECT_TRUE(IsTrueHd(EqInt(QuoInt(p, b), a)));
      EXPECT_EQ(RemInt(p, a), INT_0);
      EXPECT_TRUE(IsTrueHd(EqInt(ProdInt(b, a), p)));
      EXPECT_TRUE(IsTrueHd(EqInt(DiffInt(SumInt(a, b), b), a)));
      EXPECT_TRUE(IsTrueHd(EqInt(SumInt(DiffInt(a, b), b), a)));
      // The square agrees with the product of two different handles.
      EXPECT_TRUE(IsTrueHd(EqInt(ProdInt(a, a), ProdInt(a, Hd(Val(a))))));
      Handle c = Hd(RandomBig(rng, 1 + int(rng() % 20)));
      // Both products contain c, so g must be a multiple of c and divide both. That the two
      // cofactors have gcd 1 shows that no larger divisor exists. With 4, 6 and c = 5, the gcd of
      // 20 and 30 is 10, and the cofactors 2 and 3 are coprime.
      Handle g = GcdInt(ProdInt(a, c), ProdInt(b, c));
      EXPECT_TRUE(IsNormal(g));
      EXPECT_FALSE(IsNeg(g));
      EXPECT_EQ(RemInt(g, c), INT_0);
      EXPECT_EQ(RemInt(ProdInt(a, c), g), INT_0);
      EXPECT_EQ(RemInt(ProdInt(b, c), g), INT_0);
      EXPECT_EQ(GcdInt(QuoInt(ProdInt(a, c), g), QuoInt(ProdInt(b, c), g)), IntToHd(1));
      ExitKernel(0);
    }
  }
}

// ---- both ways, and far above the crossovers ----------------------------------
// Moves every crossover of the module while the guard lives: 1 sends all
// large-operand work to GMP, a huge value keeps all of it in the digit loops.
class CrossoverGuard {
 public:
  // The old values are saved in the initialiser, before the body overwrites the global ones. The
  // destructor puts them back on any way out of the scope, so later tests see the usual
  // crossovers.
  explicit CrossoverGuard(uint32_t v) : saved_(zint::IntCrossover) {
    zint::IntCrossover = {v, v, v, v, v, v, v};
  }
  ~CrossoverGuard() { zint::IntCrossover = saved_; }

 private:
  zint::Crossovers saved_;
};

// An operand of the given number of groups (less up to three top digits)
// made of runs of random, all-zero and all-ones groups, so that carries and
// borrows run far and long stretches of zero groups meet every trim.
Big PatternBig(std::mt19937_64 &rng, size_t groups) {
  // groups must be at least 1, because the count is unsigned and would wrap around.
  std::vector<uint16_t> d(4 * groups - rng() % 4);
  for (size_t i = 0; i < d.size();) {
    // A run is one to eight groups long and is cut off at the end of the operand. Half of the runs
    // are random on average, a quarter zero and a quarter all ones.
    size_t run = 4 * (1 + rng() % 8);
    int kind = int(rng() % 4);
    for (; run > 0 && i < d.size(); run--, i++) d[i] = kind == 2 ? 0 : kind == 3 ? 0xFFFF : uint16_t(rng());
  }
  if (d.back() == 0) d.back() = uint16_t(1 + rng() % 0xFFFF);
  Big r;
  for (size_t i = 0; i < d.size(); i += 2) r.m.push_back(d[i] | (i + 1 < d.size() ? uint32_t(d[i + 1]) << 16 : 0));
  r.neg = rng() & 1;
  Trim(r);
  return r;
}

TEST_F(Integer, BothWaysAgreeWithTheReference) {
  for (uint32_t cross : {1u, 1u << 30}) {
    CrossoverGuard guard(cross);
    SCOPED_TRACE(cross == 1 ? "all by GMP" : "all by the digit loops");
    // The crossover is also the seed, so the two passes draw different operands; each is compared
    // with the reference, not with the other pass.
    std::mt19937_64 rng(cross);
    for (int iter = 0; iter < 200; iter++) {
      EnterKernel();
      int ga = 1 + int(rng() % 24), gb = 1 + int(rng() % (iter % 3 == 0 ? 4 : 24));
      Big x = iter % 2 ? RandomBig(rng, ga) : PatternBig(rng, size_t(ga));
      Big y = iter % 4 < 2 ? RandomBig(rng, gb) : PatternBig(rng, size_t(gb));
      // Two rounds in nine use an immediate second operand: first one within 2^17 of zero, around
      // the limit of the short division, then one from the whole immediate range.
      if (iter % 9 == 0) y = FromI64(int64_t(rng() % (1 << 18)) - (1 << 17));
      if (iter % 9 == 1) y = FromI64(int64_t(rng() % (1 << 29)) - (1 << 28));
      // Makes x a product of y, or one more or less, so that the division comes out even or just
      // misses.
      if (iter % 13 == 0 && !y.m.empty()) x = Add(Mul(x, y), FromI64(int(rng() % 3) - 1));
      Handle a = Hd(x), b = Hd(y);
      std::string what = Dec(x) + " and " + Dec(y);
      EXPECT_TRUE(Is(ProdInt(a, b), Mul(x, y))) << "product of " << what;
      EXPECT_TRUE(Is(ProdInt(a, a), Mul(x, x))) << "square of " << Dec(x);
      EXPECT_TRUE(Is(GcdInt(a, b), Gcd(x, y))) << "gcd of " << what;
      if (!y.m.empty()) {
        EXPECT_TRUE(Is(QuoInt(a, b), Quo(x, y))) << "quotient of " << what;
        EXPECT_TRUE(Is(RemInt(a, b), Rem(x, y))) << "remainder of " << what;
        EXPECT_TRUE(Is(ModInt(a, b), Mod(x, y))) << "mod of " << what;
      }
      if (iter % 4 == 0) {
        EXPECT_EQ(PrintedInteger(a), Dec(x));
      }
      if (iter % 4 == 1) {
        // Half of these rounds use a base of one to three groups, the others one from -1000 to
        // 1000. The expected power is found by repeated multiplication, so it does not share the
        // module's method; e = 0 leaves 1, also for base 0.
        Big base = iter % 8 == 1 ? RandomBig(rng, 1 + int(rng() % 3)) : FromI64(int64_t(rng() % 2001) - 1000);
        int e = int(rng() % 14);
        Big want = FromI64(1);
        for (int i = 0; i < e; i++) want = Mul(want, base);
        EXPECT_TRUE(Is(PowInt(Hd(base), IntToHd(e)), want)) << Dec(base) << " ^ " << e;
      }
      ExitKernel(0);
    }
    // Printing up to the largest printable size.
    for (size_t groups : {1, 2, 3, 17, 100, 248, 249}) {
      EnterKernel();
      Big x = PatternBig(rng, groups);
      EXPECT_EQ(PrintedInteger(Hd(x)), Dec(x)) << groups << " groups";
      ExitKernel(0);
    }
  }
}

// Residues modulo a few primes below 2^62, computed from the digits alone:
// two results that agree modulo all of them are equal beyond reasonable doubt.
constexpr uint64_t Primes[] = {(uint64_t(1) << 61) - 1, (uint64_t(1) << 62) - 57, (uint64_t(1) << 60) - 93,
                               (uint64_t(1) << 59) - 55};

// Reads the digits from the top down, r = (r x 2^16 + digit) mod p. With r below 2^62 the shifted
// value can take 78 bits, hence the 128-bit type.
uint64_t Residue(Handle h, uint64_t p) {
  uint64_t r = 0;
  bool neg;
  if (IsSmallInt(h)) {
    int64_t v = HdToInt(h);
    r = uint64_t(v < 0 ? -v : v) % p;
    neg = v < 0;
  } else {
    const auto *d = reinterpret_cast<const uint16_t *>(BagData(h));
    for (size_t i = BagSize(h) / 2; i-- > 0;) r = uint64_t(((unsigned __int128)(r) << 16 | d[i]) % p);
    neg = HR(h)->type == TIntNeg;
  }
  // A negative value maps to p - r, so -7 becomes p - 7. Zero stays 0 and not p, which keeps
  // results within 0 to p - 1 and comparable with ==.
  return neg && r != 0 ? p - r : r;
}

uint64_t MulMod(uint64_t x, uint64_t y, uint64_t p) { return uint64_t((unsigned __int128)(x)*y % p); }
// Squares x for each bit of e and multiplies it in where the bit is set. For e = 5 the factors are
// x and x^4.
uint64_t PowMod(uint64_t x, uint64_t e, uint64_t p) {
  uint64_t r = 1;
  for (; e != 0; e >>= 1, x = MulMod(x, x, p))
    if (e & 1) r = MulMod(r, x, p);
  return r;
}

// want(residue of each operand) as the residue of the result, for every prime.
template <class F>
::testing::AssertionResult AgreesModPrimes(Handle got, F want) {
  ::testing::AssertionResult n = IsNormal(got);
  // Residues do not change when zero groups are added on top, so the form has to be checked
  // separately.
  if (!n) return n;
  for (uint64_t p : Primes)
    if (Residue(got, p) != want(p)) return ::testing::AssertionFailure() << "differs modulo " << p;
  return ::testing::AssertionSuccess();
}

// Up to 20,000 groups: products, squares, divisions by divisors of every
// size, powers and gcds with a known answer.  Quotient and remainder are
// unique once a = q b + r holds with |r| < |b| and r of the sign of a.
TEST_F(Integer, FarAboveTheCrossoversAgreeModuloPrimes) {
  std::mt19937_64 rng(16);
  for (size_t n : {40, 300, 1500, 6000, 20000}) {
    SCOPED_TRACE(testing::Message() << n << " groups");
    EnterKernel();
    Handle a = Hd(PatternBig(rng, n));
    // The residues are computed from the handle for each prime, so the expected value depends on
    // the digits of the operand and on no module function.
    auto ra = [&](uint64_t p) { return Residue(a, p); };
    EXPECT_TRUE(AgreesModPrimes(ProdInt(a, a), [&](uint64_t p) { return MulMod(ra(p), ra(p), p); }));
    Handle divisors[] = {Hd(PatternBig(rng, n)),     Hd(PatternBig(rng, n - 7)), Hd(PatternBig(rng, n / 2 + 1)),
                         Hd(PatternBig(rng, 3)),     Hd(PatternBig(rng, 2)),     Hd(PatternBig(rng, 1)),
                         IntToHd(12345678),          IntToHd(-65536),            IntToHd(-65535),
                         IntToHd(10000)};
    for (Handle b : divisors) {
      auto rb = [&](uint64_t p) { return Residue(b, p); };
      EXPECT_TRUE(AgreesModPrimes(ProdInt(a, b), [&](uint64_t p) { return MulMod(ra(p), rb(p), p); }));
      EXPECT_TRUE(AgreesModPrimes(ProdInt(b, a), [&](uint64_t p) { return MulMod(ra(p), rb(p), p); }));
      Handle q = QuoInt(a, b), r = RemInt(a, b), m = ModInt(a, b);
      EXPECT_TRUE(IsNormal(q) && IsNormal(r) && IsNormal(m));
      // Checks a = q b + r modulo each prime, in place of a product of full length. The size of r
      // and the signs are tested exactly below.
      for (uint64_t p : Primes)
        EXPECT_EQ(ra(p), (MulMod(Residue(q, p), rb(p), p) + Residue(r, p)) % p) << "modulo " << p;
      EXPECT_TRUE(IsTrueHd(LtInt(Abs(r), Abs(b))));
      EXPECT_TRUE(r == INT_0 || IsNeg(r) == IsNeg(a));
      EXPECT_TRUE(q == INT_0 || IsNeg(q) == (IsNeg(a) != IsNeg(b)));
      EXPECT_TRUE(IsTrueHd(EqInt(m, IsNeg(r) ? SumInt(r, Abs(b)) : r)));
    }
    // A gcd known by construction: g (with a factor 2^t) times x and times
    // x k + 1, which is prime to x.
    for (uint64_t t : {0, 1, 63, 64, 65, 200}) {
      size_t gs = 1 + rng() % n, xs = 1 + rng() % n;
      // PatternBig may give a negative number, while GcdInt answers a nonnegative one, so g is
      // made positive before it serves as the expected value.
      Handle g = Abs(ProdInt(Hd(PatternBig(rng, gs)), PowInt(IntToHd(2), IntToHd(int32_t(t)))));
      Handle x = Hd(PatternBig(rng, xs)), k = Hd(PatternBig(rng, 1 + rng() % n));
      // With g = 6, x = 5 and k = 3, u is 30 and v is 6 x 16 = 96, and their gcd is 6 again. Both
      // argument orders are tried, since the sizes can differ widely.
      Handle u = ProdInt(g, x), v = ProdInt(g, SumInt(ProdInt(x, k), IntToHd(1)));
      EXPECT_TRUE(Is(GcdInt(u, v), Val(g))) << t;
      EXPECT_TRUE(Is(GcdInt(v, u), Val(g))) << t;
      EXPECT_TRUE(Is(GcdInt(u, INT_0), Val(Abs(u))));
      EXPECT_TRUE(Is(GcdInt(u, DiffInt(INT_0, u)), Val(Abs(u))));
    }
    // Powers of an odd and an even base, and of powers of two.
    for (Handle base : {IntToHd(3), IntToHd(-12), IntToHd(SmallIntMax), Hd(PatternBig(rng, 2)),
                        ProdInt(Hd("-0x1234567890abcdef1"), Hd("0x10000000000000000"))}) {
      Big bv = Val(base);
      // Chosen so that the power has at most 64 n bits and so fits in n groups: for base 3, two
      // bits long, and n = 40, e is 1280.
      uint32_t e = uint32_t(64 * n / Bits(bv));
      EXPECT_TRUE(AgreesModPrimes(PowInt(base, IntToHd(int32_t(e))),
                                  [&](uint64_t p) { return PowMod(Residue(base, p), e, p); }))
          << Dec(bv) << " ^ " << e;
    }
    // An odd exponent, since 64 n is even, so the power of -8 is negative. In the last line the
    // exponent is n, which is even for the sizes listed, so the power of -2^40 is positive.
    uint32_t e = uint32_t(64 * n - 5);
    EXPECT_TRUE(Is(PowInt(IntToHd(2), IntToHd(int32_t(e))), Pow2(int(e))));
    EXPECT_TRUE(Is(PowInt(IntToHd(-8), IntToHd(int32_t(e))), Neg(Pow2(3 * int(e)))));
    EXPECT_TRUE(Is(PowInt(Hd("-0x10000000000"), IntToHd(int32_t(n))), Pow2(40 * int(n))));
    ExitKernel(0);
  }
}

// Powers of a base whose magnitude is a power of two, at the immediate
// boundary and beyond.
TEST_F(Integer, PowersOfTwoAreExact) {
  // 2^27 and -2^28 are still immediate while 2^28 needs a bag, and Is rejects the wrong form as
  // well as the wrong value. Thus (-268435456)^1 must stay immediate, but (-2)^28 must not.
  struct Row {
    const char *base;
    int e;
    const char *want;
  } rows[] = {
      {"2", 27, "0x8000000"},         {"2", 28, "0x10000000"},          {"-2", 27, "-0x8000000"},
      {"-2", 28, "0x10000000"},       {"-2", 29, "-0x20000000"},        {"16384", 2, "0x10000000"},
      {"-16384", 2, "0x10000000"},    {"-268435456", 1, "-0x10000000"}, {"-268435456", 2, "0x100000000000000"},
      {"-268435456", 3, "-0x1000000000000000000000"}, {"268435456", 2, "0x100000000000000"},
      {"2", 63, "0x8000000000000000"}, {"2", 64, "0x10000000000000000"}, {"-4", 33, "-0x40000000000000000"},
      {"0x10000000000000000", 3, "0x1000000000000000000000000000000000000000000000000"},
      {"1", 100, "1"}, {"-1", 101, "-1"}, {"-1", 100, "1"}, {"0", 7, "0"}, {"2", 0, "1"}, {"2", 1, "2"},
  };
  for (const Row &row : rows) {
    EnterKernel();
    EXPECT_TRUE(Is(PowInt(Hd(row.base), IntToHd(row.e)), Parse(row.want))) << row.base << " ^ " << row.e;
    ExitKernel(0);
  }
}

// A power too large for any bag is the storage manager's: it has no space
// for the largest request (whose size it shows by the last six digits).
TEST_F(Integer, APowerBeyondEveryBagHasNoSpace) {
  // In this style the test program is started anew for the statement that is to exit, so the child
  // does not inherit the state of a running process.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const std::string pos = "Korvel: has no space for a bag of type +12 and size 967288.\n";
  const std::string neg = "Korvel: has no space for a bag of type -12 and size 967288.\n";
  EXPECT_EXIT(PowInt(Hd(Pow2(1000)), IntToHd(SmallIntMax)), testing::ExitedWithCode(1), testing::Eq(pos));
  // SmallIntMax is 2^28 - 1 and odd, so the negative base asks for a negative bag. Its factor 3
  // also makes the magnitude no power of two, unlike the base before.
  EXPECT_EXIT(PowInt(Hd(Mul(FromI64(-3), Pow2(1000))), IntToHd(SmallIntMax)), testing::ExitedWithCode(1),
              testing::Eq(neg));
}

TEST_F(Integer, PowersAgreeWithTheReference) {
  std::mt19937_64 rng(77);
  for (int iter = 0; iter < 120; iter++) {
    EnterKernel();
    // The first 40 rounds take bases from -20 to 20 with exponents up to 89, the later ones bases
    // of up to three groups with exponents up to 24.
    Big x = iter < 40 ? FromI64(int64_t(rng() % 41) - 20) : RandomBig(rng, 1 + int(rng() % 3));
    int e = int(rng() % (iter < 40 ? 90 : 25));
    Big want = FromI64(1);
    for (int i = 0; i < e; i++) want = Mul(want, x);
    EXPECT_TRUE(Is(PowInt(Hd(x), IntToHd(e)), want)) << Dec(x) << " ^ " << e;
    ExitKernel(0);
  }
}

// A negative exponent divides 1 by b^-e through the quotient cell of an
// immediate and the power's type.
Handle quoLeft, quoRight;
// Stands in for the division and notes its operands. It answers HdTrue, which is no integer, so
// that PowInt returning it shows that the table's answer was passed on unchanged.
Handle SpyQuo(Handle l, Handle r) {
  quoLeft = l;
  quoRight = r;
  return HdTrue;
}

TEST_F(Integer, NegativeExponentGoesThroughTheQuotientTable) {
  // The table is shared by the whole program, so the cells for the three integer types are saved
  // and put back at the end. The checks between are EXPECTs, which do not leave the function
  // before that.
  BinFunc saved[3];
  for (int t = TInt; t <= TIntNeg; t++) {
    saved[t - TInt] = TabQuo[TInt][t];
    TabQuo[TInt][t] = SpyQuo;
  }
  EXPECT_EQ(PowInt(IntToHd(2), IntToHd(-3)), HdTrue);
  EXPECT_EQ(quoLeft, IntToHd(1));
  EXPECT_EQ(quoRight, IntToHd(8));
  // The exponent is odd, so the divisor handed over is the negative number -(3^41), which is a bag
  // and goes through a different cell than 8 did.
  EXPECT_EQ(PowInt(IntToHd(-3), IntToHd(-41)), HdTrue);
  EXPECT_EQ(quoLeft, IntToHd(1));
  EXPECT_TRUE(Is(quoRight, Parse("-36472996377170786403")));
  EXPECT_EQ(PowInt(Hd("0x10000000000"), IntToHd(-2)), HdTrue);
  EXPECT_TRUE(Is(quoRight, Pow2(80)));
  for (int t = TInt; t <= TIntNeg; t++) TabQuo[TInt][t] = saved[t - TInt];
  // No integer module cell of the quotient table is filled here.
  EXPECT_NE(TabQuo[TInt][TInt], static_cast<BinFunc>(QuoInt));
}

TEST_F(Integer, Printing) {
  EXPECT_EQ(PrintedInteger(IntToHd(0)), "0");
  EXPECT_EQ(PrintedInteger(IntToHd(-5)), "-5");
  EXPECT_EQ(PrintedInteger(IntToHd(SmallIntMin)), "-268435456");
  EXPECT_EQ(PrintedInteger(Hd("268435456")), "268435456");
  EXPECT_EQ(PrintedInteger(Hd("1000000000000")), "1000000000000");
  EXPECT_EQ(PrintedInteger(Hd("-100000000000000000001")), "-100000000000000000001");
  EXPECT_EQ(PrintedInteger(Hd("-0x10000000000000000")), "-18446744073709551616");
  // 996 digits (1992 bytes) is the largest bag that prints in full.
  Big all = Sub(Pow2(16 * 996), FromI64(1));
  std::string full = PrintedInteger(Hd(all));
  EXPECT_EQ(full, Dec(all));
  EXPECT_EQ(full.size(), 4798u);
  std::mt19937_64 rng(9);
  // 249 groups are 996 digits, the same limit reached with a random pattern and not with ones
  // throughout.
  Big r = Neg(RandomBig(rng, 249));
  EXPECT_EQ(PrintedInteger(Hd(r)), Dec(r));
  // Both values need a 250th group, 2000 bytes. The first has its bit in the lowest digit of that
  // group, the second in the highest.
  EXPECT_EQ(PrintedInteger(Hd(Pow2(16 * 996 + 15))), "<<an integer too large to be printed>>");
  EXPECT_EQ(PrintedInteger(Hd(Neg(Pow2(16 * 999)))), "<<an integer too large to be printed>>");
}

TEST_F(Integer, ErrorTexts) {
  const std::string zero = "Error, Integer operations: <divisor> must be nonzero\n";
  EXPECT_EQ(ErrorOf([] { QuoInt(IntToHd(5), INT_0); }), zero);
  EXPECT_EQ(ErrorOf([] { RemInt(Hd("0x100000000000000000"), INT_0); }), zero);
  EXPECT_EQ(ErrorOf([] { ModInt(Hd("-0x100000000000000000"), INT_0); }), zero);
  EXPECT_EQ(ErrorOf([] { ModInt(IntToHd(-5), INT_0); }), zero);
  EXPECT_EQ(ErrorOf([] { PowInt(INT_0, IntToHd(-1)); }), "Error, IntOps: 0 ^ -1 is not defined\n");
  // An exponent that is immediate appears in the message as a number, even the smallest one; one
  // that is a bag appears as <exponent>.
  EXPECT_EQ(ErrorOf([] { PowInt(INT_0, IntToHd(SmallIntMin)); }),
            "Error, IntOps: 0 ^ -268435456 is not defined\n");
  EXPECT_EQ(ErrorOf([] { PowInt(INT_0, Hd("-0x10000000000000000000000000")); }),
            "Error, IntOps: 0 ^ <exponent> is not defined\n");
  // A bag as exponent is refused for bases such as these; 0, 1 and -1 accept one, as NamedCases
  // shows.
  EXPECT_EQ(ErrorOf([] { PowInt(IntToHd(2), Hd("0x10000000000000000000000000")); }),
            "Error, Integer operations: <exponent> is to large\n");
  EXPECT_EQ(ErrorOf([] { PowInt(Hd("-0x10000000000"), Hd("-268435457")); }),
            "Error, Integer operations: <exponent> is to large\n");
}

TEST_F(Integer, BuiltIns) {
  EXPECT_EQ(Call("IsInt", {IntToHd(3)}), HdTrue);
  EXPECT_EQ(Call("IsInt", {Hd("-0x10000000000")}), HdTrue);
  EXPECT_EQ(Call("IsInt", {HdTrue}), HdFalse);
  EXPECT_EQ(Call("QuoInt", {IntToHd(-7), IntToHd(2)}), IntToHd(-3));
  EXPECT_EQ(Call("RemInt", {IntToHd(-7), IntToHd(2)}), IntToHd(-1));
  EXPECT_EQ(Call("GcdInt", {IntToHd(-12), IntToHd(18)}), IntToHd(6));
  EXPECT_TRUE(Is(Call("QuoInt", {Hd("0x100000000000000000000"), Hd("-0x10000000000")}), Neg(Pow2(40))));

  EXPECT_EQ(ErrorOf([] { Call("IsInt", {}); }), "Error, usage: IsInt( <obj> )\n");
  EXPECT_EQ(ErrorOf([] { Call("IsInt", {IntToHd(1), IntToHd(2)}); }), "Error, usage: IsInt( <obj> )\n");
  const char *usage[][2] = {{"QuoInt", "Error, usage: QuoInt( <int>, <int> )\n"},
                            {"RemInt", "Error, usage: RemInt( <int>, <int> )\n"},
                            {"GcdInt", "Error, usage: GcdInt( <int>, <int> )\n"}};
  // The argument check is tried with too few and too many arguments and with a wrong type in
  // either place.
  for (auto &u : usage) {
    const char *name = u[0];
    EXPECT_EQ(ErrorOf([&] { Call(name, {IntToHd(1)}); }), u[1]);
    EXPECT_EQ(ErrorOf([&] { Call(name, {IntToHd(1), IntToHd(2), IntToHd(3)}); }), u[1]);
    EXPECT_EQ(ErrorOf([&] { Call(name, {HdTrue, IntToHd(2)}); }), u[1]);
    EXPECT_EQ(ErrorOf([&] { Call(name, {IntToHd(2), HdTrue}); }), u[1]);
  }
  EXPECT_EQ(ErrorOf([] { Call("QuoInt", {IntToHd(2), INT_0}); }),
            "Error, Integer operations: <divisor> must be nonzero\n");

  // An argument whose value is void: an expression of a type that has no
  // evaluator of its own is given one that answers void.
  EvFunc saved = EvTab[TCycle];
  EvTab[TCycle] = [](Handle) { return HdVoid; };
  EXPECT_EQ(ErrorOf([] { Call("IsInt", {NewBag(TCycle, 0)}); }),
            "Error, IsInt: function must return a value\n");
  // The same void argument leads to the usage message here, whereas IsInt complains about the
  // missing value.
  EXPECT_EQ(ErrorOf([] { Call("GcdInt", {IntToHd(2), NewBag(TCycle, 0)}); }),
            "Error, usage: GcdInt( <int>, <int> )\n");
  // The evaluator table is global, so the entry has to be restored for the tests that follow.
  EvTab[TCycle] = saved;
}

// Every integer cell of the tables leads to the module; the quotient cells
// stay with the default until the rationals fill them.
TEST_F(Integer, DispatchCells) {
  // One value for each of the three integer types, so that the nine pairs reach the nine cells of
  // a table.
  Handle vals[] = {IntToHd(-3), Hd("0x10000000000"), Hd("-0x20000000000")};
  for (Handle a : vals) {
    for (Handle b : vals) {
      Big x = Val(a), y = Val(b);
      EXPECT_TRUE(Is(SUM(a, b), Add(x, y)));
      EXPECT_TRUE(Is(DIFF(a, b), Sub(x, y)));
      EXPECT_TRUE(Is(PROD(a, b), Mul(x, y)));
      EXPECT_TRUE(Is(MOD(a, b), Mod(x, y)));
      EXPECT_EQ(EQ(a, b), BoolHd(Cmp(x, y) == 0));
      EXPECT_EQ(LT(a, b), BoolHd(Cmp(x, y) < 0));
      // An integer evaluates to itself: the same handle must come back, not an equal copy.
      EXPECT_EQ(EvTab[BagType(b)](b), b);
      EXPECT_EQ(PrTab[BagType(b)], static_cast<PrFunc>(PrInteger));
    }
  }
  EXPECT_TRUE(Is(POW(IntToHd(-3), IntToHd(3)), FromI64(-27)));
  EXPECT_EQ(POW(IntToHd(-1), Hd("0x10000000001")), IntToHd(-1));
  EXPECT_EQ(POW(Hd("0x10000000000"), INT_0), IntToHd(1));
}

// Once the raw arrays of an ag group record can reach the comparisons as
// integer bags whose size need not be whole groups and whose top groups may
// be zero, they compare as the integer of their whole groups, against each
// other and against integers in normal form.
TEST_F(Integer, BagsNotInNormalFormCompareAsTheirWholeGroups) {
  // The flag is global and changes how the comparisons treat a bag, so the old value is kept and
  // set again at the end.
  bool saved = IntBagsNotNormal;
  IntBagsNotNormal = true;
  struct Raw {
    int type;
    // Two 32-bit words make a group, so an odd number of words gives a size that is not whole
    // groups.
    std::vector<uint32_t> words;
  };
  const Raw raws[] = {
      {TIntPos, {}},           {TIntNeg, {}},           {TIntPos, {3}},
      {TIntNeg, {3}},          {TIntPos, {0, 0}},       {TIntNeg, {0, 0}},
      {TIntPos, {3, 0}},       {TIntNeg, {3, 0}},       {TIntPos, {3, 0, 9}},
      {TIntPos, {0x10000000, 0}},                       {TIntNeg, {0x10000000, 0}},
      {TIntNeg, {0x10000001, 0}},                       {TIntPos, {3, 3, 3}},
      {TIntPos, {3, 3, 0, 0}}, {TIntNeg, {3, 3, 0, 0}}, {TIntPos, {3, 3, 0, 0, 7}},
      {TIntPos, {0, 0, 1, 0}}, {TIntPos, {0, 0, 1, 0, 0, 0}}, {TIntNeg, {0, 0, 1, 0, 5}},
      {TIntPos, {0, 0, 0, 0, 0, 0}},                    {TIntNeg, {0, 0, 0, 0, 0, 0, 1}},
  };
  std::vector<Handle> vals = {IntToHd(0), IntToHd(3), IntToHd(-3), IntToHd(SmallIntMax),
                              IntToHd(SmallIntMin), Hd("268435456"), Hd("-268435457"),
                              Hd("0x300000003"), Hd("-0x300000003"), Hd("0x10000000000000000"),
                              Hd("-0x10000000000000000"), Hd("0x10000000000000003")};
  std::vector<Big> want;
  for (Handle h : vals) want.push_back(Val(h));
  for (const Raw &r : raws) {
    // Built directly from the words and not with Hd, which would bring the value into normal form.
    Handle h = NewBag(r.type, 4 * uint32_t(r.words.size()));
    if (!r.words.empty()) std::memcpy(BagData(h), r.words.data(), 4 * r.words.size());
    Big v;
    // Drops an odd last word, because only whole groups count: {3, 0, 9} stands for 3, and {3}
    // alone for 0. Trim then removes zero groups and the sign of a zero, so {0, 0} equals 0 with
    // either type.
    v.m.assign(r.words.begin(), r.words.begin() + 2 * (r.words.size() / 2));
    v.neg = r.type == TIntNeg;
    Trim(v);
    vals.push_back(h);
    want.push_back(v);
  }
  // vals and want run in parallel, so i and j pick the handle and its expected value. Taking both
  // orders also checks that of two different values exactly one is the smaller.
  for (size_t i = 0; i < vals.size(); i++) {
    for (size_t j = 0; j < vals.size(); j++) {
      int c = Cmp(want[i], want[j]);
      EXPECT_EQ(EqInt(vals[i], vals[j]), BoolHd(c == 0)) << i << " = " << j;
      EXPECT_EQ(LtInt(vals[i], vals[j]), BoolHd(c < 0)) << i << " < " << j;
    }
  }
  IntBagsNotNormal = saved;
}

}  // namespace
