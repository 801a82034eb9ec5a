# The exact sum of 1/k for k = 1..2000, ten times.
from fractions import Fraction

for r in range(10):
    s = Fraction(0)
    for k in range(1, 2001):
        s = s + Fraction(1, k)
print(s.numerator * pow(s.denominator, -1, 1000003) % 1000003)
