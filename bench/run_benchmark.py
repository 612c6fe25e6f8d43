#!/usr/bin/env python3
"""Times varnox on generated lists of about 1, 10 and 100 MB against the I/O floor.

usage: run_benchmark.py [--binary PATH] [--floor PATH] [--work-floor PATH] [--sizes 1,10,100]
                        [--shapes wide,short] [--runs N] [--keep DIR]

The floor (build/bench/io_floor, built with -DVARNOX_BENCHMARK=ON) does nothing but the host
transfers that varnox's 512-byte blocks make unavoidable: it reads the list to its end in
512-byte reads and writes as many bytes as varnox's output file holds for that list in 512-byte
writes, interleaved with the reads in proportion, as a streaming filter would. So it reads and
writes the same volume in the same calls, and what varnox takes beyond it is the cost of its
own work: the walk, the colour sequences, the console and the calls it makes besides.

For each list shape and size, in rounds that take every mode in turn, varnox and the floor run
one after the other in each of three ways:
  file      standard output redirected to a file;
  pipe      standard output a pipe that this script drains;
  terminal  in a pseudo-terminal of 25 rows by 80 columns whose output is read and thrown away
            (only its bytes are counted);
and `dd bs=512` copies the list to a file, for reference. The headline is the median over the
rounds of varnox's wall time divided by the floor's of the same round and way. The table also
shows the median wall, user and system times, the largest peak resident memory of any round and
the bytes that reached standard output.

Redirected, varnox also writes its console's lines to standard output, one per area, those of
a frame time together. So the floor runs once more in the file and pipe ways with those bytes
added, each line in a write of its own (spread over the run), and the column "x fl+con" gives
varnox's ratio to that: what a write per line would cost on its own shows as the difference.

The work floor (build/bench/work_floor, built with the floor) makes the same transfers and
does the least work that colouring the list takes: it writes the very bytes of varnox's output
file (checked after the first run) and the console's area lines, with none of varnox's checks,
diagnostics or layers. It runs in the file and pipe ways; "wk/floor" is its ratio to the floor,
what the work costs any program beside the transfers, and "x work" is varnox's ratio to it,
what varnox's own design costs beside that.

Nothing is built here: the binary (default build/varnox) must be a Release or RelWithDebInfo
build, or the times mean little. Standard library only.
"""
import argparse
import ctypes
import fcntl
import filecmp
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PALETTE = "9\r\n14\r\n15\r\n11\r\n7\r\n1\r\n10\r\n15\r\n"
CONFIG = "HEAD.TXT\r\nLIST.TXT\r\nOUT.ANS\r\n" + PALETTE
WORK_CONFIG = "HEAD.TXT\r\nLIST.TXT\r\nWORK.ANS\r\n" + PALETTE
HEADER = "Benchmark header\r\n"
WAYS = ("file", "pipe", "terminal")
# The most varnox may take over the floor at 100 MB, in each way.
GOAL = 1.35
SHAPES = ("wide", "short")


class Run:
    def __init__(self, seconds, usage, status, output_bytes=0):
        self.seconds = seconds
        self.user = usage.ru_utime
        self.system = usage.ru_stime
        self.rss_kib = usage.ru_maxrss
        self.status = status
        self.output_bytes = output_bytes


# The peak resident memory that wait4 reports covers a process's whole life, including the
# image it had before exec; a child forked from this Python process would count Python's
# memory. So a small shell forks the measured program and leaves at once, and this process,
# as the subreaper of its descendants, reaps the program itself and gets its figures alone.
# The shell's standard input is kept on descriptor 3, since a background command would
# otherwise read /dev/null.
LAUNCHER = ["/bin/sh", "-c", 'exec 3<&0; "$@" <&3 3<&- &', "sh"]
PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("cannot become the subreaper of the measured programs: "
                 + os.strerror(ctypes.get_errno()))


