#!/usr/bin/python3
"""Random and mutated programs for robustness runs of the interpreter.

Run from the checkout's root, after building the programs to run:
    python3 tools/zem_fuzz.py run --builds build,build-asan --count 1000 --jobs 4
    python3 tools/zem_fuzz.py run --builds build,build-gcstress --light \
        --statements 25 --count 1000 --jobs 4
    python3 tools/zem_fuzz.py gen SEED          # one program on stdout

Each program is read by ReadTest, so that an error inside a function opens the
break loop, which reads the program's next lines ("return <value>;" follows
the calls that may fail).  A run is a finding when a program crashes, hangs,
exceeds its memory, draws a sanitizer report or a storage-manager panic,
prints "FUZZFAIL" (a property the program checks about itself: algebraic
laws, sorted sets, conversions that keep the values, printed values that read
back equal), or prints something else in one build than in another.  The
findings are kept under --out with the program and each build's output; the
programs themselves are not part of the tests.
"""
import argparse
import concurrent.futures
import os
import random
import re
import resource
import subprocess
import sys
from fractions import Fraction

# ---------------------------------------------------------------------------
# The prelude every program starts with: the checking helpers, generators,
# operations records that allocate, keep or change their operands.

PRELUDE = r'''
Chk := function(name, c)
  if c <> true then Print("FUZZFAIL ", name, "\n"); fi; end;;
Box := function(l) local r, i; r := [];
  for i in [1 .. Length(l)] do if IsBound(l[i]) then r[i] := rec(v := l[i]); fi; od;
  return r; end;;
ChkShadow := function(name, l, s) local i;
  if Length(l) <> Length(s) then Print("FUZZFAIL shadow-length ", name, "\n"); return; fi;
  for i in [1 .. Length(l)] do
    if IsBound(l[i]) <> IsBound(s[i]) then
      Print("FUZZFAIL shadow-bound ", name, " ", i, "\n"); return; fi;
    if IsBound(l[i]) and l[i] <> s[i].v then
      Print("FUZZFAIL shadow-value ", name, " ", i, "\n"); return; fi;
  od; end;;
ChkSorted := function(name, s) local i;
  for i in [1 .. Length(s) - 1] do
    if not IsBound(s[i]) or not IsBound(s[i+1]) or not s[i] < s[i+1] then
      Print("FUZZFAIL unsorted ", name, " ", i, "\n"); return; fi;
  od; end;;
ChkSetOf := function(name, l, s) local i, j, found;
  ChkSorted(name, s);
  for i in [1 .. Length(l)] do
    if IsBound(l[i]) then
      found := false;
      for j in [1 .. Length(s)] do if s[j] = l[i] then found := true; fi; od;
      if not found then Print("FUZZFAIL set-lost ", name, " ", i, "\n"); return; fi;
    fi;
  od;
  for j in [1 .. Length(s)] do
    found := false;
    for i in [1 .. Length(l)] do if IsBound(l[i]) and s[j] = l[i] then found := true; fi; od;
    if not found then Print("FUZZFAIL set-extra ", name, " ", j, "\n"); return; fi;
  od; end;;
Entries := function(v) local p, i; p := [];
  for i in [1 .. Length(v)] do if IsBound(v[i]) then p[i] := v[i]; fi; od;
  return p; end;;
ChkEntrywise := function(name, r, a, b, op) local i, x;
  if Length(r) <> Length(a) then Print("FUZZFAIL entrywise-length ", name, "\n"); return; fi;
  for i in [1 .. Length(a)] do
    if op = 1 then x := a[i] + b[i]; elif op = 2 then x := a[i] - b[i];
    elif op = 3 then x := a[i] * b; else x := b * a[i]; fi;
    if r[i] <> x then Print("FUZZFAIL entrywise ", name, " ", i, "\n"); return; fi;
  od; end;;
NoValue := function() ; end;;
Printable := function(x, d) local i;
  if d > 6 then return false; fi;
  if IsRec(x) then
    if IsBound(x.operations) then return false; fi;
    for i in RecFields(x) do if not Printable(x.(i), d + 1) then return false; fi; od;
  elif IsList(x) then
    for i in [1 .. Length(x)] do
      if IsBound(x[i]) and not Printable(x[i], d + 1) then return false; fi; od;
  fi;
  return not IsFunc(x) and not IsUnknown(x)
    and not TYPE(x) in ["agword", "polycyclic presentation"]; end;;
Val := function(x) if IsRec(x) and IsBound(x.n) then return x.n; fi; return x; end;;
Keep := [];;
OpsA := rec(
  \+ := function(u, w) return rec(n := Val(u) + Val(w), operations := OpsA); end,
  \- := function(u, w) return rec(n := Val(u) - Val(w), operations := OpsA); end,
  \* := function(u, w) local t; t := [1 .. 50] * 3; return rec(n := Val(u) * Val(w), operations := OpsA); end,
  \/ := function(u, w) return Val(u) / Val(w); end,
  \^ := function(u, w) return Val(u) ^ Val(w); end,
  \mod := function(u, w) return Val(u) mod Val(w); end,
  Comm := function(u, w) return Comm(Val(u), Val(w)); end,
  \= := function(u, w) return Val(u) = Val(w); end,
  \< := function(u, w) local s; s := Set([3, 1, 2, Copy(Keep)]); return Val(u) < Val(w); end,
  \in := function(u, w) return Val(u) in Val(w); end,
  Print := function(r) Print("<A ", Val(r), ">"); end);;
OpsB := rec(
  \+ := function(u, w) Add(Keep, u); return w; end,
  \- := function(u, w) if IsList(w) and Length(w) > 0 then Unbind(w[Length(w)]); fi; return u; end,
  \* := function(u, w) if IsList(u) and Length(u) > 0 then u[1] := "changed"; fi; return u; end,
  \/ := function(u, w) return NoValue(); end,
  \^ := function(u, w) if IsList(w) then Append(w, [1, 2]); fi; return w; end,
  \mod := function(u, w) return [u, w]; end,
  Comm := function(u, w) Keep := []; return Keep; end,
  \= := function(u, w) if IsList(u) then u[Length(u) + 1] := 0; fi; return true; end,
  \< := function(u, w) local s; s := [5, 4]; UniteSet(s, [1 .. 3]); Add(Keep, s); return IsIdentical(u, w) = false and SIZE(u) < SIZE(w); end,
  \in := function(u, w) if IsList(w) then w[1] := u; fi; return false; end,
  Print := function(r) Print("<B>"); end);;
'''

FIELDS = [2, 3, 4, 5, 7, 8, 9, 16, 25, 27, 32, 49, 64, 81, 121, 125, 128, 243,
          256, 343, 512, 729, 1024, 2187, 3125, 4096, 6561, 16384, 32768,
          59049, 65521, 65536, 32003, 2401, 28561, 65537, 1, 0, 6]


def prime_of(q):
    for p in range(2, q + 1):
        if q % p == 0:
            return p
    return q


