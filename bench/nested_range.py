# Nested loops over range literals: 3000 x 3000 iterations.
s = 0
for i in range(1, 3001):
    for j in range(1, 3001):
        s = s + 1
print(s)
