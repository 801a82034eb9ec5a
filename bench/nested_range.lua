-- Nested loops over range literals: 3000 x 3000 iterations.
s = 0
for i = 1, 3000 do for j = 1, 3000 do s = s + 1 end end
print(s)
