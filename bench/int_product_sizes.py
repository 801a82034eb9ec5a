# The product of two integers of 12,500 to 200,000 digits.  Prints the last
# product modulo 1000003; the microseconds per product at each size go to the
# error output.
import sys
import time

for d, e3, e7, reps in [(12500, 26197, 14790, 4000), (25000, 52396, 29582, 2000),
                        (50000, 104794, 59164, 800), (100000, 209589, 118329, 400),
                        (200000, 419179, 236658, 160)]:
    a = 3**e3
    b = 7**e7 + 1
    t = time.process_time()
    for i in range(reps):
        c = a * b
    print(d, "digits:", int(1e6 * (time.process_time() - t) / reps), "us", file=sys.stderr)
print(c % 1000003)
