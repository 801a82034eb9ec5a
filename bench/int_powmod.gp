\\ 2^(10^6) modulo an integer of 50 digits, 2000 times.
m = 12345678901234567890123456789012345678901234567891;
for(i = 1, 2000, r = 2^(10^6) % m);
print(r);
quit;
