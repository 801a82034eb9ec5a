// Coset enumeration kernels: the inner loops of the library's Todd-Coxeter
// enumeration, with and without coset factors.
//
// Every value the kernels touch belongs to the caller: lists of plain layout
// (plain lists, sets, vectors) whose entries are small integers.
//  - The coset table is a list of columns, two per generator: column 2k-1 for
//    generator k, column 2k for its inverse.  The inverse column of column i is
//    i+1 for odd i and i-1 for even i; an involution may have one list at both
//    places.  Entry c of a column is the coset c goes to, 0 while undefined.
//  - next and prev chain the active cosets from coset 1; a deleted coset keeps
//    its representative in prev, and its next links the coincidence queue and
//    then the free list.
//  - A word of columns holds two positions per letter, the inverse letter's
//    column first; a relator carries the distance between the forward and the
//    backward start of a trace in front.
//
// The kernels check every read: an entry is a small integer (a kind-1 factor
// any integer), every coset, position and column number lies within the list
// it indexes.  A failed check reports the kernel's own text through Error; the
// kernel then returns what Error returned.  Between calls the module keeps
// nothing; during a call its working values live in Cos and in the deduction
// stack, which every call of a consequence kernel starts afresh.
#pragma once

#include <cstdint>

#include "kernel/korvel.h"
#include "kernel/scanner.h"

void InitCosTab();

// ---- checked access to lists of plain layout -------------------------------------

// Thrown after a failed check has been reported: the value Error returned,
// which the built-in returns.
struct CosFail {
  Handle value;
};

// Reports text (through Error, with a and b), after writing the running
// consequence kernel's chain ends back into its state list, and throws the
// value Error returns.
[[noreturn]] void CosError(const char *text, PrArg a = 0, PrArg b = 0);
// Reports the running kernel's usage text.
[[noreturn]] void CosBad();

inline bool PlainLayout(Handle h) {
  return h != 0 && !(h & 1) && unsigned(HR(h)->type - TList) <= unsigned(TVector - TList);
}
inline int LenOf(Handle l) { return HdToInt(PtrBag(l)[0]); }

// The length of a list that must have plain layout.
inline int CheckedLen(Handle l) {
  if (!PlainLayout(l)) CosBad();
  return LenOf(l);
}
// Entry i of a list of plain layout, which must be a small integer.
inline int IntAt(Handle l, int i) {
  if (!PlainLayout(l)) CosBad();
  const Handle *w = PtrBag(l);
  if (unsigned(i - 1) >= unsigned(HdToInt(w[0]))) CosBad();
  Handle e = w[i];
  if (!(e & 1)) CosBad();
  return HdToInt(e);
}
// Entry i of a list of plain layout, which must be bound.
inline Handle HdAt(Handle l, int i) {
  if (!PlainLayout(l)) CosBad();
  const Handle *w = PtrBag(l);
  if (unsigned(i - 1) >= unsigned(HdToInt(w[0]))) CosBad();
  Handle e = w[i];
  if (e == 0) CosBad();
  return e;
}
// Writing into a list: a set stops being one, as any assignment into it.
inline Handle *WritableWords(Handle l) {
  if (!PlainLayout(l)) CosBad();
  if (HR(l)->type == TSet) Retype(l, TList);
  return PtrBag(l);
}
inline void SetHdAt(Handle l, int i, Handle v) {
  Handle *w = WritableWords(l);
  if (unsigned(i - 1) >= unsigned(HdToInt(w[0]))) CosBad();
  w[i] = v;
}
inline void SetIntAt(Handle l, int i, int v) { SetHdAt(l, i, IntToHd(v)); }

// The backward start lp + rel[1] of a trace, which is written back as a
// position: it must be a small integer.
inline int BackwardStart(int lp, Handle rel) {
  int64_t rp = int64_t(lp) + IntAt(rel, 1);
  if (!FitsSmallInt(rp)) CosBad();
  return int(rp);
}

// ---- the working values of the running kernel --------------------------------------

constexpr int DedSize = 40960;   // entries of the deduction stack
constexpr int WordSize = 1023;   // entries of the running factor word

