-- A closure (a counter kept in the defining function's local) called 3*10^6 times.
function counter()
  local c = 0
  return function() c = c + 1; return c end
end
nxt = counter()
for i = 1, 3000000 do x = nxt() end
print(x)
