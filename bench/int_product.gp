\\ The product of two integers of 100,000 digits, 400 times.
a = 3^209589; b = 7^118329 + 1;
for(i = 1, 400, c = a * b);
print(c % 1000003);
quit;
