# An integer of 4790 digits printed (appended to /dev/null) 5000 times.
import sys

sys.set_int_max_str_digits(0)
z = 3**10039
for i in range(5000):
    with open("/dev/null", "a") as f:
        print(z, file=f)
print(z % 1000003)
