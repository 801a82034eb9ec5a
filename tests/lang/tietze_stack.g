# Tietze stacks and relators for the Tietze tests, read by each of them.
#
# TzStack(gens, rels): the stack of the generators gens and the relators
# rels, with the inverses inv[k] = -k, the lengths, the flags 1 and the
# total; its entries 9 to 20 are 0.
TzStack := function(gens, rels)
  local n, T, i, inv, lens, flags, tot;
  n := Length(gens);
  inv := [ ];
  for i in [ -n .. n ] do inv[n + 1 + i] := -i; od;
  lens := [ ]; flags := [ ]; tot := 0;
  for i in [ 1 .. Length(rels) ] do
    lens[i] := Length(rels[i]); flags[i] := 1; tot := tot + lens[i];
  od;
  T := [ n, Length(rels), tot, gens, inv, rels, lens, flags ];
  for i in [ 9 .. 20 ] do T[i] := 0; od;
  return T;
end;

# The entries of inv as a function: Inv(T, k) is inv[k].
Inv := function(T, k) return T[5][T[1] + 1 + k]; end;

# A random number generator of the tests' own.
seed := 1;
Rand := function(n)
  seed := (seed * 1103515245 + 12345) mod 2147483648;
  return QuoInt(seed, 65536) mod n;
end;

# The model of a relator: a list of signed generator numbers, reduced with
# the inverse -x.  Red reduces freely, CycRed cyclically after that.
Red := function(l)
  local s, n, x;
  s := [ ]; n := 0;
  for x in l do
    if n > 0 and s[n] = -x then Unbind(s[n]); n := n - 1;
    else n := n + 1; s[n] := x; fi;
  od;
  return s;
end;
CycRed := function(l)
  local a, b;
  l := Red(l); a := 1; b := Length(l);
  while b > a and l[a] = -l[b] do a := a + 1; b := b - 1; od;
  if b < a then return [ ]; fi;
  return l{[ a .. b ]};
end;
IsReduced := l -> CycRed(l) = l;
Inverse := function(l)
  local r, i, n;
  r := [ ]; n := Length(l);
  for i in [ 1 .. n ] do r[i] := -l[n + 1 - i]; od;
  return r;
end;
Cat := function(a, b)
  local r;
  r := ShallowCopy(a); Append(r, b);
  return r;
end;
# A random freely reduced list of len entries in +-1 .. +-n (n >= 2), made
# cyclically reduced by its last entry.
RandRel := function(len, n)
  local r, i, x;
  r := [ ];
  for i in [ 1 .. len ] do
    repeat
      x := Rand(n) + 1;
      if Rand(2) = 0 then x := -x; fi;
    until (i = 1 or r[i - 1] <> -x) and (i < len or len = 1 or x <> -r[1]);
    r[i] := x;
  od;
  return r;
end;

# The cyclic subword of l of length m from position i (counted from 0).
CycSub := function(l, i, m)
  local r, t, n;
  r := [ ]; n := Length(l);
  for t in [ 1 .. m ] do r[t] := l[(i + t - 1) mod n + 1]; od;
  return r;
end;

# The stack agrees with its relators: the number and the total length, each
# length entry, a flag for each relator; and each relator is reduced.
Consistent := function(T)
  local r, i, tot;
  r := Length(T[6]);
  if T[2] <> r or Length(T[7]) <> r or Length(T[8]) <> r then return false; fi;
  tot := 0;
  for i in [ 1 .. r ] do
    if T[7][i] <> Length(T[6][i]) or not IsReduced(T[6][i]) then return false; fi;
    tot := tot + T[7][i];
  od;
  return tot = T[3];
end;
