# The gcd of two integers of 2000 digits, 10,000 times.
import math

x = 3**4190 + 1
y = 7**2366 + 3
for i in range(10000):
    g = math.gcd(x, y)
print(g)
