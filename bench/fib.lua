-- Recursive fib(25), called 10 times.
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
for k = 1, 10 do r = fib(25) end
print(r)
