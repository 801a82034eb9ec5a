# Record component reads and writes: 2*10^6 iterations.
class R:
    pass
r = R()
r.a, r.b, r.c = 0, 1, 2
for i in range(1, 2000001):
    r.a = r.a + r.b
    r.c = r.a - r.c
print(r.a, r.c)
