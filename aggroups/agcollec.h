// Ag groups: agwords, the group record and the collectors.
//
// TAgWord, an agword, an element of an ag group: word 0 the handle of its
// group record, then for each generator with a nonzero exponent, in strictly
// ascending generator order, a pair of signed 16-bit values (the generator
// number from 0, the exponent 1 .. p-1), then a signed 16-bit -1: 4k + 6
// bytes for k pairs.  An agword without pairs is always the group's one
// identity object (pair 2), so a trivial agword is found by size or by handle
// alike.  Agwords never change once made and are shared freely.  The elements
// of a polycyclic presentation have the same layout in TSword bags headed by
// a TAgGroup record; the raw routines here read both.
//
// TAgExp: n raw signed 32-bit exponents, one per generator.  TAgList: raw
// signed 16-bit pairs (generator number, nonzero exponent) closed by -1, the
// right side of a relation read from a finitely presented group before it is
// evaluated.  Raw int arrays of the group record live in TIntPos (32-bit),
// TIntNeg (16-bit) and TString (32-bit) bags, which the storage manager never
// scans.
//
// The group record: a TRec (or TAgGroup) of 15 (name, value) pairs in fixed
// order, always reached by position (the AgPair numbers below).  Pairs 12 to
// 15 belong to the installed collector and are saved, cleared and restored as
// a block.  collectExponents is all zero between operations.
//
// Safety: a record may be handed to the user (AgGroupRecord), who can then
// store anything in it.  Every operation on such a record checks it once
// (CheckAgGroup: shapes, types and sizes against n, list lengths, the
// collector's pairs) before it collects; the collectors check each relation
// entry as they take it, for every record.  A fault is the error "Corrupted
// group bag, collector = %d".  A record never handed out holds only what this
// module put there and is not checked again.
#pragma once

#include <cstdint>

#include "kernel/eval.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"

// ---- the group record ------------------------------------------------------

enum AgPair : int {
  AgGenerators = 1,    // list of the n generator agwords
  AgIdentity,          // the identity agword
  AgWords,             // list of the n abstract generators that name them
  AgPowers,            // list of n power right sides (agwords)
  AgIndices,           // TIntPos: the n relative orders
  AgCommutators,       // list of n(n-1)/2 commutator right sides (agwords)
  AgCollector,         // immediate 0..5: the row of Collectors
  AgNumberGenerators,  // immediate n
  AgSaveExponents,     // TAgExp: scratch of the collectors
  AgCollectExponents,  // TAgExp: the vector collection works on
  AgScratch,           // TAgExp: a further scratch vector (named unused)
  AgStacks,            // collector: list of the stack bags
  AgAvec,              // collector: TIntPos avec or centralWeights
  AgTable,             // collector: conjugates, triples, quadruples or centralSeries
  AgTupleBound         // collector: the tuple bound of rows 1 and 2
};
constexpr int AgRecPairs = 15;
constexpr int AgMaxGens = 32768;

inline Handle AgVal(Handle g, int pair) { return PtrBag(g)[2 * pair - 1]; }
inline void SetAgVal(Handle g, int pair, Handle v) { PtrBag(g)[2 * pair - 1] = v; }
inline Handle AgName(Handle g, int pair) { return PtrBag(g)[2 * pair - 2]; }
inline void SetAgName(Handle g, int pair, Handle rn) { PtrBag(g)[2 * pair - 2] = rn; }
inline int AgNrGens(Handle g) { return HdToInt(AgVal(g, AgNumberGenerators)); }
inline int32_t *AgInts(Handle bag) { return reinterpret_cast<int32_t *>(BagData(bag)); }
inline int16_t *AgShorts(Handle bag) { return reinterpret_cast<int16_t *>(BagData(bag)); }

// The slot (from 0) of the pair of generator numbers i < j in the lists at
// triangle positions (commutators, conjugates, triples, quadruples).
inline uint32_t AgTri(int i, int j) { return uint32_t(i) + uint32_t(j) * uint32_t(j - 1) / 2; }
inline uint64_t AgTriSize(int n) { return uint64_t(n) * uint64_t(n > 0 ? n - 1 : 0) / 2; }

