\\ An integer of 4790 digits printed (appended to /dev/null) 5000 times.
z = 3^10039;
for(i = 1, 5000, write("/dev/null", z));
print(z % 1000003);
quit;
