// Functions, frames and calls: closures, the environment switch ChangeEnv,
// return and quit, tracing, the function built-ins and call profiling.
//
// The value word of a variable always holds the value for the code being run
// now.  A frame holds its function's values while it is inactive and the outer
// values while it is active; ChangeEnv swaps the two for exactly the frames
// whose activity changes.
#include "kernel/function.h"

#include <array>
#include <utility>

#include "kernel/eval.h"
#include "kernel/scanner.h"
#include "kernel/statemen.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "system/system.h"

Handle HdExec;
Handle HdReturn;

// Spare frames.  A frame is referred to after its call only through the
// closures made during the call (their defining frame, or a frame of an
// inner call that leads to it).  So when a call made no closure at all, its
// frame is garbage when it returns; until the next collection it can serve
// the next call that needs a frame of its size, which saves making one and
// collecting it.  SpareFrames[w - 5] is the first spare frame of w words,
// and the word 0 of a spare frame holds the next one of its size; they are
// no roots, and a collection makes them all unusable.
constexpr int NrSpareSizes = 32;
static Handle SpareFrames[NrSpareSizes];
static uint32_t NrClosuresMade;

static void DropSpareFrames() {
  for (Handle &s : SpareFrames) s = 0;
}

// A frame of w words, m of them locals behind n arguments, for a new call,
// in the current level.  The words that the call does not set are 0.
static inline Handle TakeFrame(int w, int n, int m) {
  if (w - 5 < NrSpareSizes) {
    Handle frame = SpareFrames[w - 5];
    if (frame != 0) {
      Handle *fp = PtrBag(frame);
      SpareFrames[w - 5] = fp[0];
      for (int i = 5 + n; i < 5 + n + m; i++) fp[i] = 0;
      AddToLevel(frame);
      return frame;
    }
  }
  return NewBag(TFrame, uint32_t(w) * 4);
}

// Keeps the frame of w words of a call that made no closure, after its level
// is closed.
static inline void SpareFrame(Handle frame, int w) {
  if (w - 5 >= NrSpareSizes) return;
  PtrBag(frame)[0] = SpareFrames[w - 5];
  SpareFrames[w - 5] = frame;
}

// The counts of a function for its frame: an "arg" function has one
// argument, a traced one stores its local count complemented.
static inline void FrameCounts(Handle f, int &n, int &m) {
  n = FuncNrArgs(f);
  m = FuncNrLocals(f);
  if (n == -1) n = 1;
  if (m < 0) m = ~m;
}

// Exchanges the value words of the variables of frame's function (vars, its
// words 1 to n+m) with the frame's words 5 to 4+n+m.
static inline void SwapVars(Handle *fp, const Handle *vars, int nm) {
  for (int i = 1; i <= nm; i++) {
    Handle *slot = PtrBag(vars[i]);
    Handle v = slot[0];
    slot[0] = fp[4 + i];
    fp[4 + i] = v;
  }
}

// Swaps the values of the frame whose words fp points to with the value
// words of its function's variables.
static inline void SwapFrame(Handle *fp) {
  HandleRecord *r = HR(fp[2]);
  const char *d = WsBase + r->data;
  int16_t n, m;
  std::memcpy(&n, d + r->size - 4, 2);
  std::memcpy(&m, d + r->size - 2, 2);
  if (n == -1) n = 1;
  if (m < 0) m = int16_t(~m);
  SwapVars(fp, reinterpret_cast<const Handle *>(d), n + m);
}

static inline void SwapValues(Handle frame) { SwapFrame(PtrBag(frame)); }

