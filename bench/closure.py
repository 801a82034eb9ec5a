# A closure (a counter kept in the defining function's local) called 3*10^6 times.
def counter():
    c = 0
    def nxt():
        nonlocal c
        c = c + 1
        return c
    return nxt
nxt = counter()
for i in range(1, 3000001):
    x = nxt()
print(x)
