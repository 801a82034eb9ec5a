"""Twin of ag_ut6_3.zem: the same products and powers in UT(6, 3), as
integer matrices mod 3; prints their time."""
import sys, os
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ag_ut import bench
bench(6, 3, [])