void ChangeEnv(Handle frame) {
  Handle active = HdTrue, inactive = HdFalse;
  Handle cur = HdExec;
  // The two common cases: entering a frame whose environment is the current
  // frame, and leaving the current frame for its environment.
  if (frame != 0) {
    Handle *fp = PtrBag(frame);
    if (fp[0] == cur && fp[1] != active) {
      SwapFrame(fp);
      fp[1] = active;
      HdExec = frame;
      return;
    }
  }
  if (cur != 0) {
    Handle *cp = PtrBag(cur);
    if (cp[0] == frame && (frame == 0 || PtrBag(frame)[1] == active)) {
      SwapFrame(cp);
      cp[1] = inactive;
      HdExec = frame;
      return;
    }
  }
  // The frames of frame's static chain up to its first active frame A (or
  // 0), nearest first; a short chain is kept here, a long one walked with
  // its links reversed, so that it can be retraced from A back to frame.
  constexpr int Short = 16;
  Handle chain[Short];
  int k = 0;
  Handle top = frame;
  while (top != 0 && k < Short) {
    Handle *tp = PtrBag(top);
    if (tp[1] == active) break;
    chain[k++] = top;
    top = tp[0];
  }
  Handle prev = 0;  // the reversed rest of a long chain, beyond the first Short frames
  while (top != 0 && PtrBag(top)[1] != active) {
    Handle *tp = PtrBag(top);
    Handle next = tp[0];
    tp[0] = prev;
    prev = top;
    top = next;
  }
  // Deactivate the current chain from HdExec up to, not including, A.
  for (Handle f = cur; f != top && f != 0;) {
    Handle *p = PtrBag(f);
    SwapFrame(p);
    p[1] = inactive;
    f = p[0];
  }
  // Activate the new frames from A's side down to frame, restoring the
  // reversed links on the way.
  Handle above = top;
  while (prev != 0) {
    Handle *p = PtrBag(prev);
    Handle next = p[0];
    SwapFrame(p);
    p[1] = active;
    p[0] = above;
    above = prev;
    prev = next;
  }
  while (k > 0) {
    Handle *p = PtrBag(chain[--k]);
    SwapFrame(p);
    p[1] = active;
  }
  HdExec = frame;
}

// ---- call profiling ---------------------------------------------------------
// HdTimes holds entries of five words: key, function expression, calls, own
// time, time including inner calls, in decreasing order of own time.

static int IsProfiling;  // 0 off, 2 just switched on, 1 on
static int32_t Timesum;
static Handle HdTimes;
static int ProfileOnTime, ProfileOnTimesum;  // clock and Timesum at Profile(true)

struct ProfileStart {
  bool started;
  int own, incl;
};

static int FindTimesEntry(Handle key) {
  int n = int(BagSize(HdTimes) / 20);
  Handle *p = PtrBag(HdTimes);
  for (int i = 0; i < n; i++)
    if (p[5 * i] == key) return i;
  return -1;
}

static inline void ProfStart(Handle key, ProfileStart &s) {
  s = {false, 0, 0};
  if (IsProfiling == 0) return;
  IsProfiling = 1;
  s.started = true;
  s.own = SyTime() - Timesum;
  int e = FindTimesEntry(key);
  s.incl = SyTime() - (e >= 0 ? HdToInt(PtrBag(HdTimes)[5 * e + 4]) : 0);
}

static void ProfEnd(Handle key, Handle fexpr, ProfileStart &s) {
  if (IsProfiling != 1) return;
  if (!s.started) {
    // The call was running when profiling was switched on: it is booked
    // from that moment, not from the start of the process.
    s.own = ProfileOnTime - ProfileOnTimesum;
    int e = FindTimesEntry(key);
    s.incl = ProfileOnTime - (e >= 0 ? HdToInt(PtrBag(HdTimes)[5 * e + 4]) : 0);
  }
  int own = SyTime() - Timesum - s.own;
  Timesum += own;
  int e = FindTimesEntry(key);
  if (e >= 0) {
    Handle *p = PtrBag(HdTimes) + 5 * e;
    p[2] = IntToHd(HdToInt(p[2]) + 1);
    p[3] = IntToHd(HdToInt(p[3]) + own);
    p[4] = IntToHd(SyTime() - s.incl);
  } else {
    e = int(BagSize(HdTimes) / 20);
    Resize(HdTimes, BagSize(HdTimes) + 20);
    Handle *p = PtrBag(HdTimes) + 5 * e;
    p[0] = key;
    p[1] = fexpr;
    p[2] = IntToHd(1);
    p[3] = IntToHd(own);
    p[4] = IntToHd(SyTime() - s.incl);
  }
  Handle *p = PtrBag(HdTimes);
  while (e > 0 && HdToInt(p[5 * e + 3]) > HdToInt(p[5 * (e - 1) + 3])) {
    for (int k = 0; k < 5; k++) std::swap(p[5 * e + k], p[5 * (e - 1) + k]);
    e--;
  }
}

