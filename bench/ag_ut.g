# The ag presentation of UT(d, p) on the generators I + E_ij (by j - i, then
# by i), leaving out the positions in omit (a central quotient), and the
# timed products and powers of ag_ut6_3.zem and ag_ut7_2.zem.
NrProducts := 30000;;  NrPowers := 3000;;

AgBench := function ( d, p, omit )
    local pos, n, k, i, F, rels, a, b, idx, G, x, seed, rand, elms, e, w,
          name, t, r;
    pos := [ ];
    for k in [ 1 .. d - 1 ] do
        for i in [ 1 .. d - k ] do
            if not [ i, i + k ] in omit then Add(pos, [ i, i + k ]); fi;
        od;
    od;
    n := Length(pos);
    F := AbstractGenerators("x", n);
    idx := function ( ij ) return Position(pos, ij); end;
    rels := [ ];
    for a in [ 1 .. n ] do Add(rels, F[a]^p); od;
    for a in [ 1 .. n ] do
        for b in [ a + 1 .. n ] do
            # [x_b, x_a] with x_a = I + E_ij, x_b = I + E_kl
            if pos[b][2] = pos[a][1] and idx([ pos[b][1], pos[a][2] ]) <> false then
                Add(rels, Comm(F[b], F[a]) * F[idx([ pos[b][1], pos[a][2] ])]^-1);
            elif pos[a][2] = pos[b][1] and idx([ pos[a][1], pos[b][2] ]) <> false then
                Add(rels, Comm(F[b], F[a]) * F[idx([ pos[a][1], pos[b][2] ])]);
            fi;
        od;
    od;
    G := AgFpGroup(rec(generators := F, relators := rels));
    x := G.generators;
    # the same pseudo-random exponent vectors as the twin
    seed := 1;
    rand := function ( m )
        seed := (seed * 1103515245 + 12345) mod 2147483648;
        return QuoInt(seed, 65536) mod m;
    end;
    elms := [ ];
    for k in [ 1 .. 64 ] do
        w := G.identity;
        for i in [ 1 .. n ] do
            e := rand(p);
            if e <> 0 then w := w * x[i]^e; fi;
        od;
        elms[k] := w;
    od;
    for name in [ "single", "triple", "quadruple", "vaughanlee", "combinatorial" ] do
        SetCollectorAgWord(G.identity, name);
        t := Runtime();
        for k in [ 1 .. NrProducts ] do
            r := elms[(k mod 64) + 1] * elms[((7 * k) mod 64) + 1];
        od;
        for k in [ 1 .. NrPowers ] do
            r := elms[(k mod 64) + 1] ^ (k mod 50 + 2);
        od;
        Print(name, ": ", Runtime() - t, " ms\n");
    od;
end;;
