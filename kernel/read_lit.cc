// The reader: literals.
//
// Integer literals become their values at once, and so does a permutation
// literal whose points are all small integers; every other literal becomes a
// constructor bag that its module evaluates each time the expression runs.
#include <cstring>
#include <vector>

#include "kernel/eval.h"
#include "kernel/function.h"
#include "kernel/idents.h"
#include "kernel/read.h"
#include "kernel/scanner.h"
#include "numbers/integer.h"

namespace {

Handle BagOfHandles(int type, const std::vector<Handle> &hds) {
  Handle h = NewBag(type, uint32_t(4 * hds.size()));
  if (!hds.empty()) std::memcpy(PtrBag(h), hds.data(), 4 * hds.size());
  return h;
}

constexpr int32_t Pow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

constexpr int32_t MaxFuncVars = 32767;  // argument and local counts are 16-bit

}  // namespace

// The digits, in chunks of eight: each full chunk c makes the total
// total * 10^8 + c.  Leading zeros are allowed.
Handle RdInt() {
  if (NrError > 0) {
    GetSymbol();
    return 0;
  }
  size_t len = size_t(ValueLen);
  int64_t small = 0;
  if (len <= 18)
    for (size_t i = 0; i < len; i++) small = 10 * small + (Value[i] - '0');
  Handle value;
  if (len <= 18 && FitsSmallInt(small)) {
    value = IntToHd(int32_t(small));  // the common case: no bag at all
  } else {
    // The partial products are dropped with the level.
    EnterKernel();
    Handle total = INT_0;
    int32_t c = 0;
    int k = 0;
    for (size_t i = 0; i < len; i++) {
      c = 10 * c + (Value[i] - '0');
      if (++k == 8) {
        total = SumInt(ProdInt(total, IntToHd(Pow10[8])), IntToHd(c));
        c = 0;
        k = 0;
      }
    }
    if (total == INT_0)
      value = IntToHd(c);
    else if (k == 0)
      value = total;
    else
      value = SumInt(ProdInt(total, IntToHd(Pow10[k])), IntToHd(c));
    ExitKernel(IsSmallInt(value) ? 0 : value);
  }
  GetSymbol();
  return value;
}

Handle RdChar() {
  if (NrError > 0) {
    GetSymbol();
    return 0;
  }
  Handle h = NewBag(TChar, 1);
  BagData(h)[0] = Value[0];
  GetSymbol();
  return h;
}

Handle RdString() {
  if (NrError > 0) {
    GetSymbol();
    return 0;
  }
  // The text may hold NUL bytes: its length is the scanner's.
  uint32_t len = uint32_t(ValueLen);
  Handle h = NewBag(TMakeString, len + 1);
  std::memcpy(BagData(h), Value, len + 1);
  GetSymbol();
  return h;
}

// "[" elements "]" with holes, or a range "[" first [, second] ".." last "]".
Handle RdList(TypSymbolSet follow) {
  const TypSymbolSet elmFollow = follow | G_CLOSE;
  GetSymbol();
  std::vector<Handle> elms;  // positions 1..p, 0 for a hole
  size_t length = 0;         // the position of the last element read
  size_t nread = 0;          // the number of elements read
  if (Symbol != S_RBRACK) {
    elms.push_back(0);
    if (Symbol != S_COMMA) {
      elms[0] = RdExpr(elmFollow);
      length = 1;
      nread++;
    }
  }
  while (Symbol == S_COMMA) {
    GetSymbol();
    elms.push_back(0);
    if (Symbol != S_RBRACK && Symbol != S_COMMA) {
      Handle elm = RdExpr(elmFollow);
      elms.back() = elm;
      length = elms.size();
      nread++;
    }
  }

  if (Symbol != S_DOTDOT) {
    RdMatch(S_RBRACK, "]", follow);
    if (NrError > 0) return 0;
    Handle h = NewBag(TMakeList, uint32_t(4 * (elms.size() + 1)));
    Handle *p = PtrBag(h);
    p[0] = IntToHd(int32_t(length));
    if (!elms.empty()) std::memcpy(p + 1, elms.data(), 4 * elms.size());
    return h;
  }

  // A range: one or two elements before "..", no hole among them.
  GetSymbol();
  if (elms.size() + 1 > 3 || nread < elms.size()) RdError("'..' unexpexcted");
  Handle last = RdExpr(elmFollow);
  RdMatch(S_RBRACK, "]", follow);
  if (NrError > 0) return 0;
  elms.push_back(last);
  return BagOfHandles(TMakeRange, elms);
}

