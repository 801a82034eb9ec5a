\\ The exact sum of 1/k for k = 1..2000, ten times.
for(r = 1, 10, s = 0; for(k = 1, 2000, s = s + 1/k));
print(lift(Mod(s, 1000003)));
quit;
