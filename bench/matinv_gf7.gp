\\ The inverse of a 200 x 200 matrix over GF(7) with entries made by a linear
\\ congruential generator (invertible for this seed).  Prints the sum of the
\\ entries of the inverse taken as integers 0 .. 6; the time of the inverse
\\ goes to the error output.
seed = 1;
nxt() = seed = (seed * 1103515245 + 12345) % 2^31; seed % 7;
randmat(n) = my(m = matrix(n, n)); for (i = 1, n, for (j = 1, n, m[i, j] = Mod(nxt(), 7))); m;
a = randmat(200);
err = fileopen("/dev/stderr", "a");
gettime();
b = a^-1;
filewrite(err, Str("inverse ", gettime(), " ms"));
print(vecsum(apply(lift, concat(Vec(b)))));
fileclose(err);
quit;
