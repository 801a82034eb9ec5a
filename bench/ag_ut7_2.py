"""Twin of ag_ut7_2.zem: the same products and powers in UT(7, 2), as
integer matrices mod 2 (the centre is left in: it does not change the
work); prints their time."""
import sys, os
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ag_ut import bench
bench(7, 2, [(1, 7)])
