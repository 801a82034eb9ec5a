// Vectors and matrices.
//
// TVector (19) has exactly the plain-list layout: word 0 the length as an
// immediate integer, words 1..n the entries, spare capacity beyond the length
// (its words 0).  A vector is dense and of one kind, read off its first entry
// whenever it is needed: kind 1, a number vector (every entry an immediate or
// a bag of code 1 to 6), or kind 2, a record vector (every entry a record).
// A bag of type 19 with no entries (a sublist at no positions) keeps its type
// but is no vector to the recogniser, and nothing reads its first entry.
//
// TMatrix (25) is a dispatch kind only: a plain list or set of at least one
// row whose rows are vectors of one kind and one length.  The recogniser
// retypes the rows to 19 and leaves the outer list's own type alone.
#pragma once

#include "kernel/korvel.h"

// An immediate integer or a bag of code 1 to 6 (integer, rational,
// cyclotomic, unknown): the entries of a number vector.
inline bool IsNumber(Handle h) {
  if (IsSmallInt(h)) return true;
  if (h == 0) return false;
  int t = HR(h)->type;
  return t >= TInt && t <= TUnknown;
}

// The recognisers: 0 (no vector, no matrix) or the kind 1 or 2; a plain list,
// set or range that is a vector is retyped to 19 in place, and the rows of a
// list tested as a matrix are retyped even when the test fails.
int IsXTypeVector(Handle h);
int IsXTypeMatrix(Handle h);

Handle SumIntVector(Handle l, Handle r);
Handle SumVectorInt(Handle l, Handle r);
Handle SumVectorVector(Handle l, Handle r);
Handle DiffIntVector(Handle l, Handle r);
Handle DiffVectorInt(Handle l, Handle r);
Handle DiffVectorVector(Handle l, Handle r);
Handle ProdIntVector(Handle l, Handle r);
Handle ProdVectorInt(Handle l, Handle r);
Handle ProdVectorVector(Handle l, Handle r);
Handle ProdVectorMatrix(Handle v, Handle m);
Handle PowMatrixInt(Handle m, Handle e);
Handle EqVector(Handle l, Handle r);

// base ^ |e| for an integer e with |e| > 1 (an immediate or a multi-digit
// integer) by binary powering with the matrix product ProdListScl; shared by
// the powers of matrices and of finite-field matrices.
Handle PowMatrixBits(Handle base, Handle e);
Handle LtVector(Handle l, Handle r);

void InitVector();