def start(argv, directory, stdin, stdout):
    """Forks the launcher for `argv` with the given descriptors; returns the launcher's pid."""
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(stdin, 0)
            os.dup2(stdout, 1)
            os.dup2(stdout, 2)
            os.chdir(directory)
            os.execv(LAUNCHER[0], LAUNCHER + argv)
        finally:
            os._exit(127)
    return pid


def reap(launcher, started):
    """Waits for the launcher and the program it left behind; the program's figures."""
    program = None
    while True:
        try:
            pid, status, usage = os.wait4(-1, 0)
        except ChildProcessError:
            break
        if pid == launcher:
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit("the launcher shell failed")
        else:
            program = (time.perf_counter() - started, usage, os.waitstatus_to_exitcode(status))
    if program is None:
        sys.exit("the measured program was not reaped here")
    return program


def drain(master):
    """Reads `master` until every writer has gone; the number of bytes read."""
    received = 0
    while True:
        select.select([master], [], [])
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every descriptor of the terminal's other side is closed
            break
        if not chunk:
            break
        received += len(chunk)
    os.close(master)
    return received


def spawn_to_file(argv, directory, stdout_path):
    with open(os.devnull, "rb") as stdin, open(stdout_path, "wb") as stdout:
        started = time.perf_counter()
        launcher = start(argv, directory, stdin.fileno(), stdout.fileno())
    run = Run(*reap(launcher, started))
    run.output_bytes = os.path.getsize(stdout_path)
    return run


def spawn_to_pipe(argv, directory):
    reader, writer = os.pipe()
    with open(os.devnull, "rb") as stdin:
        started = time.perf_counter()
        launcher = start(argv, directory, stdin.fileno(), writer)
    os.close(writer)
    received = drain(reader)
    return Run(*reap(launcher, started), received)


def spawn_in_terminal(argv, directory, rows=25, columns=80):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    started = time.perf_counter()
    # The program leads a session of its own with the terminal as its controlling terminal.
    launcher = start([shutil.which("setsid") or "setsid", "-c"] + argv, directory, slave, slave)
    os.close(slave)
    received = drain(master)
    return Run(*reap(launcher, started), received)


def spawn(way, argv, directory):
    if way == "file":
        return spawn_to_file(argv, directory, os.path.join(directory, "SCREEN.TXT"))
    if way == "pipe":
        return spawn_to_pipe(argv, directory)
    return spawn_in_terminal(argv, directory)


