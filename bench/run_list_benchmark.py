#!/usr/bin/env python3
"""Times varnox-list on a generated tree of file areas against the floor of its host work.

usage: run_list_benchmark.py [--binary PATH] [--floor PATH] [--areas N] [--files N]
                             [--runs N] [--keep DIR]

The tree (default 50 areas, 20,000 files in all, in a temporary directory) has a FILES.BBS in
every folder describing its files, one to three lines each, with download counts, comments and
continuation lines; the files are sparse, of sizes from a few bytes to some gigabytes, with
modification times over thirty years. The floor (build/bench/list_floor, built with
-DVARNOX_BENCHMARK=ON) stats every file and reads every FILES.BBS once, which any program making
the list must do. varnox-list writes the whole list with -o into the tree's directory.

In each round the two run one after the other, in turn first; the headline is the median over
the rounds of varnox-list's wall time over the floor's. The table adds the median wall, user and
system times and the peak resident memory of each (from wait4, reaped as their subreaper so
that the figures are their own), and the list's size. A second tree with the same
files spread over a tenth of the areas shows whether memory follows the largest area rather
than the whole tree. Nothing is built here: the binary should be a Release or RelWithDebInfo
build. Standard library only.
"""
import argparse
import ctypes
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

WORDS = ("archive utility viewer door game shareware register manual source code players "
         "space trading fuel moon strategy classic text search disk catalogue floppy program "
         "support switches self-extracting database every night uploads board sysop").split()


def generate(root, areas, files, seed):
    rng = random.Random(seed)
    folders = []
    per_area = [files // areas + (1 if a < files % areas else 0) for a in range(areas)]
    for a, count in enumerate(per_area):
        folder = os.path.join(root, "area%02d" % a)
        os.makedirs(folder)
        lines = ["-- Area %d, maintained by the nightly run" % a]
        for f in range(count):
            name = ("F%03d%04d.ZIP" % (a, f)) if f % 10 else ("long_name_%03d_%04d.tar.gz" % (a, f))
            path = os.path.join(folder, name)
            with open(path, "wb"):
                pass
            os.truncate(path, rng.choice((rng.randrange(100, 100000), rng.randrange(1, 10 ** 10))))
            when = 631152000 + rng.randrange(0, 30 * 365 * 86400)
            os.utime(path, (when, when))
            words = [rng.choice(WORDS) for _ in range(rng.randrange(4, 30))]
            lines.append("%s [%d] %s" % (name, rng.randrange(0, 5000), " ".join(words[:8])))
            for start in range(8, len(words), 8):
                lines.append(" | " + " ".join(words[start:start + 8]))
        with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
        folders.append(folder)
    return folders


# The peak resident memory that wait4 reports covers a process's whole life, including the
# image it had before exec; a child started from this Python process would count Python's
# memory. So a small shell forks the measured program and leaves at once, and this process, as
# the subreaper of its descendants, reaps the program itself and gets its figures alone.
LAUNCHER = ["/bin/sh", "-c", '"$@" >/dev/null &', "sh"]
PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("cannot become the subreaper of the measured programs: "
                 + os.strerror(ctypes.get_errno()))


def run(argv, cwd):
    """Wall seconds, user, system, peak RSS in KiB, exit status, of `argv` alone."""
    start = time.perf_counter()
    launcher = os.posix_spawn(LAUNCHER[0], LAUNCHER + argv, os.environ)
    program = None
    while True:
        try:
            pid, status, usage = os.wait4(-1, 0)
        except ChildProcessError:
            break
        if pid != launcher:
            program = (time.perf_counter() - start, usage.ru_utime, usage.ru_stime,
                       usage.ru_maxrss, os.waitstatus_to_exitcode(status))
    if program is None:
        sys.exit("the measured program was not reaped here")
    return program


def bench(label, binary, floor, folders, directory, runs):
    lister = [binary, "--board", "Benchmark BBS", "-o", os.path.join(directory, "FILES.TXT")]
    lister += ["Area %d=%s" % (n + 1, folder) for n, folder in enumerate(folders)]
    floor_argv = [floor] + folders
    for argv in (lister, floor_argv):  # warm the page cache
        result = run(argv, directory)
        if result[4] != 0:
            sys.exit("%s ended with status %d" % (argv[0], result[4]))
    mine, base = [], []
    for r in range(runs):
        order = [(lister, mine), (floor_argv, base)]
        if r % 2:
            order.reverse()
        for argv, into in order:
            into.append(run(argv, directory))
    ratio = statistics.median(m[0] / b[0] for m, b in zip(mine, base))
    size = os.path.getsize(os.path.join(directory, "FILES.TXT"))

    def row(name, results):
        return "%-12s %9.1f %9.1f %9.1f %10d" % (
            name, 1000 * statistics.median(x[0] for x in results),
            1000 * statistics.median(x[1] for x in results),
            1000 * statistics.median(x[2] for x in results), max(x[3] for x in results))

    print("== %s: %d areas, list %d bytes, %d rounds" % (label, len(folders), size, runs))
    print("%-12s %9s %9s %9s %10s" % ("", "wall ms", "user ms", "sys ms", "peak KiB"))
    print(row("varnox-list", mine))
    print(row("floor", base))
    print("varnox-list / floor: %.2fx (median of the rounds' ratios)" % ratio)
    return ratio


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox-list"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "list_floor"))
    parser.add_argument("--areas", type=int, default=50)
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--keep", help="generate the trees into this directory and leave them")
    args = parser.parse_args()
    for program in (args.binary, args.floor):
        if not os.access(program, os.X_OK):
            sys.exit("%s is not built (cmake -DVARNOX_BENCHMARK=ON, then cmake --build)" % program)
    become_subreaper()
    directory = args.keep or tempfile.mkdtemp(prefix="varnox-list-bench.")
    try:
        wide = os.path.join(directory, "wide")
        few = os.path.join(directory, "few")
        bench("tree", args.binary, args.floor,
              generate(wide, args.areas, args.files, 1), directory, args.runs)
        bench("same files in a tenth of the areas", args.binary, args.floor,
              generate(few, max(1, args.areas // 10), args.files, 1), directory, args.runs)
    finally:
        if not args.keep:
            shutil.rmtree(directory)


if __name__ == "__main__":
    main()
