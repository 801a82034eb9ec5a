# Checks of a finished coset table, read by the coset enumeration tests.
# CosCheckTable answers a list of the faults found (empty for a sound table):
# every column is a permutation of 1 .. index, column 2k inverts column
# 2k-1, every relator traced from every coset comes back to it, the subgroup
# generators fix coset 1, and the cosets appear in the order of their first
# occurrence, read row by row and generator by generator.
READ("../../lib/costab.q");

CosTrace := function ( table, c, w )
    local x;
    for x in w do c := table[CosColumn(x)][c]; od;
    return c;
end;

CosCheckTable := function ( table, index, nrgens, relators, subgens )
    local faults, seen, i, c, d, k, w, last;
    faults := [];
    for i in [1 .. 2 * nrgens] do
        if Length(table[i]) <> index then faults[Length(faults)+1] := ["length", i]; fi;
        seen := [];
        for c in [1 .. index] do
            d := table[i][c];
            if not IsInt(d) or d < 1 or d > index or IsBound(seen[d]) then
                faults[Length(faults)+1] := ["no permutation", i, c];
            else
                seen[d] := true;
            fi;
        od;
    od;
    for k in [1 .. nrgens] do
        for c in [1 .. index] do
            if table[2*k][table[2*k-1][c]] <> c then
                faults[Length(faults)+1] := ["no inverse", k, c];
            fi;
        od;
    od;
    for w in relators do
        for c in [1 .. index] do
            if CosTrace(table, c, w) <> c then faults[Length(faults)+1] := ["relator", w, c]; fi;
        od;
    od;
    for w in subgens do
        if CosTrace(table, 1, w) <> 1 then faults[Length(faults)+1] := ["subgroup", w]; fi;
    od;
    last := 1;
    for c in [1 .. index] do
        for k in [1 .. nrgens] do
            d := table[2*k-1][c];
            if d > last + 1 then faults[Length(faults)+1] := ["order", c, k]; fi;
            if d = last + 1 then last := d; fi;
        od;
    od;
    return faults;
end;

# Coxeter presentation of the symmetric group on n+1 points, generators
# s1 .. sn.
CosCoxeter := function ( n )
    local rels, i, j;
    rels := [];
    for i in [1 .. n] do rels[Length(rels)+1] := [i, i]; od;
    for i in [1 .. n - 1] do rels[Length(rels)+1] := [i, i+1, i, i+1, i, i+1]; od;
    for i in [1 .. n] do
        for j in [i + 2 .. n] do rels[Length(rels)+1] := [i, j, i, j]; od;
    od;
    return rels;
end;

# The groups of the tests: [name, number of generators, relators].
CosDihedral := [2, [[1, 1], [2, 2, 2, 2, 2, 2, 2, 2], [1, 2, 1, 2]]];
CosA5 := [2, [[1, 1], [2, 2, 2], [1, 2, 1, 2, 1, 2, 1, 2, 1, 2]]];
CosS7 := [6, CosCoxeter(6)];

# Enumerates with the given options and checks the result: answers
# [index, faults], and with factors also the exponent.
CosEnumerate := function ( group, subgens, options )
    local r;
    r := CosetTableFelsch(group[1], group[2], subgens, options);
    if IsBound(options.factors) then
        return [r.index, CosCheckTable(r.table, r.index, group[1], group[2], subgens), r.exponent];
    fi;
    return [r.index, CosCheckTable(r.table, r.index, group[1], group[2], subgens)];
end;

# The factors of entries that are each other's partners: for every entry
# (column i, coset c) with target d, the factor at (inverse column, d) must
# be the inverse (kind 1: the negative) of the one at (i, c).  Answers the
# faults.
CosCheckFactors := function ( table, factors, nrcols )
    local faults, i, j, c, d;
    faults := [];
    for i in [1 .. nrcols] do
        if i mod 2 = 1 then j := i + 1; else j := i - 1; fi;
        for c in [1 .. Length(table[i])] do
            d := table[i][c];
            if d <> 0 and factors[j][d] <> -factors[i][c] then
                faults[Length(faults)+1] := [i, c];
            fi;
        od;
    od;
    return faults;
end;
