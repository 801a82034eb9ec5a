\\ 2000 products and 2000 sums of two fixed cyclotomics of order 504 = 7*8*9
\\ with all phi(504) = 144 terms and small integer coefficients, as polynomials
\\ modulo the 504th cyclotomic polynomial.  Prints the traces of the last
\\ product and sum; the time of each part goes to the error output.
B = [5, 6, 8, 13, 15, 22, 23, 24, 30, 31, 32, 37, 39, 40, 46, 48, 53, 55, 62, 64, 69, 71, 78, 80, 85, 86, 87, 93, 94, 95, 96, 102, 103, 104, 109, 111, 118, 120, 125, 127, 134, 136, 141, 143, 149, 150, 152, 157, 158, 159, 165, 166, 167, 174, 176, 181, 183, 184, 190, 192, 197, 199, 206, 208, 213, 215, 221, 222, 229, 230, 237, 239, 240, 246, 247, 248, 253, 255, 256, 262, 264, 269, 271, 278, 285, 293, 296, 302, 303, 309, 310, 311, 312, 318, 319, 320, 325, 327, 328, 334, 341, 352, 359, 365, 366, 368, 373, 374, 375, 381, 382, 383, 384, 390, 391, 397, 400, 408, 415, 422, 424, 429, 431, 437, 438, 440, 445, 446, 447, 453, 454, 456, 463, 464, 471, 472, 478, 480, 485, 487, 494, 496, 501, 503];
P = polcyclo(504, x);
a = Mod(sum(i = 1, #B, (B[i] % 7 + 1) * x^B[i]), P);
b = Mod(sum(i = 1, #B, (2 * (B[i] % 2) - 1) * (B[i] % 5 + 1) * x^B[i]), P);
err = fileopen("/dev/stderr", "a");
gettime();
for(i = 1, 2000, p = a * b);
filewrite(err, Str("products ", gettime(), " ms"));
for(i = 1, 2000, s = a + b);
filewrite(err, Str("sums ", gettime(), " ms"));
print(trace(p), " ", trace(s));
fileclose(err);
quit;
