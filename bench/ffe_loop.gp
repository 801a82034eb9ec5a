\\ s := s * y + x, 10^6 times in each of GF(2^16), GF(3^10) and GF(65521):
\\ ffgen for the extension fields, Mod for the prime field.
run(z) = my(x = z^7, y = z^12345, s = 0 * z); for (i = 1, 10^6, s = s * y + x); s;
print(run(ffgen(2^16, 'a)));
print(run(ffgen(3^10, 'b)));
print(run(Mod(17, 65521)));
quit;
