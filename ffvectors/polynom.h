// Polynomial arithmetic on coefficient lists.
//
// A coefficient list c of length n stands for c[1] + c[2] x + ... + c[n] x^(n-1);
// the empty list is the zero polynomial.  Lists are dense and not kept
// normalised: a list may end in zero coefficients.
//
// Each built-in dispatches through a table of its own, indexed by the
// extended types of its list arguments (XType, a code of 28 or more counting
// as 0).  Three kinds of coefficient list have cells: vectors (19), packed
// finite-field vectors (20) and any other list (27).  The generic routines
// (polynom.cc) work on any coefficient ring through the operation tables; the
// routines of the finite-field vectors (polynom_ffe.cc) work on 16-bit field
// values, with bit-packed rows over GF(2) and residues over prime fields.
#pragma once

#include "kernel/korvel.h"

// The tables.  l, r, g and c are the list arguments; lengths are machine
// integers.
extern Handle (*TabShiftedCoeffs[NrOpTypes])(Handle c, int n);
extern Handle (*TabNormalizeCoeffs[NrOpTypes])(Handle c);
extern void (*TabShrinkCoeffs[NrOpTypes])(Handle c);
extern void (*TabAddCoeffs[NrOpTypes][NrOpTypes])(Handle l, Handle r, Handle mul);
// Writes the product of the first ll coefficients of l and the first lr of r
// into res; answers its length.
extern int (*TabMultiplyCoeffs[NrOpTypes][NrOpTypes])(Handle res, Handle l, int ll, Handle r, int lr);
extern Handle (*TabProductCoeffs[NrOpTypes][NrOpTypes])(Handle l, Handle r);
extern Handle (*TabProductCoeffsMod[NrOpTypes][NrOpTypes])(Handle l, Handle r, Handle p);
// Reduces l modulo r in place; answers the new length (l keeps its own).
extern int (*TabReduceCoeffs[NrOpTypes][NrOpTypes])(Handle l, int ll, Handle r, int lr);
extern int (*TabReduceCoeffsMod[NrOpTypes][NrOpTypes])(Handle l, int ll, Handle r, int lr, Handle p);
// g^e mod r, e a small integer, respectively a positive multi-digit integer;
// 0 (no value) after an error.
extern Handle (*TabPowerModCoeffsInt[NrOpTypes][NrOpTypes])(Handle g, Handle e, Handle r);
extern Handle (*TabPowerModCoeffsLInt[NrOpTypes][NrOpTypes])(Handle g, Handle e, Handle r);

// The column of a value in these tables.
int CoeffsCol(Handle h);

// The defaults (a kind of list without a cell, or a list with a hole).
Handle CantShiftedCoeffs(Handle c, int n);
Handle CantNormalizeCoeffs(Handle c);
void CantShrinkCoeffs(Handle c);
void CantAddCoeffs(Handle l, Handle r, Handle mul);
int CantMultiplyCoeffs(Handle res, Handle l, int ll, Handle r, int lr);
Handle CantProductCoeffs(Handle l, Handle r);
Handle CantProductCoeffsMod(Handle l, Handle r, Handle p);
int CantReduceCoeffs(Handle l, int ll, Handle r, int lr);
int CantReduceCoeffsMod(Handle l, int ll, Handle r, int lr, Handle p);
Handle CantPowerModCoeffs(Handle g, Handle e, Handle r);

// The generic routines, shared with the finite-field routines.
void AddCoeffsListxListx(Handle l, Handle r, Handle mul);
// Makes the list c, of any representation, an empty plain list in place.
void EmptyCoeffs(Handle c);

// The routines of the finite-field vectors (polynom_ffe.cc).
//
// The common field of two finite-field vectors; both are re-encoded into it
// in place, for good.  0 after an error ("vectors have different
// characteristic", "common superfield is too large"), which changes nothing;
// err, when given, receives what the error returned.
Handle UnifiedFieldVecFFE(Handle l, Handle r, Handle *err = nullptr);
Handle ShiftedCoeffsVecFFE(Handle c, int n);
Handle NormalizeCoeffsVecFFE(Handle c);
void ShrinkCoeffsVecFFE(Handle c);
void AddCoeffsVecFFEVecFFE(Handle l, Handle r, Handle mul);
int MultiplyCoeffsVecFFEVecFFE(Handle res, Handle l, int ll, Handle r, int lr);
Handle ProductCoeffsVecFFEVecFFE(Handle l, Handle r);
int ReduceCoeffsVecFFEVecFFE(Handle l, int ll, Handle r, int lr);
Handle PowerModVecFFEIntVecFFE(Handle g, Handle e, Handle r);
Handle PowerModVecFFELIntVecFFE(Handle g, Handle e, Handle r);

void InitPolynom();
