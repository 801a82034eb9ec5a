// Polycyclic presentations: a p-group presentation that the library builds
// and changes step by step, with the arithmetic of its normal words.
//
// TPcPres: 4 bytes, the handle of a group record whose type was changed to
// TAgGroup.  That record is the 15-pair group record of the ag groups with a
// combinatorial collector (row 3, 4 or 5) and its central weights and
// series, except that its generators, its identity and every right side in
// powers and commutators are TSword bags in agword layout: word 0 the record,
// then the (generator, exponent) pairs, then -1.  The word module reads a
// sparse word headed by a TAgGroup as a word over the record's words list,
// so these elements print and compare as sparse words, and the ordinary
// operators treat them as words of the free group.
//
// A normed word of P is such a TSword headed by P's record, its generators
// strictly ascending and every exponent below p.  Every normed word without
// pairs is the record's one identity object.
#pragma once

#include "aggroups/aggroup.h"

inline bool IsPcPresValue(Handle h) { return h != 0 && !IsSmallInt(h) && HR(h)->type == TPcPres; }
inline Handle PcpGroup(Handle p) { return PtrBag(p)[0]; }

// Tests the word w for being a normed word of g and converts it in place:
// IdWord becomes the identity, a sparse word headed by g is taken as it is,
// any other word is brought over g's words list and accepted when it is
// normed (a sparse word that was over that list itself becomes an element of
// the presentation).  A rejected word leaves HdFalse in w.
bool IsNormedPcp(Handle g, Handle &w);
// The collected normal form of a word, or HdFalse when a letter is no
// generator of g.
Handle NormalWordPcp(Handle g, Handle w);
// A result of the agword arithmetic on g's elements, as an element of the
// presentation.
inline Handle AsPcpElement(Handle w) {
  Retype(w, TSword);
  return w;
}

// The element operations (pcpresen_elm.cc), installed first by InitPcPres.
void InstPcpElementFuncs();
void InitPcPres();
