// The element operations of polycyclic presentations: the built-ins that
// compute in the group a presentation P presents.  They take P first, bring
// their operands into collected normal form, compute with the agword
// arithmetic on the agword layout of P's elements and return normed words of
// P.  An operand that is an integer k stands for the generator g_k.
#include <string>

#include "aggroups/aggroup_fun.h"
#include "aggroups/pcpresen.h"
#include "groups/word.h"
#include "kernel/zem.h"
#include "lists/list.h"

namespace {

inline Handle *ListEntries(Handle l) { return PtrBag(l) + 1; }
inline const int32_t *Indices(Handle g) { return AgInts(AgVal(g, AgIndices)); }

Handle CheckedPcp(Handle p) {
  Handle g = PcpGroup(p);
  EnsureAgGroup(g);
  return g;
}

// Clears collectExponents when a reduction ends, however it ends (a word
// conversion inside may report an error that unwinds).
struct ClearOnExit {
  Handle g;
  ~ClearOnExit() { ClearCollectExponents(g); }
};

Handle FunNormalWordPcp(Handle call) {
  const char *usage = "NormalWordPcp( <P>, <g> )";
  if (NrArgs(call) != 2) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle w = EvalArg(call, 2);
  if (!IsPcPresValue(p) || !IsWordValue(w)) return Error(usage);
  return AgRun([&] {
    Handle r = NormalWordPcp(CheckedPcp(p), w);
    if (r == HdFalse) return Error("<g> must be an element of <P>");
    return r;
  });
}

// ---- the binary operations ---------------------------------------------------------

// An operand: a generator number or a word, as a normed word of g.
Handle Operand(Handle g, Handle x, const char *notWord, const char *usage) {
  int n = AgNrGens(g);
  if (IsSmallInt(x)) {
    int k = HdToInt(x);
    if (k < 1) AgFail(g, "generator number must be positive");
    if (k > n) AgFail(g, "presentation has only %d generators", n);
    return ListEntries(AgVal(g, AgGenerators))[k - 1];
  }
  if (!IsWordValue(x)) AgFail(g, usage);
  Handle w = NormalWordPcp(g, x);
  if (w == HdFalse) AgFail(g, notWord);
  return w;
}

struct BinaryOp {
  const char *usage;
  Handle (*op)(Handle a, Handle b);
};
constexpr BinaryOp BinaryOps[] = {
    {"usage: ProductPcp( <P>, <a>, <b> )", AgProd},
    {"usage: QuotientPcp( <P>, <a>, <b> )", AgQuo},
    {"usage: LeftQuotientPcp( <P>, <a>, <b> )", AgLeftQuo},
    {"usage: CommPcp( <P>, <a>, <b> )", AgComm},
    {"usage: ConjugatePcp( <P>, <a>, <b> )", AgConj},
};
enum { OpProduct, OpQuotient, OpLeftQuotient, OpComm, OpConjugate };

// The commutator of two generators is the stored right side itself (or its
// inverse), which the agword commutator of two generators answers.
template <int row>
Handle FunBinaryPcp(Handle call) {
  const BinaryOp &r = BinaryOps[row];
  if (NrArgs(call) != 3) return Error(r.usage);
  Handle p = EvalArg(call, 1);
  if (!IsPcPresValue(p)) return Error(r.usage);
  Handle ha = EvalArg(call, 2);
  Handle hb = EvalArg(call, 3);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    Handle a = Operand(g, ha, "<a> must be a word of <P>", r.usage);
    Handle b = Operand(g, hb, "<b> must be a word of <P>", r.usage);
    return AsPcpElement(r.op(a, b));
  });
}

