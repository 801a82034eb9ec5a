# Recursive fib(25), called 10 times.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
for k in range(10):
    r = fib(25)
print(r)