struct CosVars {
  const char *usage;  // the running kernel's usage text
  Handle state;       // the consequence kernel's state list, 0 for the others
  Handle table, next, prev;
  int firstFree, lastFree, firstDef, lastDef;
  int nrdel;    // cosets deleted during this call
  int nrqueued; // cosets queued for deletion during this call (a bound for bad chains)
  int dedfst, dedlst;
  bool dedprint;  // the warning on discarded deductions has been printed
  // The factor kernels.
  Handle factors;   // the factor table, parallel to the coset table
  Handle fact;      // factor of a deleted coset against its representative
  Handle tree, tree1, tree2;
  int kind;         // 1 integers, 0 exponent vectors, anything else words
  int wordLength;
  Handle exponent;  // kind 1: 0 while no relation is known
  Handle wordValue; // kind 1: the running factor
  int wordCount;    // word kind: entries of the running factor word
  bool factorState; // the state list is MakeConsequences2's (it holds the exponent)
};
extern CosVars Cos;
extern int DedGen[DedSize], DedCos[DedSize];
extern int WordList[WordSize + 1];  // the running factor word, from index 1

// The columns of the coset table.
inline Handle Column(int i) { return HdAt(Cos.table, i); }
inline int InverseColumn(int i) { return (i & 1) ? i + 1 : i - 1; }

// Starts the deduction stack with one deduction.
void StartDeductions(int col, int coset);
// Pushes the deduction that entry coset of column col has just been set.
void PushDeduction(int col, int coset);
// Makes room on the full deduction stack.
void CompressDeductionList();
// Called (while DedWatch is set) when entry coset of the column list col is
// cleared, so that the stack knows whether a compaction could drop anything.
void NoteCleared(Handle col, int coset);
extern bool DedWatch;

// Is coset c active, and its active representative.
bool IsActive(int c);
int Representative(int c);
// Takes the larger of two active cosets out of the active chain: its
// representative becomes prev, it is queued for deletion.  Answers it.
int DeleteCoset(int small, int big, int &tail);
// Appends coset d, done with, to the free list.
void FreeCoset(int d);

// Writes the chain ends back into the state list of a consequence kernel.
void WriteBackState();

// Starts a kernel call with its usage text.
void CosBegin(const char *usage);

// Runs a kernel as a built-in: a failed check returns what Error returned.
template <Handle (*Kernel)(Handle)>
Handle CosGuarded(Handle call, const char *usage) {
  CosBegin(usage);
  try {
    return Kernel(call);
  } catch (const CosFail &f) {
    return f.value;
  }
}

// Takes the table, the chains and their ends from a consequence kernel's state
// list and starts the deduction stack with the entry it names.
void LoadState(Handle state);

// Processes the deductions on the stack: for each one whose entry is still
// defined, the subgroup generators (state[5], last to first), then the
// occurrences of relators in its column (state[4][column]).
using SubgenTrace = void (*)(Handle subgens, int k);
using RelatorTrace = void (*)(Handle occ, int coset);
void RunDeductions(SubgenTrace traceSubgen, RelatorTrace traceRelator);
// Removes subgroup generator k, shortening the list past trailing holes.
void UnbindSubgen(Handle subgens, int k);

// Renumbers the cosets of a table in the order of first occurrence, swapping
// the entries of the factor table alongside (factors 0: none), and cuts the
// columns to the number of cosets.
void StandardizeCosets(Handle table, Handle factors);

// Lists a kernel holds while it works, kept alive (with the handles of Cos)
// when a break loop runs in the middle of a call.
enum CosLocal { LocSubgens, LocOccs, LocOcc, LocNums, LocWord, LocApp, LocRel, NrCosLocals };
extern Handle CosLocals[NrCosLocals];

// The built-ins of the factor kernels.
Handle FunApplyRel2(Handle call);
Handle FunTreeEntry(Handle call);
Handle FunMakeConsequences2(Handle call);
Handle FunStandardizeTable2(Handle call);
Handle FunAddAbelianRelator(Handle call);
