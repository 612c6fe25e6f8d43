#!/usr/bin/env python3
"""Times varnox-list on an area of ZIPs, each with a FILE_ID.DIZ, against two references.

usage: run_diz_benchmark.py [--binary PATH] [--floor PATH] [--archives N] [--runs N]
                            [--hostile N] [--keep DIR]

The area (default 5,000 archives, in a temporary directory) has no FILES.BBS: every file is a
ZIP holding a FILE_ID.DIZ of a few drawn lines and one to three other members of a few to some
hundred kilobytes, the DIZ first, in the middle or last, as uploads come. Two references are
timed beside `varnox-list -o`:

- the peer a sysop would script, `for f in *.zip; do unzip -p "$f" FILE_ID.DIZ; done` (Debian:
  unzip), one process per archive as such a script has it;
- the floor (build/bench/diz_floor, built with -DVARNOX_BENCHMARK=ON), a small C program that
  opens every archive with libarchive and reads its entries' headers once, doing nothing else.

In each round the three run one after the other, in turn first; each headline is the median
over the rounds of a ratio of wall times: the peer's over varnox-list's (goal: at least 20) and
varnox-list's over the floor's (goal: at most 1.1).

Then the run's bound on what archives unpack: one area of N (default 10,000; 0 skips it) copies
of a hostile upload, a .tar.bz2 of under a kilobyte holding 1 GiB of zeros before its
FILE_ID.DIZ, each of which costs the 256 MiB that one archive may unpack. varnox-list runs once
on it; the headline is its wall time (goal: at most 60 s, where each copy read to its own bound
would cost about an hour and a half in all), with the warnings it gave. Standard library only;
the binary should be a Release or RelWithDebInfo build.
"""
import bz2
import io
import tarfile
import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from run_list_benchmark import WORDS, become_subreaper, run  # noqa: E402


