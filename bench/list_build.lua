-- Build a list of 10^6 entries by assignment, then read it back, 5 times.
for k = 1, 5 do
  l = {}
  for i = 1, 1000000 do l[i] = i end
  s = 0
  for i = 1, 1000000 do s = s + l[i] end
end
print(s)
