\\ The product of two integers of 12,500 to 200,000 digits.  Prints the last
\\ product modulo 1000003; the microseconds per product at each size go to the
\\ error output.
err = fileopen("/dev/stderr", "a");
{
foreach([[12500, 26197, 14790, 4000], [25000, 52396, 29582, 2000],
         [50000, 104794, 59164, 800], [100000, 209589, 118329, 400],
         [200000, 419179, 236658, 160]], s,
  a = 3^s[2]; b = 7^s[3] + 1;
  t = getabstime();
  for(i = 1, s[4], c = a * b);
  filewrite(err, Str(s[1], " digits: ", (1000 * (getabstime() - t)) \ s[4], " us")));
}
fileclose(err);
print(c % 1000003);
quit;