Handle FunPowerPcp(Handle call) {
  const char *usage = "usage: PowerPcp( <P>, <g>, <n> )";
  int nargs = NrArgs(call);
  if (nargs != 2 && nargs != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  if (!IsPcPresValue(p)) return Error(usage);
  Handle hg = EvalArg(call, 2);
  Handle hn = nargs == 3 ? EvalArg(call, 3) : 0;
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    int n = AgNrGens(g);
    Handle base;
    if (IsSmallInt(hg)) {
      int k = HdToInt(hg);
      if (k < 1) return Error("generator number must be positive");
      if (k > n) return Error("presenation has only %d generators", n);
      if (nargs == 2) {
        Handle w = ListEntries(AgVal(g, AgPowers))[k - 1];
        CheckAgOperand(w, g);
        return w;
      }
      base = ListEntries(AgVal(g, AgGenerators))[k - 1];
    } else {
      if (!IsWordValue(hg)) return Error(usage);
      base = NormalWordPcp(g, hg);
      if (base == HdFalse) return Error("<g> must be a word of <P>");
    }
    if (IsIdAg(base)) return base;
    int64_t e;
    if (nargs == 3) {
      if (!IsSmallInt(hn)) return Error(usage);
      e = HdToInt(hn);
    } else {
      e = Indices(g)[AgPairsOf(base)[0]];
    }
    return AsPcpElement(AgPow(base, e));
  });
}

// ---- built-ins on normed words -------------------------------------------------------

template <bool sum>
Handle FunMergePcp(Handle call) {
  const char *usage = sum ? "usage: SumPcp( <P>, <v>, <w> )" : "usage: DifferencePcp( <P>, <v>, <w> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle v = EvalArg(call, 2);
  Handle w = EvalArg(call, 3);
  if (!IsPcPresValue(p) || !IsWordValue(v) || !IsWordValue(w)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    if (!IsNormedPcp(g, v))
      return Error(sum ? "SumPcp: <v> must be a normed word of <P>"
                       : "DifferencePcp: <v> must be a normed word of <P>");
    if (!IsNormedPcp(g, w))
      return Error(sum ? "SumPcp: <w> must be a normed word of <P>"
                       : "DifferencePcp: <w> must be a normed word of <P>");
    return AsPcpElement(sum ? SumAgWord(g, v, w) : DifferenceAgWord(g, v, w));
  });
}

Handle FunExponentPcp(Handle call) {
  const char *usage = "usage: ExponentPcp( <P>, <g>, <i> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle w = EvalArg(call, 2);
  Handle hi = EvalArg(call, 3);
  if (!IsPcPresValue(p)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    // Anything but a normed word, a value that is no word included, is this
    // error; the generator number is looked at after it.
    if (!IsNormedPcp(g, w)) return Error("<g> must be a normed word of <P>");
    if (!IsSmallInt(hi)) return Error(usage);
    int i = HdToInt(hi), n = AgNrGens(g);
    if (i < 1) return Error("generator number must be positive");
    if (i > n) return Error("presentation <P> has only %d generators", n);
    for (const int16_t *q = AgPairsOf(w); *q != -1; q += 2)
      if (q[0] == i - 1) return IntToHd(q[1]);
    return INT_0;
  });
}

// The built-ins of one normed word: its exponents, its depth, its tail depth.
struct WordQuery {
  const char *usage;
  const char *notNormed;
  Handle (*value)(Handle g, Handle w);
};

Handle ExponentsValue(Handle g, Handle w) { return IntExponentsAgWord(w, 1, AgNrGens(g)); }
Handle DepthValue(Handle, Handle w) { return IntToHd(IsIdAg(w) ? 0 : AgPairsOf(w)[0] + 1); }
Handle TailDepthValue(Handle, Handle w) {
  return IntToHd(IsIdAg(w) ? 0 : AgPairsOf(w)[2 * AgLen(w) - 2] + 1);
}

constexpr WordQuery WordQueries[] = {
    {"usage: ExponentsPcp( <P>, <v> )", "ExponentsPcp: <v> must be a normed word of <P>",
     ExponentsValue},
    {"usage: DepthPcp( <P>, <g> )", "DepthPcp: <g> must be a normed word of <P>", DepthValue},
    {"usage: TailDepthPcp( <P>, <g> )", "TailDepthPcp: <g> must be a normed word of <P>",
     TailDepthValue},
};

template <int row>
Handle FunWordQuery(Handle call) {
  const WordQuery &r = WordQueries[row];
  if (NrArgs(call) != 2) return Error(r.usage);
  Handle p = EvalArg(call, 1);
  Handle w = EvalArg(call, 2);
  if (!IsPcPresValue(p) || !IsWordValue(w)) return Error(r.usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    if (!IsNormedPcp(g, w)) return Error(r.notNormed);
    return r.value(g, w);
  });
}

