# The product of two 200 x 200 integer matrices with entries from -1000 to
# 1000, made by a linear congruential generator.  Prints the sum of the
# entries of the product; the time of the product goes to the error output.
import sys
import time

seed = 1


def nxt():
    global seed
    seed = (seed * 1103515245 + 12345) % 2**31
    return seed % 2001 - 1000


def random(n):
    return [[nxt() for j in range(n)] for i in range(n)]


a = random(200)
b = random(200)
t = time.process_time()
bt = list(zip(*b))
c = [[sum(x * y for x, y in zip(row, col)) for col in bt] for row in a]
print("product %d ms" % ((time.process_time() - t) * 1000), file=sys.stderr)
print(sum(sum(r) for r in c))
