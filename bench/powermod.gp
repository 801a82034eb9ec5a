\\ x^e modulo a polynomial f of degree 1000 over GF(2) and over GF(32003),
\\ e = 2^200 + 12345.  f is monic, its other coefficients made by a linear
\\ congruential generator (the same numbers as in powermod.zem).  Prints a
\\ checksum of the coefficients of each result taken as integers; the time of
\\ each power goes to the error output.
seed = 1;
nxt() = seed = (seed * 1103515245 + 12345) % 2^31; seed \ 65536;
modulus(p) = my(c = vector(1000, i, nxt() % p)); x^1000 + sum(i = 1, 1000, c[i] * x^(i - 1));
checksum(r) = my(s = 0); for (i = 1, 1000, s = (s * 31 + lift(polcoef(r, i - 1))) % 1000003); s;
e = 2^200 + 12345;
err = fileopen("/dev/stderr", "a");
{
  foreach ([2, 32003], p,
    my(f = Mod(1, p) * modulus(p), r);
    gettime();
    r = lift(Mod(Mod(1, p) * x, f)^e);
    filewrite(err, Str("GF(", p, ") ", gettime(), " ms"));
    print(p, " ", 1000, " ", checksum(r)));
}
fileclose(err);
quit;
