#!/usr/bin/python3
"""Times every bench/*.zem beside its CPython, Lua 5.4 and PARI/GP twins and prints the ratios.

    /usr/bin/python3 bench/compare.py [--runs N] [--zem build/zem] [script ...]

Each round runs the three programs of a script one after the other (a paired
timing), so that a change in the machine's load hits all three alike; with
more than one round the medians are compared (--min: the minima, which a
busy machine disturbs least).  Times are the CPU seconds (user and system)
of whole processes, start-up included, so that time spent waiting for a
processor on a shared machine does not count.  A ratio below 1 means that
zem is faster.  Twins whose outputs differ (a script that prints times) are
marked with "*".
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)  # scripts that read the library run from the checkout's root


def cpu_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run(cmd):
    """Runs cmd; answers its CPU seconds and its output."""
    before = cpu_children()
    done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=ROOT)
    used = cpu_children() - before
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), done.stderr.decode(errors="replace")))
    return used, done.stdout.decode(errors="replace").strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=1, help="paired rounds per script (default 1)")
    ap.add_argument("--min", action="store_true", help="compare the minima of the rounds, not the medians")
    ap.add_argument("--zem", default=os.path.join(ROOT, "build", "zem"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--lua", default=shutil.which("lua5.4") or "lua5.4")
    ap.add_argument("--gp", default=shutil.which("gp") or "gp")
    ap.add_argument("scripts", nargs="*", help="names such as fib (default: every *.zem)")
    args = ap.parse_args()
    args.zem = os.path.abspath(args.zem)

    names = args.scripts or sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".zem"))
    print("%-18s %8s %8s %8s %8s %10s %10s %10s" % ("script", "zem", "CPython", "Lua", "gp", "zem/CPy",
                                                   "zem/Lua", "zem/gp"))
    for name in names:
        base = os.path.join(HERE, name)
        progs = [("zem", [args.zem, "-q", "-r", base + ".zem"])]
        if os.path.exists(base + ".py"):
            progs.append(("py", [args.python, base + ".py"]))
        if os.path.exists(base + ".lua"):
            progs.append(("lua", [args.lua, base + ".lua"]))
        if os.path.exists(base + ".gp"):
            progs.append(("gp", [args.gp, "-q", "-f", base + ".gp"]))
        times = {k: [] for k, _ in progs}
        outputs = {}
        for _ in range(args.runs):
            for key, cmd in progs:
                t, out = run(cmd)
                times[key].append(t)
                outputs[key] = out
        differ = len(set(outputs.values())) != 1
        pick = min if args.min else statistics.median
        med = {k: pick(v) for k, v in times.items()}

        def ratio(k):
            return "%10.2f" % (med["zem"] / med[k]) if k in med else "%10s" % "-"

        def secs(k):
            return "%8.3f" % med[k] if k in med else "%8s" % "-"

        print("%-18s %s %s %s %s %s %s %s%s" % (name, secs("zem"), secs("py"), secs("lua"), secs("gp"),
                                                  ratio("py"), ratio("lua"), ratio("gp"),
                                                  " *" if differ else ""))


if __name__ == "__main__":
    main()
