// The inner loops of the polynomials over finite fields, on plain arrays
// outside the workspace: nothing here allocates bags, so no data pointer of
// a bag goes stale while they run.  A polynomial of n coefficients is held in
// one of three forms:
//
//   GF(2)      bit-packed: coefficient i is bit i % 64 of word i / 64, the
//              bits beyond the length 0 (Words2(n) words);
//   GF(p)      residues 0..p-1 for a prime p, one 32-bit word each; products
//              are summed in 64 bits and reduced once per coefficient;
//   GF(q)      the 16-bit field values themselves, combined with the field's
//              successor table (numbers/finfield.h).
//
// A remainder keeps the dividend's length: the positions from the divisor's
// degree up become zero.  The divisor's leading coefficient is nonzero.
#pragma once

#include <cstdint>
#include <vector>

namespace polyk {

// ---- GF(2) ------------------------------------------------------------------------

inline int Words2(int n) { return int((int64_t(n) + 63) / 64); }

// c := a * b; c has room for Words2(na) + Words2(nb) + 1 words and holds the
// product in its first Words2(na + nb - 1), zero beyond.
void Mul2(const uint64_t *a, int na, const uint64_t *b, int nb, uint64_t *c);
// c := a * a; c has room for 2 Words2(na) words.
void Sqr2(const uint64_t *a, int na, uint64_t *c);

// Reduction modulo a fixed divisor r of nr >= 1 coefficients, r[nr-1] = 1:
// the divisor shifted by 0 to 63 bits, so that each step of the division is
// an aligned exclusive or of words.
struct Rem2 {
  int nr = 0, words = 0;
  std::vector<uint64_t> shifted;  // 64 rows of words + 1 words
  void Init(const uint64_t *r, int nr);
  // a := a mod r in place, a of na coefficients.
  void Reduce(uint64_t *a, int na) const;
};

// ---- prime fields --------------------------------------------------------------------

// c := a * b mod p, c of na + nb - 1 residues (distinct from a and b).
void MulP(const uint32_t *a, int na, const uint32_t *b, int nb, uint32_t *c, uint32_t p);
// c := a * a mod p, c of 2 na - 1 residues.
void SqrP(const uint32_t *a, int na, uint32_t *c, uint32_t p);

// Reduction modulo a fixed divisor: each coefficient of the remainder and
// each digit of the quotient is one sum of products, reduced once.
struct RemP {
  int nr = 0;
  uint32_t p = 0, inv = 0;   // the inverse of the leading coefficient
  std::vector<uint32_t> rev;  // the divisor's coefficients, highest first
  mutable std::vector<uint32_t> quo;
  void Init(const uint32_t *r, int nr, uint32_t p);
  void Reduce(uint32_t *a, int na) const;
};

// ---- any field, through the successor table -------------------------------------------

// c := a * b, c of na + nb - 1 values (distinct from a and b); the zero values
// of the longer operand are skipped.
void MulZ(const uint16_t *a, int na, const uint16_t *b, int nb, uint16_t *c, const uint16_t *succ);
// a := a mod r in place, r of nr values whose last is nonzero.
void RemZ(uint16_t *a, int na, const uint16_t *r, int nr, const uint16_t *succ);

}  // namespace polyk
