# 10^6 searches by bisect in the set of bench/set_build.py, one for each
# entry of the scrambled list, each answering the position from 1 as
# Position does; prints the time of the searches in milliseconds and the sum
# of the positions.
import time
from bisect import bisect_left
l = []
x = 1
for i in range(1000000):
    x = (x * 16807) % 2147483647
    l.append(x % 500000)
s = sorted(set(l))
n = len(s)
sum_ = 0
t = time.process_time()
for v in l:
    i = bisect_left(s, v)
    sum_ = sum_ + (i + 1 if i < n and s[i] == v else 0)
t = time.process_time() - t
print("Position: %d ms, sum %d" % (t * 1000, sum_))
