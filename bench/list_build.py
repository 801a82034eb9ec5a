# Build a list of 10^6 entries by assignment, then read it back, 5 times.
for k in range(5):
    l = []
    for i in range(1, 1000001):
        l.append(i)
    s = 0
    for i in range(0, 1000000):
        s = s + l[i]
print(s)