// ---- the reductions by a base ------------------------------------------------------------
//
// Exponentwise: v's exponent vector less multiples of the base elements'
// vectors, which agrees with the group operation on elementary abelian
// sections.  The base reduction walks up from v's depth and takes each base
// entry at its leading generator; the tail reduction walks down and takes it
// at its last.

template <bool tail>
Handle FunReducedPcp(Handle call) {
  const char *usage =
      tail ? "TailReducedPcp( <P>, <B>, <v> )" : "usage: BaseReducedPcp( <P>, <B>, <v> )";
  if (NrArgs(call) != 3) return Error(usage);
  Handle p = EvalArg(call, 1);
  Handle b = EvalArg(call, 2);
  Handle v = EvalArg(call, 3);
  if (!IsPcPresValue(p) || !IS_LIST(b) || !IsWordValue(v)) return Error(usage);
  return AgRun([&] {
    Handle g = CheckedPcp(p);
    int n = AgNrGens(g);
    if (!IsNormedPcp(g, v)) return Error("<v> must be a normed word of <P>");
    int len = LEN_LIST(b);
    if (len > n) return Error("<P> has only %d generators, but <B> has length %d", n, len);
    if (IsIdAg(v)) return v;
    int depth = AgPairsOf(v)[0];
    if (!tail && depth >= len) return v;
    ClearOnExit clear{g};
    SetCollectExponents(v);
    auto x = [&] { return AgInts(AgVal(g, AgCollectExponents)); };
    for (int i = tail ? len - 1 : depth; tail ? i >= 0 : i < len; i += tail ? -1 : 1) {
      int64_t t = x()[i];
      if (t == 0) continue;
      Handle e = ELMF_LIST(b, i + 1);
      if (e == 0) continue;
      if (IsSmallInt(e) || HR(e)->type != TSword || SwordList(e) != g) {
        Handle normed = e;
        if (!IsNormedPcp(g, normed))
          AgFail(g, "element %d must be a normed word of <P>", i + 1);
        ASS_LIST(b, i + 1, normed);
        e = normed;
      }
      CheckAgOperand(e, g);
      uint32_t k = AgLen(e);
      int at = tail ? 2 * int(k) - 2 : 0;
      if (k == 0 || AgPairsOf(e)[at] != i)
        AgFail(g, tail ? "tail depth of %d. base element must be %d"
                       : "depth of %d. base element must be %d",
               i + 1, i + 1);
      if (AgPairsOf(e)[at + 1] != 1)
        AgFail(g, tail ? "trailing exponent of %d. element must be 1"
                       : "leading exponent of %d. element must be 1",
               i + 1);
      int32_t *xe = x();
      for (const int16_t *q = AgPairsOf(e); *q != -1; q += 2) {
        int64_t pk = Indices(g)[q[0]];
        int64_t y = (xe[q[0]] - t * q[1]) % pk;
        xe[q[0]] = int32_t(y < 0 ? y + pk : y);
      }
    }
    return AsPcpElement(AgWordAgExp(AgVal(g, AgCollectExponents), g));
  });
}

}  // namespace

void InstPcpElementFuncs() {
  InstIntFunc("NormalWordPcp", FunNormalWordPcp);
  InstIntFunc("PowerPcp", FunPowerPcp);
  InstIntFunc("CommPcp", FunBinaryPcp<OpComm>);
  InstIntFunc("ConjugatePcp", FunBinaryPcp<OpConjugate>);
  InstIntFunc("ProductPcp", FunBinaryPcp<OpProduct>);
  InstIntFunc("QuotientPcp", FunBinaryPcp<OpQuotient>);
  InstIntFunc("LeftQuotientPcp", FunBinaryPcp<OpLeftQuotient>);
  InstIntFunc("SumPcp", FunMergePcp<true>);
  InstIntFunc("DifferencePcp", FunMergePcp<false>);
  InstIntFunc("ExponentPcp", FunExponentPcp);
  InstIntFunc("ExponentsPcp", FunWordQuery<0>);
  InstIntFunc("DepthPcp", FunWordQuery<1>);
  InstIntFunc("TailDepthPcp", FunWordQuery<2>);
  InstIntFunc("BaseReducedPcp", FunReducedPcp<false>);
  InstIntFunc("TailReducedPcp", FunReducedPcp<true>);
}
