-- Record component reads and writes: 2*10^6 iterations.
r = {a = 0, b = 1, c = 2}
for i = 1, 2000000 do r.a = r.a + r.b; r.c = r.a - r.c end
print(r.a .. " " .. r.c)
