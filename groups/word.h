// Abstract generators and words in them, the elements of free groups.
//
// TAgen: one member of a generator pair.  Word 0 holds the handle of the
// other member, byte 4 the sign '+' or '-', then the name closed by a zero
// byte.  The '+' generator x stands for itself, the '-' one for x^-1; both
// carry the same name and neither ever changes.
//
// TWord: one TAgen handle per letter; size 0 is the identity.
//
// TSword, a sparse word: word 0 the handle of its generator list, then one
// pair of signed 16-bit numbers per syllable (the index in the list counted
// from 0, a nonzero exponent), then a signed 16-bit -1: 4k + 6 bytes for k
// syllables, 6 for the identity.  The generator list is a plain list of
// abstract generators or an ag group record, which stands for its third
// component, its list of abstract generators (ResolvedList).
#pragma once

#include <cstdint>

#include "kernel/korvel.h"

// The identity word the arithmetic returns; also the value of IdWord.
extern Handle HdIdWord;

inline Handle AgenInverse(Handle g) { return PtrBag(g)[0]; }
inline char AgenSign(Handle g) { return BagData(g)[4]; }
inline const char *AgenName(Handle g) { return BagData(g) + 5; }
inline bool IsAgen(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TAgen; }

inline bool IsWordType(int t) { return t == TWord || t == TSword; }
inline bool IsWordValue(Handle h) { return h != 0 && !IsSmallInt(h) && IsWordType(HR(h)->type); }
inline uint32_t LenWord(Handle w) { return BagSize(w) / 4; }  // a TWord
inline Handle *WordLetters(Handle w) { return PtrBag(w); }

inline uint32_t NrSyllables(Handle s) { return (BagSize(s) - 6) / 4; }
inline Handle SwordList(Handle s) { return PtrBag(s)[0]; }  // unresolved
// Syllable i is the pair (SwordData(s)[2i], SwordData(s)[2i+1]).
inline int16_t *SwordData(Handle s) { return reinterpret_cast<int16_t *>(BagData(s) + 4); }

// A new pair of generators with the given name; answers the '+' member.
Handle NewAgenPair(const char *name);
// A bag for a word of the given size in bytes, computed in 64 bits: a size
// that no bag can have is asked for at the largest size, which the storage
// manager cannot give, so the program ends with its "has no space" message.
Handle NewWordBag(int type, uint64_t size);

// The list of abstract generators a sparse word's generator list stands for:
// the list itself, or the third component of an ag group record.
Handle ResolvedList(Handle list);

// n new generator pairs named name1, name2, ...; answers a plain list of n
// sparse words of length 1 over the plain list of their '+' generators.  The
// name is copied before anything is allocated.
Handle Words(const char *name, int n);
// The sparse word over list equal to the plain word, or HdFalse when a
// letter is neither an entry of the list nor the inverse of one.
Handle SwordWord(Handle list, Handle word);
// The plain word equal to a sparse word.
Handle WordSword(Handle sword);
// sword when its generator list (unresolved) is list, else the sparse word
// over list equal to it (or HdFalse).
Handle SwordSword(Handle list, Handle sword);
// The order of abstract generators: x < x^-1, then by name, then by the
// handles of the '+' generators.  Answers HdTrue or HdFalse.
Handle LtAgen(Handle x, Handle y);

// The arithmetic, also for the modules that compute with words directly.
Handle ProdWord(Handle a, Handle b);
Handle QuoWord(Handle a, Handle b);
Handle ModWord(Handle a, Handle b);
Handle PowWI(Handle w, Handle n);
Handle PowWW(Handle a, Handle b);
Handle CommWord(Handle a, Handle b);
Handle EqWord(Handle a, Handle b);
Handle LtWord(Handle a, Handle b);

void InitWord();
void InitWordFuncs();  // the built-ins, installed by InitWord