// Record names of the group record's pairs and of the collectors' pairs.
extern Handle HdRnGenerators, HdRnIdentity, HdRnWords, HdRnPowers, HdRnIndices,
    HdRnCommutators, HdRnCollector, HdRnNumberGenerators, HdRnSaveExponents,
    HdRnCollectExponents, HdRnUnused, HdRnStacks, HdRnAvec, HdRnCentralWeights,
    HdRnConjugates, HdRnTriples, HdRnQuadruples, HdRnCentralSeries, HdRnTupleBound;

// ---- agwords ---------------------------------------------------------------

inline Handle AgGroupOf(Handle w) { return PtrBag(w)[0]; }
inline int16_t *AgPairsOf(Handle w) { return reinterpret_cast<int16_t *>(BagData(w) + 4); }
inline uint32_t AgLen(Handle w) { return (BagSize(w) - 6) / 4; }  // number of pairs
inline bool IsIdAg(Handle w) { return BagSize(w) <= 6; }
inline bool IsAgWordValue(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TAgWord; }
// A bag in agword layout that belongs to g: a TAgWord headed by g, or for a
// presentation (a TAgGroup record) also a TSword headed by it.
inline bool IsAgOf(Handle w, Handle g) {
  if (w == 0 || IsSmallInt(w)) return false;
  int t = HR(w)->type;
  if (t != TAgWord && !(t == TSword && HR(g)->type == TAgGroup)) return false;
  return BagSize(w) >= 6 && AgGroupOf(w) == g;
}

// A new agword of g with room for k pairs (all zero) and the closing -1.
Handle NewAgWord(Handle g, uint32_t k);

// ---- errors ------------------------------------------------------------------

// Thrown when an operation is abandoned after an error: value is what Error
// returned, the operation's result.  Caught by AgRun.
struct AgAbandon {
  Handle value;
};

// Clears collectExponents, saveExponents and the scratch vector of g (those
// that are exponent vectors), reports the error and abandons the operation
// with the value Error returns.
[[noreturn]] void AgFailFmt(Handle g, const char *format, PrArg a, PrArg b);
template <class A = PrArg, class B = PrArg>
[[noreturn]] inline void AgFail(Handle g, const char *format, A a = 0, B b = 0) {
  AgFailFmt(g, format, ToPrArg(a), ToPrArg(b));
}
// "Corrupted group bag, collector = %d" for g, through AgFail.
[[noreturn]] void AgCorrupt(Handle g);
// The collector number shown by that message: pair 7 when it is an
// immediate integer, else -1.
int AgCollectorShown(Handle g);

// The group most recently checked in the running operation: Collect checks a
// group once per operation.  AgRun opens an operation.
extern Handle AgCheckedGroup;
// Checks everything the raw routines rely on (see the top of this file);
// AgCorrupt otherwise.
void CheckAgGroup(Handle g);
// Marks a record as handed to the user: from then on every operation checks
// it.  A handle once marked stays marked (a later record with the same
// handle is checked too, which costs only time).
void AgHandOut(Handle g);
extern bool AgAnyHandedOut;
bool AgIsHandedOut(Handle g);
// An operand of an operation on g: an agword of g whose generators lie below
// n; AgCorrupt otherwise.
void CheckAgOperand(Handle w, Handle g);
// The number of generators of a group record as far as it can be read: 0 for
// a record whose pair 8 is no immediate integer.
int AgNrGensSafe(Handle g);
inline void EnsureAgGroup(Handle g) {
  if (g != AgCheckedGroup) {
    if (AgAnyHandedOut && AgIsHandedOut(g)) CheckAgGroup(g);
    AgCheckedGroup = g;
  }
}