static Handle FunProfile(Handle call) {
  int nargs = NrArgs(call);
  if (nargs > 1) return Error("usage: Profile( true|false ) or Profile()");
  if (nargs == 1) {
    Handle v = EvalArg(call, 1);
    if (v == HdTrue) {
      IsProfiling = 2;
      Resize(HdTimes, 0);
      ProfileOnTime = SyTime();
      ProfileOnTimesum = Timesum;
    } else if (v == HdFalse) {
      IsProfiling = 0;
    } else {
      return Error("usage: Profile( true|false ) or Profile()");
    }
    return HdVoid;
  }
  int n = int(BagSize(HdTimes) / 20);
  int64_t sum = 0;
  for (int i = 0; i < n; i++) sum += HdToInt(PtrBag(HdTimes)[5 * i + 3]);
  int64_t total = sum == 0 ? 1 : sum;
  Pr(" count    time percent time/call child function\n");
  for (int i = 0; i < n; i++) {
    Handle *p = PtrBag(HdTimes) + 5 * i;
    int64_t count = HdToInt(p[2]), own = HdToInt(p[3]), incl = HdToInt(p[4]);
    Handle fexpr = p[1];
    Pr("%6d  ", count);
    Pr("%6d  ", own);
    Pr("%6d  ", own * 100 / total);
    Pr("%6d  ", count ? own / count : 0);
    Pr("%6d  ", incl);
    Print(fexpr);
    Pr("\n");
  }
  Pr("        %6d     100                  TOTAL\n", sum);
  return HdVoid;
}

// ---- calls ----------------------------------------------------------------------

__attribute__((noinline)) static Handle VoidArgument() {
  Handle v;
  do v = Error("illegal void argument");
  while (v == HdVoid);
  return v;
}

static inline Handle EvalNonVoidArg(Handle call, int i) {
  Handle v = EvalArith<false>(PtrBag(call)[i]);
  if (v == HdVoid) [[unlikely]]
    v = VoidArgument();
  return v;
}

__attribute__((noinline)) static Handle CallInternal(Handle f, Handle call) {
  ProfileStart ps;
  ProfStart(f, ps);
  Handle res = HandlerOf(f)(call);
  if (IsProfiling == 1) ProfEnd(f, PtrBag(call)[0], ps);
  return res;
}

