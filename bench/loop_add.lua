-- 10^7 small-integer additions and comparisons in a while loop.
s = 0; i = 0
while i < 10000000 do s = s + i; i = i + 1 end
print(s)