// One operation on ag groups seen from outside (a table cell, a built-in): the
// groups it meets are checked afresh, and an abandoned operation answers the
// value Error returned.
struct AgOpScope {
  Handle saved;
  AgOpScope() : saved(AgCheckedGroup) { AgCheckedGroup = 0; }
  ~AgOpScope() { AgCheckedGroup = saved; }
  AgOpScope(const AgOpScope &) = delete;
  AgOpScope &operator=(const AgOpScope &) = delete;
};
template <class F>
inline Handle AgRun(F &&f) {
  AgOpScope scope;
  try {
    return f();
  } catch (const AgAbandon &a) {
    return a.value;
  }
}

// ---- group-record routines ---------------------------------------------------

// A new group record: pairs 1 to 10 named, the rest "unused", all values 0.
Handle BlankAgGroup();
// The n generator agwords and the identity, into pairs 1 and 2.
void SetGeneratorsAgGroup(Handle g);
// avec[b] for b = hi down to lo; names pair 13 avec with a new bag first when
// it is not yet so named.
void SetAvecAgGroup(Handle g, int lo, int hi);
// The agword of g with the nonzero entries of the exponent vector v (a
// TAgExp), which are cleared as they are read; the identity object for zeros.
Handle AgWordAgExp(Handle v, Handle g);
// Writes the exponents of w into collectExponents of its group.
void SetCollectExponents(Handle w);
void ClearCollectExponents(Handle g);
// The pairs of w whose generator is below a (the identity object for none).
Handle HeadAgWord(Handle w, int a);
// The TAgList of a word over the abstract generators of pair 3, or HdFalse.
Handle AgListWord(Handle w, Handle g);
// The user-visible record {generators, identity} of a group record.
Handle ZemAgGroup(Handle g);
// The name of generator i (from 0) without its sign, for messages; a
// corrupted record is AgCorrupt.
const char *AgGenName(Handle g, int i);
// The same without an error: nullptr when the name cannot be read.
const char *AgGenNameOrNull(Handle g, int i);

// ---- collectors ----------------------------------------------------------------

// A collect routine: collects the agword v into the exponent vector x (a
// TAgExp of v's group); 1 when done, 0 when a stack was full (x is then in
// an intermediate state).  It allocates nothing.
using AgCollectFunc = int (*)(Handle x, Handle v);
using AgInstallFunc = Handle (*)(Handle call, int row);
struct AgCollectorRow {
  const char *name;
  AgInstallFunc install;
  AgCollectFunc collect;
};
extern const AgCollectorRow Collectors[6];

int AgSingle(Handle x, Handle v);
int AgTriple(Handle x, Handle v);
int AgQuadruple(Handle x, Handle v);
int AgCombinatorial(Handle x, Handle v);
int AgCombinatorial2(Handle x, Handle v);

Handle InitSingle(Handle call, int row);
Handle InitTriple(Handle call, int row);
Handle InitQuadr(Handle call, int row);
Handle InitCombinatorial(Handle call, int row);
// Installs the single collector on g, whatever collector it had (the one
// that InitSingle installs).
void InstallSingleAgGroup(Handle g);

// The saved collector: a plain list of the collector value and the names and
// values of pairs 12 to 15.
Handle SaveAndClearCollector(Handle g);
void RestoreCollector(Handle g, Handle saved);
// The stacks of the installed row, 10n entries each, into pair 12.
void SetStacksAgGroup(Handle g);
// Grows every stack of g (by at least n(p_1 + 2) entries and its own size).
void ExpandStack(Handle g);
// W: HdVoid (compute the weights) or a list of n integers.  1 on success
// (centralWeights in pair 13, centralSeries in pair 14), 0 after a warning.
int SetCWeightsAgGroup(Handle g, Handle w);

// Collects v into x (a TAgExp) or, with x = 0, into collectExponents loaded
// with u's exponents; the result stays in the vector.  Grows the stacks and
// restarts as often as needed.
void Collect(Handle x, Handle u, Handle v);

// The stack entries of one row and their widths.
struct AgStackShape {
  int count;
  int type[4];
};
AgStackShape AgStacksOf(int row);

// Collector profiling (CollectorProfile): on/off, the current point, and the
// permanent lists of times, calls and pushed points.
extern int CPP, CPN;
extern Handle HdCPL, HdCPC, HdCPS;

Handle FunSetCollectorAgWord(Handle call);