def generate(folder, archives, seed):
    rng = random.Random(seed)
    os.makedirs(folder)
    for n in range(archives):
        words = [rng.choice(WORDS) for _ in range(rng.randrange(6, 40))]
        lines = ["\xda" + "\xc4" * 43 + "\xbf",
                 "\xb3 %-41s \xb3" % ("TOOL%04d v%d.%d" % (n, rng.randrange(1, 9), rng.randrange(10))),
                 "\xc0" + "\xc4" * 43 + "\xd9"]
        for start in range(0, len(words), 7):
            lines.append(" ".join(words[start:start + 7]))
        diz = ("\r\n".join(lines) + "\r\n").encode("latin-1")  # the code page 437 bytes as written
        members = []
        for m in range(rng.randrange(1, 4)):
            size = rng.choice((rng.randrange(2000, 20000), rng.randrange(20000, 400000)))
            # Half text-like (compressible), half random bytes, as programs and data are.
            data = (" ".join(rng.choice(WORDS) for _ in range(size // 12)).encode()[:size // 2] +
                    rng.randbytes(size // 2))
            members.append(("PROG%d.EXE" % m if m else "README.TXT", data))
        members.insert(rng.randrange(0, len(members) + 1), ("FILE_ID.DIZ", diz))
        with zipfile.ZipFile(os.path.join(folder, "t%05d.zip" % n), "w",
                             zipfile.ZIP_DEFLATED) as out:
            for name, data in members:
                out.writestr(name, data)


def hostile_archive():
    """A .tar.bz2 of under a kilobyte: 1 GiB of zeros, then a FILE_ID.DIZ."""
    packed = io.BytesIO()
    compressor = bz2.BZ2Compressor(9)

    class Sink:
        def write(self, data):
            packed.write(compressor.compress(data))
            return len(data)

    class Zeros(io.RawIOBase):
        def __init__(self, size):
            self.left = size

        def readable(self):
            return True

        def readinto(self, buffer):
            n = min(len(buffer), self.left)
            buffer[:n] = bytes(n)
            self.left -= n
            return n

    diz = b"Behind a gigabyte of zeros\r\n"
    with tarfile.open(fileobj=Sink(), mode="w|", format=tarfile.USTAR_FORMAT) as tar:
        for name, size, data in (("ZEROS.DAT", 1 << 30, Zeros(1 << 30)),
                                 ("FILE_ID.DIZ", len(diz), io.BytesIO(diz))):
            info = tarfile.TarInfo(name)
            info.size = size
            info.mtime = 668908800
            tar.addfile(info, data)
    packed.write(compressor.flush())
    return packed.getvalue()


def hostile(binary, copies, directory):
    folder = os.path.join(directory, "hostile")
    os.makedirs(folder)
    archive = hostile_archive()
    for n in range(copies):
        with open(os.path.join(folder, "h%05d.tbz" % n), "wb") as out:
            out.write(archive)
    warnings = os.path.join(directory, "hostile.err")
    saved = os.dup(2)
    with open(warnings, "wb") as err:
        os.dup2(err.fileno(), 2)
        try:
            result = run([binary, "-o", os.path.join(directory, "HOSTILE.TXT"),
                          "Uploads=" + folder], directory)
        finally:
            os.dup2(saved, 2)
            os.close(saved)
    if result[4] != 0:
        sys.exit("%s ended with status %d on the hostile area" % (binary, result[4]))
    with open(warnings, "rb") as err:
        lines = err.read().decode("latin-1").splitlines()
    print("== %d copies of a hostile .tar.bz2 of %d bytes (1 GiB of zeros before its FILE_ID.DIZ)"
          % (copies, len(archive)))
    print("varnox-list: %.1f s wall, %.1f s user, %d KiB peak (goal at most 60 s)"
          % (result[0], result[1], result[3]))
    print("%d warnings; the last: %s" % (len(lines), lines[-1] if lines else "none"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox-list"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "diz_floor"))
    parser.add_argument("--archives", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--hostile", type=int, default=10000)
    parser.add_argument("--keep", help="generate the area into this directory and leave it")
    args = parser.parse_args()
    for program in (args.binary, args.floor):
        if not os.access(program, os.X_OK):
            sys.exit("%s is not built (cmake -DVARNOX_BENCHMARK=ON, then cmake --build)" % program)
    if shutil.which("unzip") is None:
        sys.exit("the scripted peer needs unzip (Debian: apt-get install unzip)")
    become_subreaper()
    directory = args.keep or tempfile.mkdtemp(prefix="varnox-diz-bench.")
    try:
        folder = os.path.join(directory, "uploads")
        generate(folder, args.archives, 1)
        output = os.path.join(directory, "FILES.TXT")
        lister = [args.binary, "--board", "Benchmark BBS", "-o", output, "Uploads=" + folder]
        peer = ["/bin/sh", "-c",
                'cd "$1" && for f in *.zip; do unzip -p "$f" FILE_ID.DIZ; done', "peer", folder]
        floor = [args.floor, folder]
        programs = [("varnox-list", lister), ("unzip peer", peer), ("floor", floor)]
        for _, argv in programs:  # warm the page cache
            result = run(argv, directory)
            if result[4] != 0:
                sys.exit("%s ended with status %d" % (argv[0], result[4]))
        times = {name: [] for name, _ in programs}
        for r in range(args.runs):
            order = programs[r % 3:] + programs[:r % 3]
            for name, argv in order:
                times[name].append(run(argv, directory))
        with open(output, "rb") as listed:
            described = listed.read().count(b"\xb3 TOOL")
        print("== %d ZIPs with a FILE_ID.DIZ, %d described in the list, %d rounds"
              % (args.archives, described, args.runs))
        print("%-12s %9s %9s %9s %10s" % ("", "wall ms", "user ms", "sys ms", "peak KiB"))
        for name, _ in programs:
            results = times[name]
            print("%-12s %9.1f %9.1f %9.1f %10d" % (
                name, 1000 * statistics.median(x[0] for x in results),
                1000 * statistics.median(x[1] for x in results),
                1000 * statistics.median(x[2] for x in results), max(x[3] for x in results)))
        mine = times["varnox-list"]
        faster = statistics.median(p[0] / m[0] for p, m in zip(times["unzip peer"], mine))
        over = statistics.median(m[0] / f[0] for m, f in zip(mine, times["floor"]))
        print("unzip peer / varnox-list: %.1fx (goal at least 20x; median of the rounds' ratios)"
              % faster)
        print("varnox-list / floor: %.2fx (goal at most 1.1x; median of the rounds' ratios)"
              % over)
        if args.hostile > 0:
            hostile(args.binary, args.hostile, directory)
    finally:
        if not args.keep:
            shutil.rmtree(directory)


if __name__ == "__main__":
    main()
