-- Element-wise arithmetic of a list of 10^6 entries with scalars, 20 times.
l = {}; for i = 1, 1000000 do l[i] = i end
for k = 1, 20 do
  m = {}
  for i = 1, #l do m[i] = 2 * l[i] + 1 end
end
print(m[1000000])
