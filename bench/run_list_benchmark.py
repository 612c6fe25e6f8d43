#!/usr/bin/env python3
"""Times varnox-list on a generated tree of file areas against the floor of its host work.

usage: run_list_benchmark.py [--binary PATH] [--floor PATH] [--areas N] [--files N]
                             [--undescribed PERCENT] [--runs N] [--cold-runs N] [--keep DIR]

The tree (default 50 areas, 20,000 files in all, in a temporary directory) has a FILES.BBS in
every folder describing its files, one to three lines each, with download counts, comments and
continuation lines, but for a share of them (default 20 percent), which FILES.BBS leaves out as
a board's new uploads are; the files are sparse, of sizes from a few bytes to some gigabytes,
with modification times over thirty years, and the undescribed ones begin with a line of text,
so that they are no archive. Two floors (build/bench/list_floor, built with
-DVARNOX_BENCHMARK=ON) do what any program making the list must: the walk stats every file and
reads every FILES.BBS once; the walk and sniff (list_floor --sniff) also opens every file that
FILES.BBS does not describe and reads its first 512 bytes, as looking for a description inside
it takes. varnox-list writes the whole list with -o into the tree's directory.

In each round the three run one after the other, each first in turn; each headline is the
median over the rounds of varnox-list's wall time over a floor's of the same round. The table
adds the median wall, user and system times and the peak resident memory of each (from wait4,
reaped as their subreaper so that the figures are their own), and the list's size. The goals:
warm, at most 2x the walk and sniff. With --cold-runs N (root only), N more rounds begin each
run with the page, dentry and inode caches dropped (/proc/sys/vm/drop_caches), as a remounted
file system would have them: goal at most 1.1x the walk and sniff. A second tree with the same
files spread over a tenth of the areas shows whether memory follows the largest area rather
than the whole tree. A tree kept with --keep is used again by a later run with the same sizes.
Nothing is built here: the binary should be a Release or RelWithDebInfo build. Standard library
only.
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


def generate(root, areas, files, seed, undescribed=0):
    stamp = os.path.join(root, "GENERATED")
    made = "%d areas, %d files, %d%% undescribed, seed %d" % (areas, files, undescribed, seed)
    folders = [os.path.join(root, "area%02d" % a) for a in range(areas)]
    if os.path.exists(stamp):
        with open(stamp) as f:
            if f.read() == made:
                return folders
        sys.exit("%s holds another tree; remove it first" % root)
    rng = random.Random(seed)
    per_area = [files // areas + (1 if a < files % areas else 0) for a in range(areas)]
    for a, (count, folder) in enumerate(zip(per_area, folders)):
        os.makedirs(folder)
        lines = ["-- Area %d, maintained by the nightly run" % a]
        for f in range(count):
            name = ("F%03d%04d.ZIP" % (a, f)) if f % 10 else ("long_name_%03d_%04d.tar.gz" % (a, f))
            path = os.path.join(folder, name)
            described = rng.randrange(100) >= undescribed
            with open(path, "wb") as out:
                if not described:
                    out.write(b"An upload that no FILES.BBS line describes yet\r\n")
            os.truncate(path, rng.choice((rng.randrange(100, 100000), rng.randrange(1, 10 ** 10))))
            when = 631152000 + rng.randrange(0, 30 * 365 * 86400)
            os.utime(path, (when, when))
            words = [rng.choice(WORDS) for _ in range(rng.randrange(4, 30))]
            if not described:
                continue
            lines.append("%s [%d] %s" % (name, rng.randrange(0, 5000), " ".join(words[:8])))
            for start in range(8, len(words), 8):
                lines.append(" | " + " ".join(words[start:start + 8]))
        with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    with open(stamp, "w") as f:
        f.write(made)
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


DROP_CACHES = "/proc/sys/vm/drop_caches"


def drop_caches():
    """Drops the clean page cache and the dentries and inodes, as after a remount."""
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def rounds(programs, directory, runs, cold):
    """Each program's results over `runs` rounds, each program first in turn."""
    times = [[] for _ in programs]
    for r in range(runs):
        order = list(range(len(programs)))
        order = order[r % len(order):] + order[:r % len(order)]
        for i in order:
            if cold:
                drop_caches()
            times[i].append(run(programs[i][1], directory))
    return times


def bench(label, binary, floor, folders, directory, runs, cold_runs):
    lister = [binary, "--board", "Benchmark BBS", "-o", os.path.join(directory, "FILES.TXT")]
    lister += ["Area %d=%s" % (n + 1, folder) for n, folder in enumerate(folders)]
    programs = [("varnox-list", lister), ("walk", [floor] + folders),
                ("walk+sniff", [floor, "--sniff"] + folders)]
    for _, argv in programs:  # warm the page cache
        result = run(argv, directory)
        if result[4] != 0:
            sys.exit("%s ended with status %d" % (argv[0], result[4]))
    size = os.path.getsize(os.path.join(directory, "FILES.TXT"))

    def row(name, results):
        return "%-12s %9.1f %9.1f %9.1f %10d" % (
            name, 1000 * statistics.median(x[0] for x in results),
            1000 * statistics.median(x[1] for x in results),
            1000 * statistics.median(x[2] for x in results), max(x[3] for x in results))

    def ratio(mine, base):
        return statistics.median(m[0] / b[0] for m, b in zip(mine, base))

    warm = None
    for way, count, goal in (("warm", runs, 2.0), ("cold", cold_runs, 1.1)):
        if count == 0:
            continue
        times = rounds(programs, directory, count, way == "cold")
        print("== %s, %s: %d areas, list %d bytes, %d rounds"
              % (label, way, len(folders), size, count))
        print("%-12s %9s %9s %9s %10s" % ("", "wall ms", "user ms", "sys ms", "peak KiB"))
        for (name, _), results in zip(programs, times):
            print(row(name, results))
        print("varnox-list / walk: %.2fx (median of the rounds' ratios)"
              % ratio(times[0], times[1]))
        over = ratio(times[0], times[2])
        print("varnox-list / walk+sniff: %.2fx (goal at most %.1fx; median of the rounds' ratios)"
              % (over, goal))
        if warm is None:
            warm = over
    return warm


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox-list"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "list_floor"))
    parser.add_argument("--areas", type=int, default=50)
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--undescribed", type=int, default=20,
                        help="percent of the files that FILES.BBS leaves out")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--cold-runs", type=int, default=0,
                        help="rounds with the caches dropped before each run (root only)")
    parser.add_argument("--keep", help="generate the trees into this directory and leave them")
    args = parser.parse_args()
    for program in (args.binary, args.floor):
        if not os.access(program, os.X_OK):
            sys.exit("%s is not built (cmake -DVARNOX_BENCHMARK=ON, then cmake --build)" % program)
    if args.cold_runs and not os.access(DROP_CACHES, os.W_OK):
        sys.exit("cold rounds drop the caches through %s, which only root may write" % DROP_CACHES)
    become_subreaper()
    directory = args.keep or tempfile.mkdtemp(prefix="varnox-list-bench.")
    try:
        wide = os.path.join(directory, "wide")
        few = os.path.join(directory, "few")
        bench("tree", args.binary, args.floor,
              generate(wide, args.areas, args.files, 1, args.undescribed), directory, args.runs,
              args.cold_runs)
        bench("same files in a tenth of the areas", args.binary, args.floor,
              generate(few, max(1, args.areas // 10), args.files, 1, args.undescribed), directory,
              args.runs, 0)
    finally:
        if not args.keep:
            shutil.rmtree(directory)


if __name__ == "__main__":
    main()