def build_type(binary):
    cache = os.path.join(os.path.dirname(binary), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8", errors="replace") as f:
            match = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", f.read(), re.M)
        return match.group(1).strip() if match else ""
    except OSError:
        return ""


def count_areas(path):
    count = 0
    with open(path, "rb") as f:
        for line in f:
            if line[1:2] == b"\xda":
                count += 1
    return count


def bench_list(shape, size_mb, binary, floor, work_floor, runs, directory):
    list_path = os.path.join(directory, "LIST.TXT")
    subprocess.run([sys.executable, os.path.join(HERE, "generate_list.py"), str(size_mb),
                    list_path, "--shape", shape], check=True)
    with open(os.path.join(directory, "HEAD.TXT"), "w", newline="") as f:
        f.write(HEADER)
    with open(os.path.join(directory, "RUN.CFG"), "w", newline="") as f:
        f.write(CONFIG)
    with open(os.path.join(directory, "WORK.CFG"), "w", newline="") as f:
        f.write(WORK_CONFIG)
    output_path = os.path.join(directory, "OUT.ANS")

    # One run first, to learn the size of the output for the floor and to warm the caches.
    varnox = [binary, "RUN.CFG"]
    warm = spawn("file", varnox, directory)
    if warm.status != 0:
        sys.exit(f"varnox on the {shape} list of {size_mb} MB ended with status {warm.status}")
    output_bytes = os.path.getsize(output_path)
    # Redirected, each console line goes out in a write of its own.
    with open(os.path.join(directory, "SCREEN.TXT"), "rb") as f:
        screen = f.read()
    programs = {
        "varnox": varnox,
        "floor": [floor, "LIST.TXT", "FLOOR.ANS", str(output_bytes)],
        "floor+console": [floor, "LIST.TXT", "FLOOR.ANS", str(output_bytes),
                          str(screen.count(b"\r\n")), str(len(screen))],
        "work floor": [work_floor, "WORK.CFG"],
    }
    # The work floor's time means something only for the output varnox writes.
    work = spawn("file", programs["work floor"], directory)
    if work.status != 0 or not filecmp.cmp(os.path.join(directory, "WORK.ANS"), output_path,
                                                shallow=False):
        sys.exit(f"the work floor's output for the {shape} list of {size_mb} MB is not varnox's")
    os.remove(os.path.join(directory, "WORK.ANS"))
    dd = [shutil.which("dd") or "dd", "if=LIST.TXT", "of=COPY.TXT", "bs=512", "status=none"]

    results = {(program, way): [] for program in programs for way in WAYS}
    results["dd"] = []
    for _ in range(runs):
        for way in WAYS:
            for program, argv in programs.items():
                if program in ("floor+console", "work floor") and way == "terminal":
                    continue  # in a terminal the console goes out in frames, which neither draws
                run = spawn(way, argv, directory)
                if run.status != 0:
                    sys.exit(f"{program} ({way}) on the {shape} list of {size_mb} MB ended with "
                             f"status {run.status}")
                if program == "varnox" and os.path.getsize(output_path) != output_bytes:
                    sys.exit(f"the output of the {shape} list of {size_mb} MB differs between "
                             "runs")
                results[program, way].append(run)
        run = spawn("file", dd, directory)
        if run.status != 0:
            sys.exit(f"dd ended with status {run.status}")
        results["dd"].append(run)
    return {
        "list_bytes": os.path.getsize(list_path),
        "output_bytes": output_bytes,
        "areas": count_areas(list_path),
        "results": results,
    }


def median_ratio(runs, bases):
    """The median over the rounds of a run's wall time over the base's in the same round."""
    return statistics.median(r.seconds / b.seconds for r, b in zip(runs, bases))


def median_ms(runs, field="seconds"):
    return statistics.median(getattr(r, field) for r in runs) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "io_floor"))
    parser.add_argument("--work-floor",
                        help="the work floor (default: work_floor beside the floor)")
    parser.add_argument("--sizes", default="1,10,100", help="list sizes in MB, comma-separated")
    parser.add_argument("--shapes", default=",".join(SHAPES),
                        help="list shapes, comma-separated (see generate_list.py)")
    parser.add_argument("--runs", type=int, default=7, help="rounds per list (default 7)")
    parser.add_argument("--keep", metavar="DIR",
                        help="work in DIR and leave the last list and outputs there")
    args = parser.parse_args()

    binary = os.path.abspath(args.binary)
    floor = os.path.abspath(args.floor)
    work_floor = os.path.abspath(args.work_floor or
                                 os.path.join(os.path.dirname(floor), "work_floor"))
    if not os.access(binary, os.X_OK):
        sys.exit(f"{binary} is missing: build it first, e.g. "
                 "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2")
    for program in (floor, work_floor):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: configure with -DVARNOX_BENCHMARK=ON and build")
    kind = build_type(binary)
    if kind not in ("Release", "RelWithDebInfo"):
        print(f"warning: {binary} is a {kind or 'unknown'} build; time it as Release or "
              "RelWithDebInfo", file=sys.stderr)
    become_subreaper()
    sizes = [float(s) for s in args.sizes.split(",") if s]
    shapes = [s for s in args.shapes.split(",") if s]
    for shape in shapes:
        if shape not in SHAPES:
            sys.exit(f"unknown shape {shape}; the shapes are {', '.join(SHAPES)}")

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        directory = os.path.abspath(args.keep)
    else:
        directory = tempfile.mkdtemp(prefix="varnox-bench-")
    try:
        rows = []
        for shape in shapes:
            for size in sizes:
                print(f"{shape} {size:g} MB: generating and running {args.runs} rounds...",
                      file=sys.stderr, flush=True)
                rows.append((shape, size, bench_list(shape, size, binary, floor, work_floor,
                                                     args.runs, directory)))
    finally:
        if not args.keep:
            shutil.rmtree(directory, ignore_errors=True)

    print(f"varnox: {binary} ({kind or 'unknown build'}); floor: {floor}; "
          f"medians of {args.runs} rounds")
    print(f"{'shape':<6} {'list':>9} {'areas':>6} {'way':<9} {'x floor':>7} {'x fl+con':>8} "
          f"{'wk/floor':>8} {'x work':>7} {'wall ms':>8} "
          f"{'floor ms':>8} {'user ms':>8} {'floor u':>8} {'sys ms':>7} {'floor s':>8} "
          f"{'peak RSS':>9} {'stdout bytes':>13}")
    headline = []
    for shape, size_mb, row in rows:
        results = row["results"]
        for i, way in enumerate(WAYS):
            mine = results["varnox", way]
            base = results["floor", way]
            ratio = median_ratio(mine, base)
            headline.append((shape, size_mb, way, ratio))
            with_console = results["floor+console", way]
            console_ratio = (f"{median_ratio(mine, with_console):>8.3f}" if with_console
                             else f"{'-':>8}")
            work = results["work floor", way]
            work_ratios = (f"{median_ratio(work, base):>8.3f} {median_ratio(mine, work):>7.3f}"
                           if work else f"{'-':>8} {'-':>7}")
            rss = max(r.rss_kib for r in mine) / 1024
            label = f"{row['list_bytes'] / 1e6:>6.1f} MB" if i == 0 else ""
            areas = f"{row['areas']:>6}" if i == 0 else ""
            print(f"{shape if i == 0 else '':<6} {label:>9} {areas:>6} {way:<9} {ratio:>7.3f} "
                  f"{console_ratio} {work_ratios} "
                  f"{median_ms(mine):>8.1f} {median_ms(base):>8.1f} "
                  f"{median_ms(mine, 'user'):>8.1f} {median_ms(base, 'user'):>8.1f} "
                  f"{median_ms(mine, 'system'):>7.1f} {median_ms(base, 'system'):>8.1f} "
                  f"{rss:>5.1f} MiB {statistics.median(r.output_bytes for r in mine):>13,.0f}")
        dd = results["dd"]
        print(f"{'':<6} {'':>9} {'':>6} {'dd bs=512':<9} {'':>7} {'':>8} {'':>8} {'':>7} "
              f"{median_ms(dd):>8.1f} "
              f"{'':>8} {median_ms(dd, 'user'):>8.1f} {'':>8} {median_ms(dd, 'system'):>7.1f}")
    print("x floor: the median over the rounds of varnox's wall time over the floor's in the "
          "same round and way.")
    print("x fl+con: the same over the floor that also writes varnox's redirected standard "
          "output, each console line in a write of its own (not in a terminal, where the "
          "console goes out in frames).")
    print("wk/floor: the work floor's wall time over the floor's; x work: varnox's over the "
          "work floor's (both not in a terminal, where the work floor has no screen).")
    print("peak RSS: varnox's own, from wait4. stdout bytes: what reached varnox's standard "
          "output.")
    print(f"goals at 100 MB: x floor <= {GOAL:.2f} to a file, to a pipe and in a terminal; "
          "peak RSS < 6 MiB and flat across sizes; terminal bytes bounded by frames, not areas")
    largest = max(size for _, size, _, _ in headline)
    print()
    for shape, size, way, ratio in headline:
        if size == largest:
            verdict = "within" if ratio <= GOAL else "over"
            print(f"headline: {shape:<5} {size:g} MB {way:<8} varnox / floor = {ratio:.2f} "
                  f"({verdict} {GOAL:.2f})")


if __name__ == "__main__":
    main()
