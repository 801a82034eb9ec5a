\\ The product of two 200 x 200 integer matrices with entries from -1000 to
\\ 1000, made by a linear congruential generator.  Prints the sum of the
\\ entries of the product; the time of the product goes to the error output.
seed = 1;
nxt() = seed = (seed * 1103515245 + 12345) % 2^31; seed % 2001 - 1000;
randmat(n) = my(m = matrix(n, n)); for (i = 1, n, for (j = 1, n, m[i, j] = nxt())); m;
a = randmat(200); b = randmat(200);
err = fileopen("/dev/stderr", "a");
gettime();
c = a * b;
filewrite(err, Str("product ", gettime(), " ms"));
print(vecsum(concat(Vec(c))));
fileclose(err);
quit;
