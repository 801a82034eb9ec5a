\\ The gcd of two integers of 2000 digits, 10,000 times.
x = 3^4190 + 1; y = 7^2366 + 3;
for(i = 1, 10000, g = gcd(x, y));
print(g);
quit;
