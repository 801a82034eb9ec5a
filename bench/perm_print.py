# Prints one cycle of degree 10^5 and one of 10^6 to a file in the same
# layout (fields of width 5, lines broken after a comma before column 78 and
# indented by one), and the time each took.
import os
import tempfile
import time

path = os.path.join(tempfile.mkdtemp(), "cycle")
for n in (10**5, 10**6):
    images = list(range(1, n)) + [0]
    t = time.process_time()
    with open(path, "w") as f:
        line = ""
        seen = bytearray(n)
        for i in range(n):
            if seen[i] or images[i] == i:
                continue
            j = i
            first = True
            while True:
                seen[j] = 1
                field = ("(" if first else ",") + "%5d" % (j + 1)
                if len(line) + len(field) > 77:
                    f.write(line + "\n")
                    line = " "
                line += field
                first = False
                j = images[j]
                if j == i:
                    break
            line += ")"
        f.write(line + "\n")
    print(n, "points:", int((time.process_time() - t) * 1000), "ms")
os.remove(path)
os.rmdir(os.path.dirname(path))