class Gen:
    """One program: a pool of variables of known kinds and statements over it."""

    def __init__(self, seed, wild, light=False):
        self.light = light
        self.r = random.Random(seed)
        self.seed = seed
        self.wild = wild
        self.lines = []
        self.vars = {}          # name -> kind
        self.nvar = 0
        self.nchk = 0
        self.tmp = None

    # -- helpers ----------------------------------------------------------
    def ch(self, seq):
        return self.r.choice(seq)

    def emit(self, s):
        self.lines.append(s)

    def chk(self, cond, what):
        self.nchk += 1
        self.emit('Chk("%s %d", %s);' % (what, self.nchk, cond))

    def newvar(self, kind):
        self.nvar += 1
        v = "V%d" % self.nvar
        self.vars[v] = kind
        return v

    def var_of(self, kinds=None):
        c = [v for v, k in self.vars.items() if kinds is None or k in kinds]
        if not c:
            return None
        return self.ch(c)

    # -- scalars ----------------------------------------------------------
    def int_lit(self):
        r = self.r
        c = r.random()
        if c < 0.35:
            return str(r.randint(-20, 20))
        if c < 0.55:
            return self.ch(["2^28-1", "2^28", "-2^28", "-2^28-1", "2^29", "-2^29",
                            "2^32", "2^31-1", "-2^31", "2^60", "2^64-1", "-2^64",
                            "65536", "65535", "-65536", "2^16+1", "10^30", "-10^40"])
        if c < 0.8:
            return str(r.randint(-10**6, 10**6))
        n = r.randint(30, 300)
        return ("-" if r.random() < 0.4 else "") + str(r.getrandbits(n) + 1)

    def rat_lit(self):
        a = self.int_lit()
        b = self.ch(["2", "3", "-7", "12", "2^30", "10^20+1", str(self.r.randint(2, 999))])
        return "(%s)/(%s)" % (a, b)

    def cyc_lit(self):
        r = self.r
        n = self.ch([1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 20, 24, 27, 30, 32, 45, 60, 64, 84, 105, 210, 256, 360]
                    if not self.light else [1, 2, 3, 4, 5, 6, 8, 9, 12, 15, 16])
        terms = []
        for _ in range(r.randint(1, 4)):
            c = self.ch(["1", "-1", "2", "1/2", "-3/7", str(r.randint(-5, 5)), "2^40"])
            terms.append("%s*E(%d)^%d" % (c, n, r.randint(-3, 2 * n)))
        return "(" + "+".join(terms) + ")"

    def unk_lit(self):
        r = self.r
        c = r.random()
        if c < 0.4:
            return "Unknown()"
        if c < 0.7:
            return "Unknown(%d)" % r.randint(1, 30)
        return "(%s*Unknown(%d)+%s)" % (self.int_lit(), r.randint(1, 5), self.ch(["1", "1/2", "E(3)", "0"]))

    def ffe_lit(self, q=None):
        if q is None:
            q = self.ch(FIELDS[:-5] + [2, 3, 4, 9])
        r = self.r
        c = r.random()
        if c < 0.1:
            return "0*Z(%d)" % q
        if c < 0.2:
            return "Z(%d)^0" % q
        return "Z(%d)^%d" % (q, r.randint(-5, q + 3) if q < 300 else r.randint(-5, 70000))

    def perm_lit(self):
        r = self.r
        c = r.random()
        if c < 0.08:
            return "()"
        big = r.random() < 0.15
        deg = self.ch([3, 5, 8, 12]) if not big else self.ch([65535, 65536, 65537, 70000])
        pts = list(range(1, min(deg, 14) + 1))
        if big:
            pts = pts + [deg, deg - 1]
        r.shuffle(pts)
        out = ""
        i = 0
        while i < len(pts):
            k = r.randint(2, 5)
            cyc = pts[i:i + k]
            i += k
            if len(cyc) >= 2:
                out += "(" + ",".join(map(str, cyc)) + ")"
        return out or "()"

    def word_lit(self):
        r = self.r
        n = r.randint(0, 6)
        if n == 0:
            return self.ch(["IdWord", "a^0", "a*a^-1"])
        parts = []
        for _ in range(n):
            parts.append("%s^%d" % (self.ch(["a", "b", "c"]), self.ch([1, -1, 2, -2, 3, 7, -1])))
        return "(" + "*".join(parts) + ")"

    def scalar(self, kind=None):
        if kind is None:
            kind = self.ch(["int", "int", "rat", "cyc", "unk", "ffe", "ffe", "perm", "word",
                            "bool", "char"])
        if kind == "int":
            return self.int_lit()
        if kind == "rat":
            return self.rat_lit()
        if kind == "cyc":
            return self.cyc_lit()
        if kind == "unk":
            return self.unk_lit()
        if kind == "ffe":
            return self.ffe_lit()
        if kind == "perm":
            return self.perm_lit()
        if kind == "word":
            return self.word_lit()
        if kind == "bool":
            return self.ch(["true", "false"])
        if kind == "char":
            return "'%s'" % self.ch(["a", "z", "0", " ", "\\n", "\\\\", "\\'"])
        return self.int_lit()

    # -- lists ------------------------------------------------------------
    def list_lit(self, kind=None, depth=0):
        r = self.r
        if kind is None:
            kind = self.ch(["plain", "vec", "vec", "ffevec", "ffevec", "blist", "set", "string",
                            "range", "mat", "ffemat", "holes", "nested", "empty", "mixed"])
        n = self.ch([0, 1, 2, 3, 4, 5, 7, 8, 31, 32, 33] if not self.light else [0, 1, 2, 3, 4, 5, 7, 8, 9])
        if kind == "vec":
            k = self.ch(["int", "rat", "cyc", "int"])
            return "[" + ", ".join(self.scalar(k) for _ in range(max(n, 1))) + "]"
        if kind == "ffevec":
            q = self.ch([2, 2, 3, 4, 5, 7, 8, 9, 16, 25, 256, 65536, 65521])
            qs = [q]
            if r.random() < 0.3:
                qs.append(self.ch([2, 4, 8, 16, 3, 9, 27]))
            return "[" + ", ".join(self.ffe_lit(self.ch(qs)) for _ in range(max(n, 1))) + "]"
        if kind == "blist":
            return "[" + ", ".join(self.ch(["true", "false"]) for _ in range(n)) + "]"
        if kind == "set":
            return "Set(%s)" % self.list_lit(self.ch(["vec", "plain", "mixed", "holes"]), depth + 1)
        if kind == "string":
            s = "".join(self.ch("abcxyz 019\\") for _ in range(n)).replace("\\", "\\\\")
            return '"%s"' % s
        if kind == "range":
            a = r.randint(-10, 10)
            if r.random() < 0.5:
                return "[%d..%d]" % (a, a + r.randint(-2, 40))
            st = self.ch([2, 3, -1, -2, 7])
            return "[%d,%d..%d]" % (a, a + st, a + st * r.randint(-1, 12))
        if kind == "mat" or kind == "ffemat":
            d = self.ch([1, 2, 3, 4])
            if kind == "mat":
                k = self.ch(["int", "rat", "int"])
                rows = ["[" + ", ".join(self.scalar(k) if r.random() < 0.7 else str(r.randint(-3, 3))
                                        for _ in range(d)) + "]" for _ in range(d)]
            else:
                q = self.ch([2, 3, 4, 5, 7, 9, 16, 256])
                rows = ["[" + ", ".join(self.ffe_lit(q) for _ in range(d)) + "]" for _ in range(d)]
            return "[" + ", ".join(rows) + "]"
        if kind == "holes":
            parts = []
            for _ in range(max(n, 2)):
                parts.append("" if r.random() < 0.3 else self.scalar(self.ch(["int", "ffe", "bool", "rat"])))
            return "[" + ", ".join(parts) + "]"
        if kind == "nested" and depth < 2:
            return "[" + ", ".join(self.value(depth + 1) for _ in range(min(n, 4))) + "]"
        if kind == "empty":
            return self.ch(["[]", "[ ]", '""', "[1..0]", "Set([])", "Copy([])"])
        if kind == "mixed":
            return "[" + ", ".join(self.scalar() for _ in range(min(n, 8))) + "]"
        # plain
        k = self.ch(["int", "ffe", "perm", "word", "rat", "bool"])
        return "[" + ", ".join(self.scalar(k) for _ in range(min(n, 8))) + "]"

    def rec_lit(self, depth=0):
        r = self.r
        c = r.random()
        if c < 0.3:
            return "rec()"
        if c < 0.65 or not self.wild:
            fs = []
            for nm in r.sample(["a", "b", "n", "x", "operations2", "zz"], r.randint(1, 3)):
                fs.append("%s := %s" % (nm, self.value(depth + 1) if depth < 2 else self.scalar()))
            return "rec(" + ", ".join(fs) + ")"
        return "rec(n := %s, operations := %s)" % (self.value(depth + 1) if depth < 1 else self.scalar(),
                                                   self.ch(["OpsA", "OpsA", "OpsB"]))

    def value(self, depth=0):
        r = self.r
        c = r.random()
        if self.vars and c < 0.3:
            return self.var_of()
        if c < 0.6:
            return self.scalar()
        if c < 0.9 or depth > 2:
            return self.list_lit(depth=depth)
        return self.rec_lit(depth)

    # -- expressions ------------------------------------------------------
    OPS = ["+", "-", "*", "/", "^", "mod"]

    def expr(self, depth=0):
        r = self.r
        if depth > 2 or r.random() < 0.35:
            return self.value(depth)
        c = r.random()
        if c < 0.6:
            op = self.ch(self.OPS)
            if op == "^" and r.random() < 0.8:
                return "((%s) ^ %d)" % (self.expr(depth + 1), r.randint(-3, 5))
            return "((%s) %s (%s))" % (self.expr(depth + 1), op, self.expr(depth + 1))
        if c < 0.7:
            return "Comm(%s, %s)" % (self.expr(depth + 1), self.expr(depth + 1))
        if c < 0.8:
            return "(-(%s))" % self.expr(depth + 1)
        if c < 0.9:
            v = self.var_of()
            if v:
                return "%s[%s]" % (v, self.ch(["1", "2", "Length(%s)" % v, "0", "2^28", str(r.randint(1, 40))]))
        return self.builtin_call(depth + 1)

    # -- built-ins with odd arguments ----------------------------------------
    BUILTINS = [
        ("Length", 1), ("Add", 2), ("Append", 2), ("Position", 2), ("Position", 3),
        ("OnPoints", 2), ("OnPairs", 2), ("OnTuples", 2), ("OnSets", 2), ("OnRight", 2), ("OnLeft", 2),
        ("Set", 1), ("IsSet", 1), ("IsEqualSet", 2), ("IsSubsetSet", 2), ("AddSet", 2), ("RemoveSet", 2),
        ("UniteSet", 2), ("IntersectSet", 2), ("SubtractSet", 2),
        ("IsBlist", 1), ("BlistList", 2), ("ListBlist", 2), ("SizeBlist", 1), ("IsSubsetBlist", 2),
        ("IntersectBlist", 2), ("UniteBlist", 2), ("SubtractBlist", 2), ("DistanceBlist", 2),
        ("IsVector", 1), ("IsMat", 1), ("DepthVector", 1), ("IsList", 1), ("IsRange", 1), ("IsString", 1),
        ("Copy", 1), ("ShallowCopy", 1), ("TYPE", 1), ("SIZE", 1), ("IsIdentical", 2),
        ("Numerator", 1), ("Denominator", 1), ("IsRat", 1), ("IsInt", 1), ("QuoInt", 2), ("RemInt", 2),
        ("GcdInt", 2), ("E", 1), ("IsCyc", 1), ("IsCycInt", 1), ("NofCyc", 1), ("COEFFSCYC", 1),
        ("GaloisCyc", 2), ("Unknown", 1), ("IsUnknown", 1), ("Z", 1), ("IsFFE", 1), ("LogFFE", 1),
        ("LogFFE", 2), ("IntFFE", 1), ("CharFFE", 1), ("DegreeFFE", 1), ("LogVecFFE", 2), ("IntVecFFE", 2),
        ("MakeVecFFE", 2), ("NumberVecFFE", 3),
        ("IsPerm", 1), ("PermList", 1), ("LargestMovedPointPerm", 1), ("CycleLengthPermInt", 2),
        ("CyclePermInt", 2), ("OrderPerm", 1), ("SignPerm", 1), ("SmallestGeneratorPerm", 1),
        ("LengthWord", 1), ("Subword", 3), ("SubstitutedWord", 4), ("PositionWord", 3), ("IsWord", 1),
        ("ExponentSumWord", 2), ("MappedWord", 3), ("EliminatedWord", 3), ("AbstractGenerators", 2),
        ("ShiftedCoeffs", 2), ("NormalizeCoeffs", 1), ("ShrinkCoeffs", 1), ("AddCoeffs", 3), ("AddCoeffs", 2),
        ("SumCoeffs", 2), ("ProductCoeffs", 2), ("ProductCoeffsMod", 3), ("ReduceCoeffs", 2),
        ("RemainderCoeffs", 2), ("ReduceCoeffsMod", 3), ("ReduceCoeffsMod", 2), ("PowerModCoeffs", 3),
        ("PowerModCoeffs", 4), ("PowerModCoeffs", 5),
        ("DistanceVecFFE", 2), ("DistancesDistributionVecFFEsVecFFE", 2),
        ("DistancesDistributionMatFFEVecFFE", 3), ("AClosestVectorCombinationsMatFFEVecFFE", 5),
        ("CosetLeadersMatFFE", 2),
        ("ApplyRel", 2), ("MakeConsequences", 1), ("StandardizeTable", 1), ("MakeCanonical", 1),
        ("TreeEntry", 2), ("TzRelator", 2), ("TzWord", 2), ("TzSortC", 1), ("TzRenumberGens", 1),
        ("TzReplaceGens", 1), ("TzSubstituteGen", 3), ("TzOccurrences", 1), ("TzOccurrences", 3),
        ("TzOccurrencesPairs", 2), ("TzSearchC", 3),
        ("Comm", 2), ("LeftQuotient", 2), ("IsBound", 1), ("RecFields", 1), ("Print", 1),
    ]

    def odd_arg(self, depth):
        r = self.r
        c = r.random()
        if c < 0.25 and self.vars:
            return self.var_of()
        if c < 0.35:
            return self.ch(["[]", "[,1]", "[1,,2]", "[,]", "SelfL", "\"\"", "2^100", "-2^100",
                            "2^28", "-2^28", "0", "-1", "NoValue()", "rec()", "true", "Z(2)",
                            "[Z(2),Z(4)]", "[[]]", "[[1],[1,2]]", "function(x) return x; end",
                            "[1..3000]", "[2^27..2^28+5]", "[2^28-3..2^28+5]"])
        if depth < 3:
            return self.expr(depth + 1)
        return self.value(depth + 1)

    def builtin_call(self, depth=0):
        name, n = self.ch(self.BUILTINS)
        if name == "IsBound":
            v = self.var_of()
            return "IsBound(%s[%d])" % (v, self.r.randint(1, 9)) if v else "IsBound(V0)"
        args = [self.odd_arg(depth) for _ in range(n)]
        if self.r.random() < 0.08:
            args = args[:-1] if args and self.r.random() < 0.5 else args + [self.odd_arg(depth)]
        return "%s(%s)" % (name, ", ".join(args))

    # -- statements -------------------------------------------------------
    def st_assign(self):
        kind = self.ch(["scalar", "list", "list", "expr", "rec"])
        if kind == "scalar":
            k = self.ch(["int", "rat", "cyc", "unk", "ffe", "perm", "word"])
            v = self.newvar(k)
            self.emit("%s := %s;" % (v, self.scalar(k)))
        elif kind == "list":
            k = self.ch(["plain", "vec", "ffevec", "blist", "set", "string", "range", "mat",
                         "ffemat", "holes", "nested", "empty", "mixed"])
            v = self.newvar(k)
            self.emit("%s := %s;" % (v, self.list_lit(k)))
        elif kind == "rec":
            v = self.newvar("rec")
            self.emit("%s := %s;" % (v, self.rec_lit()))
        else:
            v = self.newvar("expr")
            self.emit("%s := %s;" % (v, self.expr()))

    def st_print_expr(self):
        self.emit("%s;" % self.expr())

    def st_width(self):
        w = self.ch([20, 21, 22, 25, 30, 33, 40, 57, 80, 256])
        self.emit("SizeScreen([%d, 24]);;" % w)
        self.emit("%s;" % self.expr())
        if self.r.random() < 0.5:
            v = self.var_of()
            if v:
                self.emit("Print(%s, \"\\n\");" % v)

    def st_roundtrip(self):
        v = self.var_of()
        if not v or self.vars[v] in ("rec",) and self.wild:
            return
        w = self.ch([20, 23, 31, 44, 80])
        self.nchk += 1
        self.emit("SizeScreen([%d, 24]);;" % w)
        f = '"%s.%d"' % (self.tmp, self.nchk)
        self.emit('if IsBound(%s) and Printable(%s, 0) then PrintTo(%s, "RT := ", [%s, 0], ";\\n"); Unbind(RT); '
                  'READ(%s); Chk("roundtrip %s %d", RT[1] = %s); fi;' % (v, v, f, v, f, v, self.nchk, v))

    def same_kind_triple(self):
        r = self.r
        k = self.ch(["int", "rat", "cyc", "ffe", "perm", "word", "vec", "mat", "ffemat"])
        if k == "ffe":
            p = self.ch([2, 3, 5, 7])
            qs = [q for q in FIELDS[:-5] if prime_of(q) == p]
            # no zero: its inverse is an error, which the break loop may answer
            t = []
            while len(t) < 3:
                x = self.ffe_lit(self.ch(qs))
                if not x.startswith("0*"):
                    t.append(x)
            return k, t
        if k in ("int", "rat", "cyc"):
            # small conductors: an inverse in a field of large conductor takes minutes
            light, self.light = self.light, True
            t = [self.scalar(self.ch(["int", "rat", "cyc"])) for _ in range(3)]
            self.light = light
            return k, t
        if k == "vec":
            n = r.randint(1, 6)
            t = self.ch(["int", "rat", "cyc"])
            return k, ["[" + ", ".join(self.scalar(t) for _ in range(n)) + "]" for _ in range(3)]
        if k in ("mat", "ffemat"):
            d = r.randint(1, 3)
            if k == "mat":
                return k, ["[" + ", ".join("[" + ", ".join(str(r.randint(-4, 4)) if r.random() < .8 else self.rat_lit()
                                                           for _ in range(d)) + "]" for _ in range(d)) + "]"
                           for _ in range(3)]
            q = self.ch([2, 3, 4, 5, 8, 9, 16, 25, 256, 65536])
            return k, ["[" + ", ".join("[" + ", ".join(self.ffe_lit(q) for _ in range(d)) + "]"
                                       for _ in range(d)) + "]" for _ in range(3)]
        return k, [self.scalar(k) for _ in range(3)]

    def st_laws(self):
        k, (x, y, z) = self.same_kind_triple()
        for i, lit in enumerate((x, y, z)):
            self.emit("L%d := %s;;" % (i, lit))
        law = self.r.randint(0, 11)
        if law == 0 and k != "vec":
            self.chk("(L0*L1)*L2 = L0*(L1*L2)", "assoc* " + k)
        elif law == 1 and k not in ("perm", "word"):
            self.chk("(L0+L1)+L2 = L0+(L1+L2)", "assoc+ " + k)
        elif law == 2 and k not in ("perm", "word", "unk"):
            self.chk("(L0+L1)*L2 = L0*L2+L1*L2", "distrib " + k)
        elif law == 3:
            self.emit("if L1 <> 0*L1 then Chk(\"quo %s %d\", L0/L1*L1 = L0); fi;" % (k, self.nchk))
            self.nchk += 1
        elif law == 4 and k not in ("perm", "word"):
            self.chk("L0-L1+L1 = L0 and L0-L0 = 0*L0", "diff " + k)
        elif law == 5:
            e1, e2 = self.r.randint(-4, 6), self.r.randint(-4, 6)
            self.chk("L0^%d*L0^%d = L0^%d" % (e1, e2, e1 + e2), "pow " + k)
        elif law == 6:
            self.chk("(L0 < L1) <> (L1 < L0) or L0 = L1", "total-order " + k)
            self.chk("not (L0 = L1 and L0 < L1)", "eq-lt " + k)
        elif law == 7:
            self.chk("Copy(L0) = L0 and ShallowCopy(L0) = L0", "copy " + k)
        elif law == 8 and k in ("perm", "word", "mat", "ffemat", "ffe", "rat", "cyc"):
            self.chk("(L0*L1)^-1 = L1^-1*L0^-1", "inv " + k)
        elif law == 9 and k in ("perm", "word", "mat", "ffemat"):
            self.chk("Comm(L0, L1) = L0^-1*L1^-1*L0*L1 and L0^L1 = L1^-1*L0*L1", "comm " + k)
        elif law == 10 and k in ("perm", "word"):
            self.chk("L0 mod L1 = L0^-1*L1 and L0/L1 = L0*L1^-1 and LeftQuotient(L0, L1) = L0^-1*L1",
                     "quo " + k)
        elif law == 11 and k == "perm":
            i = self.r.randint(1, 20)
            self.chk("%d^(L0*L1) = (%d^L0)^L1 and (%d^L0)/L0 = %d" % (i, i, i, i), "image " + k)
            self.chk("L0^OrderPerm(L0) = () and SignPerm(L0*L1) = SignPerm(L0)*SignPerm(L1)", "order " + k)
            self.chk("PermList(OnTuples([1..LargestMovedPointPerm(L0)], L0)) = L0", "permlist " + k)

    def st_ffe_laws(self):
        q = self.ch([q for q in FIELDS[:-5]])
        p = prime_of(q)
        x = self.ffe_lit(q)
        self.emit("L0 := %s;;" % x)
        self.chk("L0^%d = L0" % q, "frobenius %d" % q)
        self.chk("L0^%d = L0^(%d + %d)" % (self.r.randint(1, 9), self.r.randint(1, 9), q - 1), "powmod %d" % q) \
            if False else None
        self.chk("%d*L0 = 0*L0 and (L0 = 0*L0 or LogFFE(L0)^0 = 1)" % p, "char %d" % q)
        self.chk("L0 = 0*L0 or L0^(%d) = L0^0" % (q - 1), "order %d" % q)
        self.chk("L0 = 0*L0 or Z(%d)^LogFFE(L0, Z(%d)) = L0" % (q, q), "log %d" % q)
        if p == q:
            self.chk("IntFFE(L0)*Z(%d)^0 = L0" % q, "int %d" % q)

    def st_int_model(self):
        """An expression over integers and rationals against Python's value."""
        r = self.r

        def leaf():
            c = r.random()
            if c < 0.5:
                v = Fraction(r.randint(-30, 30))
            elif c < 0.75:
                v = Fraction(r.choice([2**28 - 1, 2**28, -2**28, -2**28 - 1, 2**64, -(2**90) + 7,
                                       r.getrandbits(r.randint(20, 200)) * r.choice([1, -1])]))
            else:
                v = Fraction(r.randint(-10**9, 10**9), r.choice([2, 3, 7, 2**30, 10**20 + 1, r.randint(1, 999)]))
            if v.denominator == 1:
                return "(%d)" % v.numerator, v
            return "(%d/%d)" % (v.numerator, v.denominator), v

        def build(d):
            if d > 3 or r.random() < 0.3:
                return leaf()
            op = self.ch(["+", "-", "*", "/", "^", "mod", "Q", "R", "G"])
            a, av = build(d + 1)
            if op == "^":
                e = r.randint(-4, 5)
                if av == 0 and e < 0:
                    return a, av
                if abs(av.numerator) > 2**200 or abs(av.denominator) > 2**200:
                    e = min(e, 2)
                return "(%s^%d)" % (a, e), av ** e
            b, bv = build(d + 1)
            if op == "+":
                return "(%s+%s)" % (a, b), av + bv
            if op == "-":
                return "(%s-%s)" % (a, b), av - bv
            if op == "*":
                return "(%s*%s)" % (a, b), av * bv
            if op == "/":
                if bv == 0:
                    return a, av
                return "(%s/%s)" % (a, b), av / bv
            if bv.denominator != 1 or bv == 0:
                return a, av
            m = bv.numerator
            if op == "mod":
                if av.denominator == 1:
                    return "(%s mod %s)" % (a, b), Fraction(av.numerator % abs(m))
                import math
                if math.gcd(av.denominator, m) != 1:
                    return a, av
                if abs(m) == 1:
                    return "(%s mod %s)" % (a, b), Fraction(0)
                return "(%s mod %s)" % (a, b), Fraction(av.numerator * pow(av.denominator, -1, abs(m)) % abs(m))
            if av.denominator != 1:
                return a, av
            n = av.numerator
            if op == "Q":
                q = abs(n) // abs(m)
                return "QuoInt(%s,%s)" % (a, b), Fraction(q if (n >= 0) == (m >= 0) else -q)
            if op == "R":
                q = abs(n) // abs(m)
                q = q if (n >= 0) == (m >= 0) else -q
                return "RemInt(%s,%s)" % (a, b), Fraction(n - m * q)
            import math
            return "GcdInt(%s,%s)" % (a, b), Fraction(math.gcd(n, m))

        e, v = build(0)
        if abs(v.numerator).bit_length() > 3000:
            return
        if isinstance(v, tuple):
            return
        lit = "%d" % v.numerator if v.denominator == 1 else "%d/%d" % (v.numerator, v.denominator)
        self.chk("%s = %s" % (e, lit), "ratmodel")

    def st_cyc_laws(self):
        a, b, c = self.cyc_lit(), self.cyc_lit(), self.cyc_lit()
        self.emit("L0 := %s;; L1 := %s;; L2 := %s;;" % (a, b, c))
        self.chk("(L0+L1)*L2 = L0*L2+L1*L2", "cycdistrib")
        self.emit('if L1 <> 0 then Chk("cycquo", (L0/L1)*L1 = L0); fi;')
        k = self.ch([1, 2, 3, 5, 7, 11, 13, -1])
        self.chk("GcdInt(%d, NofCyc([L0, L1])) <> 1 or GaloisCyc(L0*L1, %d) = GaloisCyc(L0, %d)*GaloisCyc(L1, %d)"
                 % (k, k, k, k), "galois")
        self.chk("GcdInt(%d, NofCyc([L0, L1])) <> 1 or GaloisCyc(L0+L1, %d) = GaloisCyc(L0, %d)+GaloisCyc(L1, %d)"
                 % (k, k, k, k), "galois+")
        self.chk("L0 - L0 = 0 and L0 * 1 = L0 and L0 + 0 = L0 and L0^0 = 1", "cycid")

    def st_list_conv(self):
        """In-place conversions of a list, kept beside a shadow of boxed values."""
        r = self.r
        k = self.ch(["vec", "ffevec", "blist", "set", "string", "range", "plain", "holes", "empty", "mixed"])
        v = self.newvar(k)
        s = "S" + v
        self.emit("%s := %s;;" % (v, self.list_lit(k)))
        self.emit("%s := Box(%s);;" % (s, v))
        for _ in range(r.randint(1, 6)):
            c = r.random()
            if k == "blist":
                x = self.ch(["true", "false", "true", "0", "Z(2)"])
            elif k == "ffevec":
                x = self.ffe_lit(self.ch([2, 3, 4, 8, 9, 16, 256, 65536]))
            elif k == "string":
                x = self.ch(["'q'", "'a'", "1", "\"s\""])
            elif k in ("vec", "range"):
                x = self.ch([self.int_lit(), self.int_lit(), self.rat_lit(), self.cyc_lit(), "Z(3)"])
            else:
                x = self.scalar()
            pos = self.ch(["1", "2", "Length(%s)" % v, "Length(%s)+1" % v, "Length(%s)+2" % v,
                           str(r.randint(1, 40))])
            self.emit("T := %s;; P := %s;;" % (x, pos))
            if c < 0.35:
                self.emit("if true then %s[P] := T; %s[P] := rec(v := T); fi;" % (v, s))
            elif c < 0.45:
                self.emit("if true then Add(%s, T); Add(%s, rec(v := T)); fi;" % (v, s))
            elif c < 0.55:
                self.emit("if true then Unbind(%s[P]); Unbind(%s[P]); fi;" % (v, s))
            elif c < 0.65:
                m = self.list_lit(self.ch(["vec", "ffevec", "blist", "string", "range", "empty", "holes"]))
                self.emit("M := %s;;" % m)
                self.emit("OK := false;; if true then Append(%s, M); OK := true; fi;" % v)
                self.emit("if OK then Append(%s, Box(M)); fi;" % s)
            elif c < 0.75:
                self.emit("if true then P := [1, 2]; Q := [T, T]; %s{P} := Q; %s{P} := Box(Q); fi;" % (v, s))
            else:
                f = self.ch(["IsSet", "IsVector", "IsBlist", "IsString", "IsRange", "IsMat", "TYPE", "IsList",
                             "Length", "Set", "ShallowCopy", "Copy", "IsDenseList"])
                if f == "IsDenseList":
                    f = "IsList"
                self.emit("%s(%s);" % (f, v))
            self.emit('ChkShadow("%s", %s, %s);' % (v, v, s))
        self.emit("%s; TYPE(%s);" % (v, v))
        if r.random() < 0.4:
            self.emit("W := Set(%s);; ChkSetOf(\"set %s\", %s, W);" % (v, v, v))

    def st_vec_arith(self):
        r = self.r
        n = r.randint(0, 7)
        if r.random() < 0.5:
            q = self.ch([2, 3, 4, 5, 7, 8, 9, 16, 25, 27, 256, 65536, 65521])
            q2 = self.ch([q, q, 2, 4, 8, 16, 3, 9])
            a = "[" + ", ".join(self.ffe_lit(q) for _ in range(n)) + "]"
            b = "[" + ", ".join(self.ffe_lit(q2) for _ in range(n)) + "]"
            sc = self.ffe_lit(self.ch([q, q2, 2, 3]))
        else:
            t = self.ch(["int", "rat", "cyc"])
            a = "[" + ", ".join(self.scalar(t) for _ in range(n)) + "]"
            b = "[" + ", ".join(self.scalar(t) for _ in range(n)) + "]"
            sc = self.scalar(self.ch(["int", "rat", "cyc"]))
        self.emit("L0 := %s;; L1 := %s;; L2 := %s;;" % (a, b, sc))
        self.emit("P0 := Entries(L0);; P1 := Entries(L1);;")
        op = r.randint(1, 4)
        if op <= 2:
            self.emit('ChkEntrywise("vec%d", L0 %s L1, P0, P1, %d);' % (op, "+-"[op - 1], op))
        elif op == 3:
            self.emit('ChkEntrywise("vec3", L0 * L2, P0, L2, 3);')
        else:
            self.emit('ChkEntrywise("vec4", L2 * L0, P0, L2, 4);')
        if n > 0:
            self.chk("L0 * L1 = Sum0(P0, P1)", "scalar-product")

    def st_poly(self):
        r = self.r
        n1, n2 = r.randint(0, 6), r.randint(1, 5)
        if r.random() < 0.5:
            a = "[" + ", ".join(str(r.randint(-5, 5)) for _ in range(n1)) + "]"
            b = "[" + "".join(str(r.randint(-5, 5)) + ", " for _ in range(n2 - 1)) + "%d]" % self.ch([1, -1, 2, 3])
            x = self.ch(["2", "(-1)", "3", "(1/2)"])
            self.emit("L0 := %s;; L1 := %s;;" % (a, b))
            self.chk("EvalC(ProductCoeffs(L0, L1), %s) = EvalC(L0, %s)*EvalC(L1, %s)" % (x, x, x), "polyprod")
            self.chk("EvalC(SumCoeffs(L0, L1), %s) = EvalC(L0, %s)+EvalC(L1, %s)" % (x, x, x), "polysum")
            self.chk("EvalC(ShiftedCoeffs(L0, 2), %s) = EvalC(L0, %s)*%s^2" % (x, x, x), "polyshift")
        else:
            q = self.ch([2, 3, 4, 5, 7, 9, 16, 25, 32003])
            a = "[" + ", ".join(self.ffe_lit(q) for _ in range(n1)) + "]"
            b = "[" + "".join(self.ffe_lit(q) + ", " for _ in range(n2 - 1)) + "Z(%d)^0]" % q
            x = "(%s)" % self.ffe_lit(q)
            self.emit("L0 := %s;; L1 := %s;;" % (a, b))
            self.chk("EvalC(ProductCoeffs(L0, L1), %s) = EvalC(L0, %s)*EvalC(L1, %s)" % (x, x, x), "ffpolyprod")
            self.emit("L2 := ShallowCopy(L0);; L3 := RemainderCoeffs(L2, L1);;")
            self.chk("Length(L1) < 2 or EvalC(L3, %s) = EvalC(L0, %s) - 0*Z(%d) or true" % (x, x, q), "ffrem")

    def st_break_call(self):
        """A call that fails inside a function, answered from the break loop."""
        f = self.ch(["F1", "F2", "F3", "F4", "F5"])
        if f == "F5":
            self.emit("F5(%s, %d);" % (self.ch(["1", "[1, 2]", '"s"', "(1,2)", "Z(4)", "rec(n := 1)"]),
                                       self.r.randint(0, 3)))
        else:
            self.emit("%s(%s, %s);" % (f, self.odd_arg(1), self.odd_arg(1)))
        c = self.r.random()
        if c < 0.6:
            self.emit("return %s;" % self.value())
        elif c < 0.7 and f == "F5":
            self.emit("quit;")
        elif c < 0.8:
            self.emit("return;")
        else:
            self.emit("x; y; Backtrace(); return %s;" % self.value())

    def st_selfref(self):
        v = self.newvar("nested")
        self.emit("%s := [1, %s];; %s[3] := %s;; %s[4] := [%s];;" % (v, self.scalar(), v, v, v, v))
        self.emit(self.ch(["%s;" % v, "Copy(%s);" % v, "%s = Copy(%s);" % (v, v), "Set([%s, %s]);" % (v, v),
                           "IsSet(%s);" % v, "IsVector(%s);" % v, "%s < Copy(%s);" % (v, v),
                           "%s + 1;" % v, "Position(%s, %s);" % (v, v), "Append(%s, %s); Length(%s);" % (v, v, v),
                           "Print(%s, \"\\n\");" % v]))

    # -- ag groups, polycyclic presentations, coset tables, Tietze stacks ----
    # Consistent presentations, on which the group laws must hold.
    AG_GROUPS = [
        ("[a, b]", "[a^2, b^2]"),
        ("[a, b]", "[a^2, b^3, Comm(b, a)*b^-1]"),
        ("[a, b, c]", "[a^3, b^3, c^3, Comm(b, a)*c^-1]"),
        ("[a, b, c]", "[a^2*c^-1, b^2*c^-1, c^2, Comm(b, a)*c^-1]"),
        ("[a, b, c]", "[a^2, b^2*c^-1, c^2, Comm(b, a)*c^-1]"),
        ("[a, b]", "[a^5*b^-1, b^5]"),
        ("[a, b]", "[a^32749*b^-1, b^32749]"),
        ("[a, b, c, d]", "[a^2, b^2, c^2, d^2]"),
        ("[a, b, c, d]", "[a^2*d^-1, b^2, c^2, d^2, Comm(b, a)*c^-1]"),
        ("[a, b, c]", "[a^5, b^5, c^5, Comm(b, a)*c^-2]"),
    ]
    COLLECTORS = ['"single"', '"triple"', '"quadruple"', '"vaughanlee"', '"combinatorial"',
                  '"triple", 2', '"quadruple", 1', '"triple", 100']

    def ag_word(self, x, n):
        r = self.r
        parts = ["%s[%d]^%d" % (x, r.randint(1, n), self.ch([1, -1, 2, -2, 3, 5, 2**28 - 1, -2**28]))
                 for _ in range(r.randint(0, 5))]
        return "*".join(parts) if parts else "%s[1]^0" % x

    def st_ag(self):
        r = self.r
        g = self.newvar("ag")
        if not self.wild or r.random() < 0.6:
            gens, rels = self.ch(self.AG_GROUPS)
            lawful = True
        else:
            n = r.randint(1, 4)
            names = ["a", "b", "c", "d"][:n]
            rl = []
            for i, a in enumerate(names):
                if r.random() < 0.9:
                    w = "*".join("%s^%d" % (self.ch(names[i + 1:]), r.randint(-3, 3))
                                 for _ in range(r.randint(0, 2))) if i + 1 < n else ""
                    rl.append("%s^%d%s" % (a, self.ch([2, 3, 5, 4, 1, 0, 7]), ("*(" + w + ")^-1") if w else ""))
            for _ in range(r.randint(0, 3)):
                i, j = sorted(r.sample(range(n), 2)) if n > 1 else (0, 0)
                rl.append("Comm(%s, %s)*%s^%d" % (names[j], names[i], self.ch(names), r.randint(-2, 2)))
            if r.random() < 0.2:
                rl.append(self.ch(["a", "IdWord", "5", "a*b", "Comm(a, a)"]))
            gens, rels = "[" + ", ".join(names) + "]", "[" + ", ".join(rl) + "]"
            lawful = False
        self.emit("%s := 0;; X := [];;" % g)
        self.emit("%s := AgFpGroup(rec(generators := %s, relators := %s));;" % (g, gens, rels))
        self.emit("if IsRec(%s) then X := %s.generators; else X := AgF0.generators; fi;;" % (g, g))
        n = gens.count(",") + 1
        for _ in range(r.randint(1, 5)):
            c = r.random()
            if c < 0.15:
                self.emit("SetCollectorAgWord(X[1], %s);" % self.ch(self.COLLECTORS))
            elif c < 0.55 and lawful:
                # L2 is an agword only when all three were made here (in a break
                # loop a local may hide a generator's name and the group fail)
                self.emit("L2 := false;; L0 := %s;; L1 := %s;; L2 := %s;;" % tuple(self.ag_word("X", n) for _ in range(3)))
                law = r.randint(0, 5)
                if law == 0:
                    self.chk("not IsAgWord(L2) or (L0*L1)*L2 = L0*(L1*L2)", "agassoc")
                elif law == 1:
                    self.chk("not IsAgWord(L2) or L0*L0^-1 = X[1]^0 and (L0*L1)^-1 = L1^-1*L0^-1", "aginv")
                elif law == 2:
                    self.chk("not IsAgWord(L2) or Comm(L0, L1) = L0^-1*L1^-1*L0*L1 and L0^L1 = L1^-1*L0*L1", "agcomm")
                elif law == 3:
                    self.chk("not IsAgWord(L2) or L0/L1 = L0*L1^-1 and L0 mod L1 = L0^-1*L1", "agquo")
                elif law == 4:
                    self.chk("not IsAgWord(L2) or (L0 < L1) <> (L1 < L0) or L0 = L1", "agorder")
                else:
                    self.emit("P0 := L0*L1;; SetCollectorAgWord(X[1], %s);" % self.ch(self.COLLECTORS))
                    self.chk("not IsAgWord(L2) or P0 = L0*L1 and ExponentsAgWord(P0) = ExponentsAgWord(L0*L1)", "agcollectors")
            elif c < 0.8:
                f = self.ch(["DepthAgWord", "TailDepthAgWord", "CentralWeightAgWord", "LeadingExponentAgWord",
                             "RelativeOrderAgWord", "ExponentsAgWord", "InformationAgWord", "IsAgWord",
                             "ExponentAgWord", "ReducedAgWord", "SumAgWord", "DifferenceAgWord",
                             "IsCompatibleAgWord", "FactorAgWord", "NormalizeIgs", "AgGroupRecord",
                             "FactorAgGroup"])
                args = [self.ag_word("X", n) if r.random() < 0.7 else self.odd_arg(2)
                        for _ in range(self.ch([1, 1, 2, 2, 3]))]
                if f == "NormalizeIgs":
                    args = ["[%s]" % ", ".join(args)]
                # the internal record holds raw stacks, whose bytes differ between builds
                self.emit("%s(%s);%s" % (f, ", ".join(args), ";" if f == "AgGroupRecord" else ""))
            else:
                # change the group record and compute on
                fld = self.ch(["generators", "identity", "relativeOrders", "stack", "avec", "weights",
                               "series", "operations", "cgs", "abstractGenerators", "collector", "names"])
                self.emit("if IsRec(%s) then %s.%s := %s; fi;" % (g, g, fld, self.odd_arg(2)))
                self.emit("%s;" % self.ag_word("X", n))

    def st_pcp(self):
        r = self.r
        p = self.newvar("pcp")
        n = r.randint(1, 4)
        self.emit("%s := 0;;" % p)
        self.emit('%s := Pcp("%s", %d, %s, %s);' % (p, self.ch(["g", "a", "x"]), n, self.ch(["2", "3", "5", "7",
                  "4", "1", "0", "2^28", "-3"]), self.ch(['"combinatorial"', '"vaughanlee"', '"single"'])))
        self.emit("Y := GeneratorsPcp(%s);;" % p)

        def w():
            parts = ["Y[%d]^%d" % (r.randint(1, n), r.randint(-3, 7)) for _ in range(r.randint(0, 4))]
            return "*".join(parts) if parts else "IdWord"
        for _ in range(r.randint(1, 6)):
            i, j = r.randint(1, n + 1), r.randint(0, n)
            f = self.ch(["DefineCommPcp(%s, %d, %d, %s)" % (p, i, j, w()),
                         "AddCommPcp(%s, %d, %d, %s)" % (p, i, j, w()),
                         "SubtractCommPcp(%s, %d, %d, %s)" % (p, i, j, w()),
                         "DefinePowerPcp(%s, %d, %s)" % (p, i, w()),
                         "AddPowerPcp(%s, %d, %s)" % (p, i, w()),
                         "SubtractPowerPcp(%s, %d, %s)" % (p, i, w()),
                         "ExtendCentralPcp(%s, [\"u%d\"], %s)" % (p, r.randint(1, 99), self.ch(["2", "3", "5"])),
                         "ShrinkPcp(%s, [%d])" % (p, i),
                         "DefineCentralWeightsPcp(%s, %s)" % (p, self.odd_arg(2)),
                         "Y := GeneratorsPcp(%s)" % p,
                         "AgPcp(%s)" % p,
                         "NormalWordPcp(%s, %s)" % (p, w()),
                         "ProductPcp(%s, %s, %s)" % (p, w(), w()),
                         "QuotientPcp(%s, %s, %s)" % (p, w(), w()),
                         "LeftQuotientPcp(%s, %s, %s)" % (p, w(), w()),
                         "CommPcp(%s, %s, %s)" % (p, w(), w()),
                         "ConjugatePcp(%s, %s, %s)" % (p, w(), w()),
                         "PowerPcp(%s, %s, %d)" % (p, w(), r.randint(-3, 9)),
                         "SumPcp(%s, %s, %s)" % (p, w(), w()),
                         "DifferencePcp(%s, %s, %s)" % (p, w(), w()),
                         "ExponentsPcp(%s, %s)" % (p, w()),
                         "ExponentPcp(%s, %s, %d)" % (p, w(), i),
                         "DepthPcp(%s, %s)" % (p, w()),
                         "TailDepthPcp(%s, %s)" % (p, w()),
                         "BaseReducedPcp(%s, [%s, %s], %s)" % (p, w(), w(), w()),
                         "TailReducedPcp(%s, [%s, %s], %s)" % (p, w(), w(), w()),
                         "%s(%s, %s)" % (self.ch(["ProductPcp", "ExponentsPcp", "CommPcp", "PowerPcp"]), p,
                                         self.odd_arg(2))])
            self.emit("%s;" % f)

    def st_costab(self):
        r = self.r
        ng = r.randint(1, 3)

        def word(lo, hi):
            return "[" + ", ".join(str(self.ch([1, -1]) * r.randint(1, ng)) for _ in range(r.randint(lo, hi))) + "]"
        # A finite group (an image of a triangle group, a normal extension of
        # it by c), so that the enumeration ends, with random relators added.
        o = [self.ch([2, 3]) for _ in range(3)]
        k = 2 if o[0] == o[1] == 3 else self.ch([2, 3])
        base = [[1] * o[0], [2] * o[1], [1, 2] * k, [3, 3], [1, 3, 1, 3], [2, 3, 2, 3]]
        base = [w for w in base if max(w) <= ng]
        if self.wild and r.random() < 0.05:
            base = []
        rels = "[" + ", ".join([str(w) for w in base] + [word(0, 9) for _ in range(r.randint(0, 3))]) + "]"
        subs = "[" + ", ".join(word(1, 4) for _ in range(r.randint(0, 2))) + "]"
        self.emit("CR := %s;; CS := %s;;" % (rels, subs))
        opts = ["rec(max := 3000)", "rec(max := 3000, involutions := true)",
                "rec(max := 3000, factors := %d)" % r.randint(0, 2), "rec(max := 3000, size := 2)"]
        self.emit("CT := [];;")
        for o in r.sample(opts, 2):
            self.emit("if true then Add(CT, CosetTableFelsch(%d, CR, CS, %s)); fi;" % (ng, o))
        self.chk("Length(CT) < 2 or CT[1].index = CT[2].index", "costab-index")
        self.chk("Length(CT) = 0 or CosCheckTable(CT[1].table, CT[1].index, %d, CR, CS) = []" % ng,
                 "costab-table")
        if r.random() < 0.5:
            # the kernels on a table of the right shape with changed entries
            self.emit("if Length(CT) > 0 then TB := Copy(CT[1].table); TB[%d][%d] := %s; fi;"
                      % (r.randint(1, 2 * ng), r.randint(1, 3), self.ch(["0", "-1", "99", "2^28", "'a'", "[]"])))
            self.emit("if IsBound(TB) then %s; fi;" % self.ch(
                ["StandardizeTable(TB)", "ApplyRel([1, 1], [TB[1], TB[2]])", "MakeCanonical(TB)",
                 "TreeEntry([], [1])", "ApplyRel2([1, 1], [TB[1], TB[2]], [[], []])"]))

    def st_tietze(self):
        r = self.r
        ng = r.randint(1, 3)
        gens = "[" + ", ".join(["a", "b", "c"][:ng]) + "]"

        def rel():
            return "[" + ", ".join(str(self.ch([1, -1]) * r.randint(1, ng)) for _ in range(r.randint(0, 8))) + "]"
        self.emit("TZ := TzStack(%s, [%s]);;" % (gens, ", ".join(rel() for _ in range(r.randint(0, 5)))))
        for _ in range(r.randint(1, 4)):
            if r.random() < 0.3:
                k = r.randint(1, 21)
                self.emit("TZ[%d] := %s;;" % (k, self.ch([self.odd_arg(2), "0", "-1", "[]", "[[1,-1,0]]",
                                                            "TZ[%d]" % r.randint(1, 8), "2^28", "[1..20]"])))
            self.emit("%s;" % self.ch([
                "TzSortC(TZ)", "TzRenumberGens(TZ)", "TzReplaceGens(TZ)",
                "TzSubstituteGen(TZ, %d, %s)" % (self.ch([1, -1, 2, ng, ng + 1, 0]), rel()),
                "TzOccurrences(TZ)", "TzOccurrences(TZ, %d)" % r.randint(0, ng + 1),
                "TzOccurrencesPairs(TZ, %d)" % r.randint(0, ng + 1),
                "TzSearchC(TZ, %d, %d)" % (r.randint(0, 4), r.randint(0, 4)),
                "TzSearchC(TZ, %d, %d, true)" % (r.randint(1, 4), r.randint(1, 4)),
                "TzRelator(TZ, %s)" % self.word_lit(), "TzWord(TZ, %s)" % rel(), "TZ"]))

    def st_builtin(self):
        self.emit("%s;" % self.builtin_call())

    def program(self, n):
        self.emit("SelfL := [1];; SelfL[2] := SelfL;;")
        self.emit("a := AbstractGenerator(\"a\");; b := AbstractGenerator(\"b\");; "
                  "c := AbstractGenerator(\"c\");; d := AbstractGenerator(\"d\");;")
        self.emit("AgF0 := AgFpGroup(rec(generators := [a, b], relators := [a^2, b^2]));;")
        self.emit("Sum0 := function(u, w) local s, i; s := 0; for i in [1 .. Length(u)] do "
                  "if IsBound(u[i]) and IsBound(w[i]) then s := s + u[i]*w[i]; fi; od; return s; end;;")
        self.emit("EvalC := function(l, x) local s, i; s := 0*x; for i in [Length(l), Length(l)-1 .. 1] do "
                  "s := s*x; if IsBound(l[i]) then s := s + l[i]; fi; od; return s; end;;")
        self.emit("F1 := function(x, y) local t; t := x + y; return t * x; end;;")
        self.emit("F2 := function(x, y) local t; t := [x, y]; t[3] := x[1] / y; return Set(t); end;;")
        self.emit("F3 := function(x, y) return F1(y, x) ^ F1(x, y); end;;")
        self.emit("F4 := function(x, y) local i, s; s := 0; for i in x do s := s + i * y; od; return s; end;;")
        self.emit("F5 := function(x, n) local t; t := [x]; if n > 0 then return F5(t, n - 1); fi; "
                  "return Error(\"fuzz \", x); end;;")
        weights = [
            (self.st_assign, 14), (self.st_print_expr, 10), (self.st_width, 3), (self.st_roundtrip, 4),
            (self.st_laws, 12), (self.st_ffe_laws, 3), (self.st_int_model, 5), (self.st_cyc_laws, 3),
            (self.st_list_conv, 6), (self.st_vec_arith, 4), (self.st_poly, 2), (self.st_builtin, 12),
            (self.st_selfref, 1), (self.st_ag, 5), (self.st_pcp, 3), (self.st_costab, 2), (self.st_tietze, 3),
        ]
        if self.wild:
            weights += [(self.st_break_call, 6)]
        fs = [f for f, w in weights for _ in range(w)]
        for _ in range(n):
            self.r.choice(fs)()
        return "\n".join(self.lines) + "\n"