// The call of a function f with n arguments and m locals, whose frame is
// made, in the caller's environment, with the argument values evaluated
// into it; argList is the one argument of an "arg" function, or 0.  Runs
// the body and answers the result.  The common case of a call is the direct
// path: the frame's environment is the current frame (a function made at top
// level, or a call from the frame that made it), so that entering it swaps
// only its own variables, and leaving it only those again.
template <bool Special>
static inline Handle RunFunction(Handle call, Handle f, int n, int m, Handle argList,
                                 bool traced, Handle oldStat, int32_t level) {
  if (!Special) {
    argList = 0;
    traced = false;
  }
  int w = 2 * n + m + 5;
  Handle frame = TakeFrame(w, n, m);
  uint32_t closures = NrClosuresMade;
  Handle oldExec = HdExec;
  {
    Handle def = PtrBag(f)[n + m + 1];
    Handle *fp = PtrBag(frame);
    fp[0] = def != 0 ? def : oldExec;
    fp[1] = HdFalse;
    fp[2] = f;
    fp[3] = call;
    fp[4] = oldExec;
  }
  for (int i = 1; i <= n; i++) {
    Handle v = argList != 0 ? argList : EvalNonVoidArg(call, i);
    Handle *fp = PtrBag(frame);
    fp[4 + i] = v;
    fp[4 + n + m + i] = v;
    if (traced) {
      Pr("%>");
      Print(v);
      Pr(i < n ? "%<, " : "%< )");
    }
  }

  // ChangeEnv(frame).  HdExec, active itself, is A when it is the
  // environment: nothing is deactivated.  A closure called where the frame
  // that made it was called: that frame is activated, then this one.
  Handle *fp = PtrBag(frame);
  Handle env = fp[0];
  if (env == HdExec) {
    SwapVars(fp, PtrBag(f), n + m);
    fp[1] = HdTrue;
    HdExec = frame;
  } else if (Handle *ep = PtrBag(env); ep[0] == HdExec && ep[1] != HdTrue) {
    SwapFrame(ep);
    ep[1] = HdTrue;
    SwapVars(fp, PtrBag(f), n + m);
    fp[1] = HdTrue;
    HdExec = frame;
  } else {
    ChangeEnv(frame);
  }
  Handle body = PtrBag(f)[0];
  ProfileStart ps = {false, 0, 0};
  if (Special) ProfStart(body, ps);
  StrStat = "";
  HdStat = body;
  Handle *tilde = PtrBag(HdTilde);
  Handle oldTilde = tilde[0];
  tilde[0] = 0;

  Handle res = EVAL(body);
  res = res == HdReturn ? PtrBag(HdReturn)[0] : HdVoid;

  // The frame holds the function, the call and the calling frame: they are
  // read from it again rather than kept across the body.
  fp = PtrBag(frame);
  f = fp[2];
  call = fp[3];
  oldExec = fp[4];
  if (IsProfiling == 1) {
    ProfEnd(body, PtrBag(call)[0], ps);
    fp = PtrBag(frame);
  }
  // ChangeEnv(oldExec).  When the frame's environment is the frame left
  // to, that frame is active and only this one is deactivated; for the
  // closure above, this one and the frame that made it.
  if (HdExec == frame && fp[0] == oldExec) {
    SwapVars(fp, PtrBag(f), n + m);
    fp[1] = HdFalse;
    HdExec = oldExec;
  } else if (HdExec == frame && fp[0] != 0 && PtrBag(fp[0])[0] == oldExec) {
    Handle *ep = PtrBag(fp[0]);
    SwapVars(fp, PtrBag(f), n + m);
    fp[1] = HdFalse;
    SwapFrame(ep);
    ep[1] = HdFalse;
    HdExec = oldExec;
  } else {
    ChangeEnv(oldExec);
  }
  if (traced) {
    Pr("\n%>");
    Print(PtrBag(call)[0]);
    Pr("%< returns");
    if (res != HdVoid && res != HdReturn) Print(res);
    Pr("%<");
  }
  HdStat = oldStat;
  StrStat = "";
  PtrBag(HdTilde)[0] = oldTilde;
  if (res == HdReturn) {
    // quit inside the function: it ends the enclosing read-eval loop.
    CloseLevel(level, 0);
    throw QuitSignal{};
  }
  CloseLevel(level, res);
  if (NrClosuresMade == closures) SpareFrame(frame, w);
  return res;
}

// The calls that leave the common path: "arg" functions, a wrong number of
// arguments, traced functions, and every call that starts while profiling
// is on.
__attribute__((noinline)) static Handle CallSpecial(Handle call, Handle f, Handle oldStat,
                                                   int32_t level) {
  int n = FuncNrArgs(f), m = FuncNrLocals(f);
  int k = NrArgs(call);
  Handle argList = 0;
  if (n == -1) {
    argList = NewPlist(k);
    for (int i = 1; i <= k; i++) {
      Handle v = EvalNonVoidArg(call, i);
      PtrBag(argList)[i] = v;
    }
    n = 1;
  } else if (k != n) {
    Handle v = Error("Function: number of args must be %d", n);
    CloseLevel(level, v);
    return v;
  }
  bool traced = m < 0;
  if (traced) {
    m = ~m;
    Pr("\n%2>");
    Print(PtrBag(call)[0]);
    Pr("%<( ");
  }
  return RunFunction<true>(call, f, n, m, argList, traced, oldStat, level);
}

// Closes the level of a call that opened it at slot base, keeping its
// result.  An immediate result needs no slot.  Commonly the level holds the
// frame alone.
__attribute__((always_inline)) static inline void CloseCallLevel(int32_t base, Handle res) {
  Handle *slot = PtrBag(HdNewHandles);
  if (NrNewHandles == base + 1 && slot[base - 1] == 0) {
    slot[base] = 0;
    if (res == 0 || (res & 1)) {
      NrNewHandles = base - 1;
    } else {
      slot[base - 1] = res;
      NrNewHandles = base;
    }
    return;
  }
  CloseLevel(base, res & 1 ? 0 : res);
}