// "rec(" name := value, ... ")": pairs of a name and a value expression.
Handle RdRec(TypSymbolSet follow) {
  GetSymbol();
  RdMatch(S_LPAREN, "(", follow | S_RPAREN | G_COMMA);
  std::vector<Handle> pairs;
  if (Symbol != S_RPAREN) {
    for (;;) {
      Handle name = RdRecName(follow);
      RdMatch(S_ASSIGN, ":=", follow);
      Handle value = RdExpr(follow | S_RPAREN);
      pairs.push_back(name);
      pairs.push_back(value);
      if (Symbol != S_COMMA) break;
      GetSymbol();
    }
  }
  RdMatch(S_RPAREN, ")", follow);
  if (NrError > 0) return 0;
  return BagOfHandles(TMakeRec, pairs);
}

namespace {

// The rest of a cycle after its first point, up to and including ")".
void RdCycle(std::vector<Handle> &cycle, TypSymbolSet follow) {
  while (Symbol == S_COMMA) {
    GetSymbol();
    cycle.push_back(RdExpr(follow | S_RPAREN));
  }
  RdMatch(S_RPAREN, ")", follow);
}

}  // namespace

// Cycle notation; "(" first was read and "," follows.
Handle RdPerm(Handle first, TypSymbolSet follow) {
  std::vector<std::vector<Handle>> cycles(1);
  cycles[0].push_back(first);
  RdCycle(cycles[0], follow);
  while (Symbol == S_LPAREN) {
    GetSymbol();
    cycles.emplace_back();
    cycles.back().push_back(RdExpr(follow | S_RPAREN));
    RdCycle(cycles.back(), follow);
  }
  if (NrError > 0) return 0;

  bool constant = true;
  Handle perm = NewBag(TMakePerm, uint32_t(4 * cycles.size()));
  for (size_t i = 0; i < cycles.size(); i++) {
    Handle cycle = BagOfHandles(TCycle, cycles[i]);
    PtrBag(perm)[i] = cycle;
    for (Handle pt : cycles[i])
      if (!IsSmallInt(pt)) constant = false;
  }
  // A literal of small integers is turned into its value now.
  if (constant) return EVAL(perm);
  return perm;
}

// "function(" arguments ")" [local names ";"] body "end".
Handle RdFunc(TypSymbolSet follow) {
  const TypSymbolSet bodyStart =
      S_END | S_FUNCTION | G_STATKEY | S_LPAREN | S_IDENT | S_INT | G_CHARS;
  GetSymbol();
  // Body, the defining-frame word and the trailer; the variables go
  // between the body and the frame word.
  Handle fun = NewBag(TMakeFunc, 12);
  PushScope(fun);

  RdMatch(S_LPAREN, "(", follow | bodyStart | S_LOCAL | S_RPAREN);
  std::vector<Handle> vars;
  size_t nargs = 0, nlocals = 0;
  bool isArg = false;
  if (Symbol != S_RPAREN) {
    for (;;) {
      vars.push_back(NewVar(Symbol == S_IDENT ? Value : ""));
      if (++nargs == MaxFuncVars + 1) RdError("sorry, can not read more than 32767 arguments");
      if (nargs == 1) isArg = Symbol == S_IDENT && std::strcmp(Value, "arg") == 0;
      RdMatch(S_IDENT, "ident", follow | bodyStart | S_LOCAL | S_RPAREN);
      if (Symbol != S_COMMA) break;
      GetSymbol();
    }
  }
  RdMatch(S_RPAREN, ")", follow | bodyStart | S_LOCAL);
  if (Symbol == S_LOCAL) {
    for (;;) {
      GetSymbol();
      vars.push_back(NewVar(Symbol == S_IDENT ? Value : ""));
      if (++nlocals == MaxFuncVars + 1) RdError("sorry, can not read more than 32767 locals");
      RdMatch(S_IDENT, "identifier", follow | bodyStart);
      if (Symbol != S_COMMA) break;
    }
    RdMatch(S_SEMICOLON, ";", follow | bodyStart);
  }

  // Every variable goes into the bag, so that the body finds them all; the
  // counts are clipped to their 16 bits only where an error was reported.
  Resize(fun, uint32_t(4 * vars.size() + 12));
  if (!vars.empty()) std::memcpy(PtrBag(fun) + 1, vars.data(), 4 * vars.size());
  int16_t n = int16_t(nargs > size_t(MaxFuncVars) ? MaxFuncVars : nargs);
  int16_t m = int16_t(nlocals > size_t(MaxFuncVars) ? MaxFuncVars : nlocals);
  if (nargs == 1 && isArg) n = -1;
  SetFuncCounts(fun, n, m);

  Handle body = RdStats(follow | S_END);
  RdMatch(S_END, "end", follow);
  PopScope();
  if (NrError > 0) return 0;
  PtrBag(fun)[0] = body;
  return fun;
}