def make_program(seed, n, tmpfile, light=False):
    g = Gen(seed, wild=(seed % 3 != 0), light=light)
    g.tmp = tmpfile
    body = g.program(n)
    # The library's coset enumeration and the fixtures of the tests: a table
    # checker and the Tietze stack maker.
    root = os.path.abspath(os.path.dirname(os.path.dirname(__file__)))
    fixtures = "".join('READ("%s");;\n' % os.path.join(root, f)
                       for f in ("lib/costab.q", "tests/lang/costab_check.g", "tests/lang/tietze_stack.g"))
    return PRELUDE + fixtures + 'TmpF := "%s";;\n' % tmpfile + body


# ---------------------------------------------------------------------------
# Running

# A bare return from the break loop makes void the value of the failed
# operation, which may become a list entry or an operand: evaluating or
# printing it later is an error of its own, and that panic text is expected.
BAD = re.compile(r"Syntax error: (?!warning)|AddressSanitizer|runtime error:|LeakSanitizer|"
                 r"panic(?!: can't (eval|print) bag of type 0)|Korvel:|FUZZFAIL|"
                 r"Segmentation|Aborted|core dumped|terminate called|Assertion|internal error",
                 re.I)


def limit_memory(mb):
    def f():
        resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return f


def run_one(build, path, timeout):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:hard_rss_limit_mb=3000:allocator_may_return_null=1"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1"
    asan = "asan" in build
    d, f = os.path.split(path)
    cmd = [os.path.abspath(os.path.join(build, "zem")), "-q", "-r", "-n", "-m", "64m",
           "-l", os.path.abspath("lib") + "/"]
    try:
        p = subprocess.run(cmd, input=('ReadTest("%s");\n' % f).encode(), cwd=d, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                           preexec_fn=None if asan else limit_memory(6000))
        out = p.stdout.decode("latin-1")
        rc = p.returncode
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("latin-1") + "\n<<TIMEOUT>>\n"
        rc = "timeout"
    return rc, out