// Opens the level of a call with a new frame of w words in its first slot.
// Its word 1, the active flag, is HdFalse, as in every frame that is left.
__attribute__((noinline)) static int32_t OpenLevelNewFrame(int w) {
  int32_t base = OpenLevel();
  Handle frame = NewBag(TFrame, uint32_t(w) * 4);
  PtrBag(frame)[1] = HdFalse;
  return base;
}

// Entering the frame of a direct call, whose words 5 to 4+n+m are not set
// yet (the arguments are in their copies, behind them): each variable's
// value goes into the frame, and the variable gets its argument's value, or
// none for a local.
static inline void EnterVars(Handle *fp, const Handle *vars, uint32_t n, uint32_t nm) {
  for (uint32_t i = 1; i <= n; i++) {
    Handle *slot = PtrBag(vars[i]);
    fp[4 + i] = slot[0];
    slot[0] = fp[4 + nm + i];
  }
  for (uint32_t i = n + 1; i <= nm; i++) {
    Handle *slot = PtrBag(vars[i]);
    fp[4 + i] = slot[0];
    slot[0] = 0;
  }
}

// ChangeEnv(frame) for a direct call whose frame's environment is neither
// the current frame nor a frame that the current one is the environment of.
__attribute__((noinline)) static void EnterFrame(Handle frame, uint32_t n, uint32_t nm) {
  // The general switch swaps: the frame gets its values first.
  Handle *fp = PtrBag(frame);
  for (uint32_t i = 1; i <= n; i++) fp[4 + i] = fp[4 + nm + i];
  for (uint32_t i = n + 1; i <= nm; i++) fp[4 + i] = 0;
  ChangeEnv(frame);
}

// The end of a call while profiling is on.
__attribute__((noinline)) static void ProfEndDirect(Handle frame) {
  ProfileStart ps = {false, 0, 0};
  Handle *fp = PtrBag(frame);
  ProfEnd(PtrBag(fp[2])[0], PtrBag(fp[3])[0], ps);
}

[[noreturn]] __attribute__((noinline)) static void QuitFromCall(int32_t base) {
  // quit inside the function: it ends the enclosing read-eval loop.
  CloseLevel(base, 0);
  throw QuitSignal{};
}

