// The evaluators and printers of list selections l[i] and l{poss}, of their
// assignments, of the level forms that apply a selection to every entry of a
// sublist (l{poss}[i], l{poss}{poss2}, ...), and of membership "in".
#include "kernel/eval.h"
#include "kernel/zem.h"
#include "lists/list.h"
#include "lists/plist.h"
#include "lists/record.h"

// A position is an immediate integer greater than 0.
static inline bool IsPosition(Handle h) { return IsSmallInt(h) && int32_t(h) > 1; }

// The level word of a level node: a machine integer behind the two handles.
static inline int LevelOf(Handle node) { return int32_t(PtrBag(node)[2]); }

static inline bool IsPlist(Handle h) { return !IsSmallInt(h) && HR(h)->type == TList; }

// A bound entry that is a list (a hole is none).
static inline bool IsListEntry(Handle h) { return h != 0 && IS_LIST(h); }

// The level steps write into the words of the new list made by the sublist
// selection.  That list is plain whenever its entries are lists; when it is
// not (the sublist of a string, a range, a set ...), it is first made a plain
// list, so that the values handed back from the break loop for its entries
// never land in a bag of another layout.  Nobody else holds this new list.
static void MakePlain(Handle lists) {
  if (IsPlist(lists)) return;
  PLAIN_LIST(lists);
  Retype(lists, TList);
}

// ---- selection ---------------------------------------------------------------------

Handle EvElmList(Handle node) {
  Handle list = EVAL(PtrBag(node)[0]);
  Pin keep(list);
  Handle pos = EVAL(PtrBag(node)[1]);
  if (!IsPosition(pos)) return Error("List Element: <position> must be a positive integer");
  int p = HdToInt(pos);
  if (IsPlist(list)) {
    if (p <= LenPlist(list)) {
      Handle e = PtrBag(list)[p];
      if (e != 0) return e;
    }
    return Error("List Element: <list>[%d] must have a value", p);
  }
  return ELM_LIST(list, p);
}

Handle EvElmsList(Handle node) {
  Handle list = EVAL(PtrBag(node)[0]);
  Pin keep(list);
  Handle poss = EVAL(PtrBag(node)[1]);
  if (!IS_POSS_LIST(poss))
    return Error("List Elements: <positions> must be a dense list of positive integers");
  return ELMS_LIST(list, poss);
}

// The level walks end at the first entry that fails a check: they answer
// false and leave the value that Error returned in *err, which becomes the
// value of the whole expression.
static bool ElmLevel(Handle lists, int pos, int level, Handle *err) {
  if (level == 1) {
    MakePlain(lists);
    for (int i = 1; IsPlist(lists) && i <= LenPlist(lists); ++i) {
      Handle e = PtrBag(lists)[i];
      Handle v;
      if (e == 0)
        v = CantElmList(e, pos);
      else if (IsPlist(e) && pos <= LenPlist(e) && PtrBag(e)[pos] != 0)
        v = PtrBag(e)[pos];
      else
        v = ELM_LIST(e, pos);
      if (IsPlist(lists) && i <= LenPlist(lists)) PtrBag(lists)[i] = v;
    }
    return true;
  }
  int n = LenList(lists);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchF(lists, i);
    if (!IsListEntry(e)) {
      *err = Error("List Element: <list> must be a list");
      return false;
    }
    if (!ElmLevel(e, pos, level - 1, err)) return false;
  }
  return true;
}

Handle ElmListLevel(Handle lists, int pos, int level) {
  Handle err = 0;
  return ElmLevel(lists, pos, level, &err) ? lists : err;
}

Handle EvElmListLevel(Handle node) {
  Handle lists = EVAL(PtrBag(node)[0]);
  Pin keep(lists);
  if (!IS_LIST(lists)) return Error("List Element: <list> must be a list");
  Handle pos = EVAL(PtrBag(node)[1]);
  if (!IsPosition(pos)) return Error("List Element: <position> must be a positive integer");
  return ElmListLevel(lists, HdToInt(pos), LevelOf(node));
}

