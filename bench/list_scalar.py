# Element-wise arithmetic of a list of 10^6 entries with scalars, 20 times.
l = list(range(1, 1000001))
for k in range(20):
    m = [2 * x + 1 for x in l]
print(m[999999])