// The common call: f has n >= 0 arguments, as many as the call gives, and
// m >= 0 locals (it is not traced), and profiling is off.  counts is the
// trailer of f: n, then m, 16 bits each.
template <int N, int M>
__attribute__((noinline)) static Handle CallDirect(Handle call, Handle f, uint32_t counts, Handle oldStat) {
  const uint32_t n = N >= 0 ? uint32_t(N) : counts & 0xFFFF;
  const uint32_t nm = n + (M >= 0 ? uint32_t(M) : counts >> 16), w = n + nm + 5;
  // The level and the frame: a spare frame goes into the level's first slot.
  int32_t base = NrNewHandles + 1;
  Handle frame = w < 5 + NrSpareSizes ? SpareFrames[w - 5] : 0;
  if (frame != 0 && uint64_t(base) * 4 + 4 < BagSize(HdNewHandles)) [[likely]] {
    SpareFrames[w - 5] = PtrBag(frame)[0];
    PtrBag(HdNewHandles)[base] = frame;
    NrNewHandles = base + 1;
  } else {
    base = OpenLevelNewFrame(int(w));
    frame = PtrBag(HdNewHandles)[base];
  }
  {
    // Word 1 is HdFalse already.
    Handle exec = HdExec;
    Handle def = PtrBag(f)[nm + 1];
    Handle *fp = PtrBag(frame);
    fp[0] = def != 0 ? def : exec;
    fp[2] = f;
    fp[3] = call;
    fp[4] = exec;
  }
  // The arguments, into their copies.
  for (uint32_t i = 1; i <= n; i++) {
    Handle v = EvalNonVoidArg(call, int(i));
    PtrBag(frame)[4 + nm + i] = v;
  }

  // ChangeEnv(frame), directly when the frame's environment is the current
  // frame: a function made at top level, or a closure called from the frame
  // that made it.
  // A closure called where the frame that made it was called: that frame is
  // activated, then this one.
  Handle *fp = PtrBag(frame);
  if (Handle env = fp[0]; env == HdExec) [[likely]] {
    EnterVars(fp, PtrBag(fp[2]), n, nm);
    fp[1] = HdTrue;
    HdExec = frame;
  } else if (Handle *ep = PtrBag(env); ep[0] == HdExec && ep[1] != HdTrue) {
    SwapFrame(ep);
    ep[1] = HdTrue;
    EnterVars(fp, PtrBag(fp[2]), n, nm);
    fp[1] = HdTrue;
    HdExec = frame;
  } else {
    EnterFrame(frame, n, nm);
  }
  Handle *tilde = PtrBag(HdTilde);
  Handle oldTilde = tilde[0];
  tilde[0] = 0;
  uint32_t closures = NrClosuresMade;

  // The body; the statements of a sequence are run here.
  Handle body = PtrBag(f)[0];
  bool returned = false;
  if (!IsSmallInt(body) && HR(body)->type == TStatseq) {
    uint32_t k = BagSize(body) / 4;
    for (uint32_t i = 0; i < k; i++) {
      Handle stat = PtrBag(body)[i];
      if (!IsSmallInt(stat) && HR(stat)->type == TIf) {
        // An if, with its first condition here.
        Handle cond = PtrBag(stat)[0];
        StrStat = "if ";
        HdStat = cond;
        Handle v = EvalCond(cond);
        if (v == HdTrue) {
          Handle then = PtrBag(stat)[1];
          if (!IsSmallInt(then) && HR(then)->type == TStatseq ? EvStatseq(then) == HdReturn
                                                               : RunStatement(then)) {
            returned = true;
            break;
          }
        } else if (v != HdFalse || BagSize(stat) != 8) {
          if (EvIfAfter(stat, v) == HdReturn) {
            returned = true;
            break;
          }
        }
      } else if (RunStatement(stat)) {
        returned = true;
        break;
      }
    }
  } else {
    returned = RunStatement(body);
  }
  Handle res = returned ? PtrBag(HdReturn)[0] : HdVoid;

  if (IsProfiling == 1) [[unlikely]]
    ProfEndDirect(frame);
  // ChangeEnv back to the calling frame.
  fp = PtrBag(frame);
  Handle oldExec = fp[4];
  if (HdExec == frame && fp[0] == oldExec) [[likely]] {
    SwapVars(fp, PtrBag(fp[2]), int(nm));
    fp[1] = HdFalse;
    HdExec = oldExec;
  } else if (Handle env = fp[0]; HdExec == frame && env != 0 && PtrBag(env)[0] == oldExec) {
    // Back from a closure called where the frame that made it was called.
    SwapVars(fp, PtrBag(fp[2]), int(nm));
    fp[1] = HdFalse;
    Handle *ep = PtrBag(env);
    SwapFrame(ep);
    ep[1] = HdFalse;
    HdExec = oldExec;
  } else {
    ChangeEnv(oldExec);
  }
  HdStat = oldStat;
  StrStat = "";
  PtrBag(HdTilde)[0] = oldTilde;
  if (res == HdReturn) [[unlikely]]
    QuitFromCall(base);
  CloseCallLevel(base, res);
  if (NrClosuresMade == closures) SpareFrame(frame, int(w));
  return res;
}

__attribute__((noinline)) static Handle CallNoFunction(Handle f, Handle call) {
  if (BagType(f) == TFuncInt) return CallInternal(f, call);
  return Error("Function: <function> must be a function");
}

__attribute__((noinline)) static Handle CallTooDeep() { return Error("Function: calls nested too deeply"); }

// The direct call, made once for each of the commonest numbers of arguments
// and locals, so that the frame's layout is known when it is compiled.
using DirectCall = Handle (*)(Handle call, Handle f, uint32_t counts, Handle oldStat);
constexpr uint32_t NrShapeArgs = 4, NrShapeLocals = 3;
template <int... I>
constexpr auto MakeShapes(std::integer_sequence<int, I...>) {
  return std::array<DirectCall, sizeof...(I)>{&CallDirect<I % NrShapeArgs, I / NrShapeArgs>...};
}
constexpr auto DirectCalls = MakeShapes(std::make_integer_sequence<int, NrShapeArgs * NrShapeLocals>{});