static bool ElmsLevel(Handle lists, Handle poss, int level, Handle *err) {
  if (level == 1) {
    MakePlain(lists);
    for (int i = 1; IsPlist(lists) && i <= LenPlist(lists); ++i) {
      Handle e = PtrBag(lists)[i];
      Handle v = e == 0 ? CantElmsList(e, poss) : ELMS_LIST(e, poss);
      if (IsPlist(lists) && i <= LenPlist(lists)) PtrBag(lists)[i] = v;
    }
    return true;
  }
  int n = LenList(lists);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchF(lists, i);
    if (!IsListEntry(e)) {
      *err = Error("List Elements: <list> must be a list");
      return false;
    }
    if (!ElmsLevel(e, poss, level - 1, err)) return false;
  }
  return true;
}

Handle ElmsListLevel(Handle lists, Handle poss, int level) {
  Handle err = 0;
  return ElmsLevel(lists, poss, level, &err) ? lists : err;
}

Handle EvElmsListLevel(Handle node) {
  Handle lists = EVAL(PtrBag(node)[0]);
  Pin keep(lists);
  if (!IS_LIST(lists)) return Error("List Elements: <list> must be a list");
  Handle poss = EVAL(PtrBag(node)[1]);
  if (!IS_POSS_LIST(poss))
    return Error("List Elements: <positions> must be a dense list of positive integers");
  return ElmsListLevel(lists, poss, LevelOf(node));
}

// ---- assignment ----------------------------------------------------------------------

Handle EvAssList(Handle node) {
  Handle elm = PtrBag(node)[0];
  Handle list = EVAL(PtrBag(elm)[0]);
  Pin keep(list);
  Handle pos = EVAL(PtrBag(elm)[1]);
  if (!IsPosition(pos)) return Error("List Element: <position> must be a positive integer");
  Handle val = EVAL(PtrBag(node)[1]);
  if (val == HdVoid || val == 0) return Error("List Assignment: function must return a value");
  int p = HdToInt(pos);
  if (IsPlist(list)) {
    if (p > LenPlist(list)) GrowPlist(list, p);
    PtrBag(list)[p] = val;
    return val;
  }
  return ASS_LIST(list, p, val);
}

Handle EvAsssList(Handle node) {
  Handle elms = PtrBag(node)[0];
  Handle list = EVAL(PtrBag(elms)[0]);
  Pin keep(list);
  Handle poss = EVAL(PtrBag(elms)[1]);
  Pin keepPoss(poss);
  if (!IS_POSS_LIST(poss))
    return Error("List Assignments: <positions> must be a dense list of positive integers");
  Handle vals = EVAL(PtrBag(node)[1]);
  if (!IS_DENSE_LIST(vals)) return Error("List Assignments: <vals> must be a dense list");
  if (LenList(poss) != LenList(vals))
    return Error("List Assiments: <positions> and <vals> must have the same length");
  return ASSS_LIST(list, poss, vals);
}

// Entry i of the right-hand side of a level assignment.  A right-hand side
// that is not a list is reported by the default element entry at every
// fetch, and the value handed back from the break loop is used.
static inline Handle ValAt(Handle vals, int i) {
  return IS_LIST(vals) ? FetchF(vals, i) : ELMF_LIST(vals, i);
}

// Assigns into the lists that the sublist selection selected; they are shared
// with the list selected from, so its inner lists change.  The assignments
// made before a failing entry stay made.
static bool AssLevel(Handle lists, int pos, Handle vals, int level, Handle *err) {
  int n = LenList(lists);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchF(lists, i);
    if (level == 1) {
      Handle v = ValAt(vals, i);
      if (v == 0 || v == HdVoid) {
        *err = Error("List Assignment: <vals> must be a dense list");
        return false;
      }
      if (IsPlist(e)) {
        AssPlist(e, pos, v);
      } else if (IsListEntry(e)) {
        ASS_LIST(e, pos, v);
      } else {
        *err = CantAssList(e, pos, v);
        return false;
      }
      continue;
    }
    if (!IsListEntry(e)) {
      *err = Error("List Assignment: <list> must be a list");
      return false;
    }
    Handle v = ValAt(vals, i);
    if (!IsListEntry(v)) {
      *err = Error("List Assignment: <vals> must be a dense list");
      return false;
    }
    if (LenList(e) != LenList(v)) {
      *err = Error("List Assignment: <list> and <vals> must have the same length");
      return false;
    }
    if (!AssLevel(e, pos, v, level - 1, err)) return false;
  }
  return true;
}

Handle AssListLevel(Handle lists, int pos, Handle vals, int level) {
  Handle err = 0;
  return AssLevel(lists, pos, vals, level, &err) ? vals : err;
}

