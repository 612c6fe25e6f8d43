#!/usr/bin/env python3
"""Peak memory of varnox-list on the description files that once made it follow their size.

usage: run_memory_benchmark.py [--binary PATH] [--entries N] [--mib N] [--line-mib N]
                               [--keep DIR]

Four areas are generated in a temporary directory, each listed by its own run of the real
varnox-list (standard output to /dev/null), and each run's peak resident memory is printed
against its goal:

  missing        one FILES.BBS of 2,000,000 entries (some 125 MB) naming files that are not in
                 the folder, each listed as offline: under 1 GiB, some 500 bytes an entry with
                 its kept text
  continuation   a FILES.BBS of 1 GiB, one entry and its continuation lines, of which a list
                 shows 20: under 64 MiB
  one line       a FILES.BBS whose first entry is one line of 300 MiB, and an entry after it:
                 under 64 MiB
  plain          17,283 files with their descriptions, as run_list_benchmark.py makes them: no
                 goal, the figure an area of files on disk costs

The peak is wait4's, of the program alone (see run_list_benchmark.py). The status is 1 when a
goal is missed. The binary should be a Release or RelWithDebInfo build; some 1.5 GB of disk and
a minute are needed. Standard library only.
"""
import argparse
import os
import shutil
import sys
import tempfile

from run_list_benchmark import ROOT, become_subreaper, generate, run

KIB = 1024
MIB = 1024 * KIB


def missing_area(root, entries):
    folder = os.path.join(root, "missing")
    os.makedirs(folder)
    with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
        batch = []
        for n in range(entries):
            batch.append(b"M%07d.ZIP [%d] A shareware door game of space trading\r\n"
                         % (n, n % 1000))
            if len(batch) == 10000:
                out.write(b"".join(batch))
                batch = []
        out.write(b"".join(batch))
    return folder


def repeat(out, piece, size):
    """Writes `piece` over and over, whole, up to `size` bytes, a MiB at a time."""
    block = piece * (MIB // len(piece))
    written = 0
    while written + len(block) <= size:
        out.write(block)
        written += len(block)
    out.write(piece * ((size - written) // len(piece)))


def continuation_area(root, size):
    folder = os.path.join(root, "continuation")
    os.makedirs(folder)
    with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
        out.write(b"SPACE.ZIP The one file of the area, described at length\r\n")
        repeat(out, b" | and the description goes on, line after line, as it did before\r\n", size)
    return folder


def one_line_area(root, size):
    folder = os.path.join(root, "one_line")
    os.makedirs(folder)
    with open(os.path.join(folder, "FILES.BBS"), "wb") as out:
        out.write(b"LONG.ZIP ")
        repeat(out, b"one line that goes on and on without an end ", size)
        out.write(b"\r\nNEXT.ZIP The entry after it\r\n")
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox-list"))
    parser.add_argument("--entries", type=int, default=2000000,
                        help="entries of the missing area's FILES.BBS")
    parser.add_argument("--mib", type=int, default=1024,
                        help="MiB of the continuation area's FILES.BBS")
    parser.add_argument("--line-mib", type=int, default=300,
                        help="MiB of the one line area's long line")
    parser.add_argument("--keep", help="generate the areas into this directory and leave them")
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit("%s is not built" % args.binary)
    become_subreaper()
    directory = args.keep or tempfile.mkdtemp(prefix="varnox-list-memory.")
    try:
        plain = os.path.join(directory, "plain")
        areas = [
            ("missing", missing_area(directory, args.entries), args.entries, 1024 * MIB),
            ("continuation", continuation_area(directory, args.mib * MIB), 1, 64 * MIB),
            ("one line", one_line_area(directory, args.line_mib * MIB), 2, 64 * MIB),
            ("plain", generate(plain, 1, 17283, 1)[0], 17283, None),
        ]
        print("%-13s %9s %10s %12s %10s" % ("area", "entries", "peak MiB", "bytes/entry",
                                            "goal MiB"))
        missed = 0
        for name, folder, entries, goal in areas:
            wall, _, _, peak_kib, status = run([args.binary, folder], directory)
            if status != 0:
                sys.exit("varnox-list ended with status %d on the %s area" % (status, name))
            peak = peak_kib * KIB
            verdict = "%10s" % "-"
            if goal is not None:
                verdict = "%10d %s" % (goal // MIB, "met" if peak < goal else "MISSED")
                missed += peak >= goal
            per_entry = "%12d" % (peak // entries) if entries > 1 else "%12s" % "-"
            print("%-13s %9d %10.1f %s %s  (%.1f s)" % (name, entries, peak / MIB, per_entry,
                                                       verdict, wall))
        sys.exit(1 if missed else 0)
    finally:
        if not args.keep:
            shutil.rmtree(directory)


if __name__ == "__main__":
    main()