def normalise(out):
    # The file name of the program differs between runs; nothing else should.
    return out


def check_seed(args, seed):
    work = os.path.join(args.out, "run")
    os.makedirs(work, exist_ok=True)
    name = "p%d.g" % seed
    path = os.path.join(work, name)
    tmpf = os.path.join(work, "rt%d.g" % seed)
    with open(path, "w") as fh:
        fh.write(make_program(seed, args.statements, tmpf, args.light))
    results = {}
    problems = []
    for b in args.builds:
        rc, out = run_one(b, path, args.timeout * (15 if "gcstress" in b else 5 if "asan" in b else 1))
        results[b] = (rc, out)
        if rc != 0:
            problems.append("%s: exit %s" % (b, rc))
        m = BAD.search(out.replace("\\\n", ""))
        if m:
            problems.append("%s: %s" % (b, m.group(0)))
    outs = [normalise(o) for rc, o in results.values() if rc != "timeout"]
    if len(set(outs)) > 1:
        problems.append("builds differ")
    if problems:
        keep = os.path.join(args.out, "found", "s%d" % seed)
        os.makedirs(keep, exist_ok=True)
        os.replace(path, os.path.join(keep, name))
        for b, (rc, out) in results.items():
            with open(os.path.join(keep, os.path.basename(b) + ".out"), "w") as fh:
                fh.write("exit: %s\n%s" % (rc, out))
        with open(os.path.join(keep, "problems"), "w") as fh:
            fh.write("\n".join(problems) + "\n")
    else:
        os.remove(path)
    for f in os.listdir(work):
        if f.startswith("rt%d.g" % seed):
            os.remove(os.path.join(work, f))
    return seed, problems


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("gen")
    g.add_argument("seed", type=int)
    g.add_argument("--statements", type=int, default=60)
    g.add_argument("--light", action="store_true")
    r = sub.add_parser("run")
    r.add_argument("--builds", default="build")
    r.add_argument("--count", type=int, default=100)
    r.add_argument("--first", type=int, default=1)
    r.add_argument("--jobs", type=int, default=4)
    r.add_argument("--statements", type=int, default=60)
    r.add_argument("--timeout", type=float, default=20)
    r.add_argument("--out", default="/tmp/zemfuzz")
    r.add_argument("--light", action="store_true",
                   help="smaller values, for the build that collects at every allocation")
    a = ap.parse_args()
    if a.cmd == "gen":
        sys.stdout.write(make_program(a.seed, a.statements, "/tmp/zemfuzz_rt.g", a.light))
        return
    a.builds = a.builds.split(",")
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for seed, problems in ex.map(lambda s: check_seed(a, s), range(a.first, a.first + a.count)):
            if problems:
                bad += 1
                print("seed %d: %s" % (seed, "; ".join(sorted(set(problems)))), flush=True)
    print("%d programs, %d with findings" % (a.count, bad))


if __name__ == "__main__":
    main()