static inline Handle CallShape(Handle call, Handle f, uint32_t counts, Handle oldStat) {
  uint32_t n = counts & 0xFFFF, m = counts >> 16;
  if (n < NrShapeArgs && m < NrShapeLocals) return DirectCalls[n + NrShapeArgs * m](call, f, counts, oldStat);
  return CallDirect<-1, -1>(call, f, counts, oldStat);
}

// The common call: n is the number of arguments given, m is not negative
// (traced), and profiling is off.  A call that starts while profiling is on
// takes the other path; one during which it is switched on is booked at its
// end on either path.
static inline bool IsDirectCall(Handle call, uint32_t counts) {
  // n is the low 16 bits of counts, as a signed number; m the high ones.
  uint32_t k = BagSize(call) / 4 - 1;
  return (((counts & 0x8000FFFFu) ^ k) | (counts & 0x8000u) | uint32_t(IsProfiling)) == 0;
}

static inline uint32_t FuncCounts(Handle f) {
  uint32_t counts;
  std::memcpy(&counts, BagData(f) + BagSize(f) - 4, 4);
  return counts;
}

// Every call but the commonest: a function expression other than a variable
// that holds a function, a call nested too deeply, and the calls that leave
// the direct path.
__attribute__((noinline)) static Handle CallGeneral(Handle call) {
  Handle oldStat = HdStat;
  Handle f = EVAL(PtrBag(call)[0]);
  if (IsSmallInt(f) || HR(f)->type != TFunction) return CallNoFunction(f, call);
  if (SyStackLow()) return CallTooDeep();
  uint32_t counts = FuncCounts(f);
  if (!IsDirectCall(call, counts)) return CallSpecial(call, f, oldStat, OpenLevel());
  return CallShape(call, f, counts, oldStat);
}

Handle EvFunccall(Handle call) {
  // The commonest call: of a function held by a variable.
  Handle fexpr = PtrBag(call)[0];
  if (!IsSmallInt(fexpr) && HR(fexpr)->type == TVar) {
    Handle f = PtrBag(fexpr)[0];
    if (f != 0 && !IsSmallInt(f) && HR(f)->type == TFunction && !SyStackLow()) {
      uint32_t counts = FuncCounts(f);
      if (IsDirectCall(call, counts)) return CallShape(call, f, counts, HdStat);
    }
  }
  return CallGeneral(call);
}

static Handle EvFunction(Handle f) { return f; }

static Handle EvMakefunc(Handle lit) {
  uint32_t size = BagSize(lit);
  Handle f = NewBag(TFunction, size);
  std::memcpy(BagData(f), BagData(lit), size);
  int n, m;
  FrameCounts(lit, n, m);
  PtrBag(f)[n + m + 1] = HdExec;
  NrClosuresMade++;
  return f;
}

static Handle EvReturn(Handle hd) {
  Handle v = PtrBag(hd)[0];
  if (v != HdReturn && v != HdVoid) v = EVAL(v);
  PtrBag(HdReturn)[0] = v;
  return HdReturn;
}

// ---- built-ins --------------------------------------------------------------------

static Handle FunIsFunc(Handle call) {
  if (NrArgs(call) != 1) return Error("usage: IsFunc( <obj> )");
  Handle v = EvalArg(call, 1);
  if (v == HdVoid) return Error("IsFunc: function must return a value");
  int t = BagType(v);
  return BoolHd(t == TFunction || t == TFuncInt);
}

static Handle FunTrace(Handle call) {
  int n = NrArgs(call);
  for (int i = 1; i <= n; i++) {
    Handle f = EvalArg(call, i);
    if (IsSmallInt(f)) return Error("usage: Trace( <function>... )");
    if (BagType(f) == TFuncInt) return Error("sorry I can not trace internal function");
    if (BagType(f) != TFunction) return Error("usage: Trace( <function>... )");
    int16_t m = FuncNrLocals(f);
    if (m >= 0) SetFuncCounts(f, FuncNrArgs(f), int16_t(~m));
  }
  return HdVoid;
}