Handle EvAssListLevel(Handle node) {
  Handle elm = PtrBag(node)[0];
  Handle lists = EVAL(PtrBag(elm)[0]);
  Pin keep(lists);
  if (!IS_LIST(lists)) return Error("List Assignment: <list> must be a list");
  Handle pos = EVAL(PtrBag(elm)[1]);
  if (!IsPosition(pos)) return Error("List Assignment: <position> must be a positive integer");
  Handle vals = EVAL(PtrBag(node)[1]);
  if (vals == HdVoid || vals == 0) return Error("List Assignment: function must return a value");
  if (IS_LIST(vals) && LenList(vals) < LenList(lists))
    return Error("List Assignment: <list> and <vals> must have the same length");
  return AssListLevel(lists, HdToInt(pos), vals, LevelOf(elm));
}

static bool AsssLevel(Handle lists, Handle poss, Handle vals, int level, Handle *err) {
  int n = LenList(lists);
  for (int i = 1; i <= n; ++i) {
    Handle e = FetchF(lists, i);
    if (level == 1) {
      Handle v = ValAt(vals, i);
      if (v == 0 || !IS_DENSE_LIST(v)) {
        *err = Error("List Assignments: <vals> must be a dense list");
        return false;
      }
      if (LenList(v) != LenList(poss)) {
        *err = Error("List Assigments: <positions> and <vals> must have the same lenght");
        return false;
      }
      if (!IsListEntry(e)) {
        *err = CantAsssList(e, poss, v);
        return false;
      }
      ASSS_LIST(e, poss, v);
      continue;
    }
    if (!IsListEntry(e)) {
      *err = Error("List Assignments: <list> must be a list");
      return false;
    }
    Handle v = ValAt(vals, i);
    if (!IsListEntry(v)) {
      *err = Error("List Assignments: <vals> must be a dense list");
      return false;
    }
    if (LenList(e) != LenList(v)) {
      *err = Error("List Assignments: <list> and <vals> must have the same length");
      return false;
    }
    if (!AsssLevel(e, poss, v, level - 1, err)) return false;
  }
  return true;
}

Handle AsssListLevel(Handle lists, Handle poss, Handle vals, int level) {
  Handle err = 0;
  return AsssLevel(lists, poss, vals, level, &err) ? vals : err;
}

Handle EvAsssListLevel(Handle node) {
  Handle elms = PtrBag(node)[0];
  Handle lists = EVAL(PtrBag(elms)[0]);
  Pin keep(lists);
  if (!IS_LIST(lists)) return Error("List Assignments: <list> must be a list");
  Handle poss = EVAL(PtrBag(elms)[1]);
  Pin keepPoss(poss);
  if (!IS_POSS_LIST(poss))
    return Error("List Assignments: <positions> must be a dense list of positive integers");
  Handle vals = EVAL(PtrBag(node)[1]);
  if (vals == HdVoid || vals == 0) return Error("List Assignments: function must return a value");
  if (!IS_LIST(vals)) return Error("List Assignments: <vals> must be a list");
  if (LenList(vals) != LenList(lists))
    return Error("List Assignments: <lists> and <vals> must have the same length");
  return AsssListLevel(lists, poss, vals, LevelOf(elms));
}

// ---- membership ------------------------------------------------------------------------

Handle EvIn(Handle node) {
  Handle elm = EVAL(PtrBag(node)[0]);
  Pin keep(elm);
  if (elm == HdVoid) return Error("In: function must return a value");
  Handle list = EVAL(PtrBag(node)[1]);
  if (!IsSmallInt(list) && HR(list)->type == TRec) return InRec(elm, list);
  return BoolHd(POS_LIST(list, elm, 0) != 0);
}

// ---- printing ----------------------------------------------------------------------------

void PrElmList(Handle node) {
  Pr("%2>");
  Print(PtrBag(node)[0]);
  Pr("%<[");
  Print(PtrBag(node)[1]);
  Pr("%<]");
}

void PrElmsList(Handle node) {
  Pr("%2>");
  Print(PtrBag(node)[0]);
  Pr("%<{");
  Print(PtrBag(node)[1]);
  Pr("%<}");
}

void PrAssList(Handle node) {
  Pr("%2>");
  Print(PtrBag(node)[0]);
  Pr("%< %>:= ");
  Print(PtrBag(node)[1]);
  Pr("%2<");
}