static Handle FunUntrace(Handle call) {
  int n = NrArgs(call);
  for (int i = 1; i <= n; i++) {
    Handle f = EvalArg(call, i);
    if (BagType(f) != TFunction) return Error("usage: Untrace( <function>... )");
    int16_t m = FuncNrLocals(f);
    if (m < 0) SetFuncCounts(f, FuncNrArgs(f), int16_t(~m));
  }
  return HdVoid;
}

static Handle FunApplyFunc(Handle call) {
  if (NrArgs(call) != 2) return Error("usage: ApplFunc( <func>, <list> )");
  Handle f = EvalArg(call, 1);
  Handle l = EvalArg(call, 2);
  if (!IS_DENSE_LIST(l)) return Error("<list> must be a dense list");
  int n = LEN_LIST(l);
  Handle c = NewBag(TFunccall, uint32_t(n + 1) * 4);
  PtrBag(c)[0] = f;
  for (int i = 1; i <= n; i++) {
    Handle e = ELMF_LIST(l, i);
    PtrBag(c)[i] = e;
  }
  return EvTab[TFunccall](c);
}

// ---- printers -----------------------------------------------------------------------

static int prFull = 0;

static void PrFuncint(Handle) { Pr("%2>function%< %>(...)%< %>internal;%< %>end%2<"); }

static void PrFunction(Handle f) {
  int n, m;
  FrameCounts(f, n, m);
  Pr("%5>function%< ( %>");
  for (int i = 1; i <= n; i++) {
    if (i > 1) Pr("%<, %>");
    Print(PtrBag(f)[i]);
  }
  Pr(" %<)");
  if (prFull) {
    Pr("\n");
    if (m > 0) {
      Pr("%>local  ");
      for (int i = 1; i <= m; i++) {
        if (i > 1) Pr("%<, %>");
        Print(PtrBag(f)[n + i]);
      }
      Pr("%<;\n");
    }
    Print(PtrBag(f)[0]);
    Pr(";%4<\n");
  } else {
    Pr(" ...%4< ");
  }
  Pr("end");
}

void PrintFunction(Handle f) {
  // An error that unwinds out of the printing must not leave the full form on.
  struct ShortAgain {
    ~ShortAgain() { prFull = 0; }
  } shortAgain;
  prFull = 1;
  PrFunction(f);
}

static void PrFunccall(Handle call) {
  Pr("%2>");
  Print(PtrBag(call)[0]);
  Pr("%<( %>");
  int k = NrArgs(call);
  for (int i = 1; i <= k; i++) {
    if (i > 1) Pr("%<, %>");
    Print(PtrBag(call)[i]);
  }
  Pr(" %2<)");
}

static void PrReturn(Handle hd) {
  Handle v = PtrBag(hd)[0];
  if (v == HdReturn) {
    Pr("quit");
  } else if (v == HdVoid) {
    Pr("return");
  } else {
    Pr("%2>return%< %>");
    Print(v);
    Pr("%2<");
  }
}

void InitFunc() {
  EvTab[TFunccall] = EvFunccall;
  EvTab[TFunction] = EvFunction;
  EvTab[TFuncInt] = EvFunction;
  EvTab[TMakeFunc] = EvMakefunc;
  EvTab[TReturn] = EvReturn;
  PrTab[TFunccall] = PrFunccall;
  PrTab[TFunction] = PrFunction;
  PrTab[TFuncInt] = PrFuncint;
  PrTab[TMakeFunc] = PrFunction;
  PrTab[TReturn] = PrReturn;
  InstIntFunc("IsFunc", FunIsFunc);
  InstIntFunc("TraceFunc", FunTrace);
  InstIntFunc("UntraceFunc", FunUntrace);
  InstIntFunc("ApplyFunc", FunApplyFunc);
  HdTimes = NewBag(TList, 0);
  InstIntFunc("Profile", FunProfile);
  HdReturn = NewBag(TReturn, 4);
  DropGarbageHandles = DropSpareFrames;
}
