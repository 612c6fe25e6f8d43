#!/usr/bin/env python3
"""Times varnox on generated lists of about 1, 10 and 100 MB against `dd bs=512`.

usage: run_benchmark.py [--binary PATH] [--sizes 1,10,100] [--runs N] [--keep DIR]

For each size the same list is processed, in interleaved rounds, by
  redirected  varnox with standard output a file,
  terminal    varnox in a pseudo-terminal of 25 rows by 80 columns whose output is read and
              thrown away (only its bytes are counted),
  dd          dd bs=512 copying the list to a file: the floor for reading and writing in
              512-byte blocks.
The table shows the median wall time of the rounds and its ratio to dd's, the same for the net
time (the wall time less the cost of launching a program that does nothing, `true`, the same
way), the largest peak resident memory of any round, and the bytes sent to the terminal.

Nothing is built here: the binary (default build/varnox) must be a Release or RelWithDebInfo
build, or the times mean little. Standard library only.
"""
import argparse
import ctypes
import fcntl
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

CONFIG = ("HEAD.TXT\r\nLIST.TXT\r\nOUT.ANS\r\n"
          "9\r\n14\r\n15\r\n11\r\n7\r\n1\r\n10\r\n15\r\n")
HEADER = "Benchmark header\r\n"
MODES = ("redirected", "terminal", "dd")


class Run:
    def __init__(self, seconds, rss_kib, status, terminal_bytes=0):
        self.seconds = seconds
        self.rss_kib = rss_kib
        self.status = status
        self.terminal_bytes = terminal_bytes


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
            program = (time.perf_counter() - started, usage.ru_maxrss,
                       os.waitstatus_to_exitcode(status))
    if program is None:
        sys.exit("the measured program was not reaped here")
    return program


def spawn_redirected(argv, directory, stdout_path):
    with open(os.devnull, "rb") as stdin, open(stdout_path, "wb") as stdout:
        started = time.perf_counter()
        launcher = start(argv, directory, stdin.fileno(), stdout.fileno())
    return Run(*reap(launcher, started))


def spawn_in_terminal(argv, directory, rows=25, columns=80):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    started = time.perf_counter()
    # The program leads a session of its own with the terminal as its controlling terminal.
    launcher = start([shutil.which("setsid") or "setsid", "-c"] + argv, directory, slave, slave)
    os.close(slave)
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
    return Run(*reap(launcher, started), received)


def launch_floor(directory, runs):
    """Median seconds of `true` launched redirected and in a pseudo-terminal: what a run costs
    here before the measured program does anything (the fork, the shell, the terminal)."""
    true = [shutil.which("true") or "/bin/true"]
    floor = {"redirected": [], "terminal": []}
    for _ in range(max(4 * runs, 20)):
        floor["redirected"].append(spawn_redirected(true, directory, os.devnull).seconds)
        floor["terminal"].append(spawn_in_terminal(true, directory).seconds)
    floor = {mode: statistics.median(times) for mode, times in floor.items()}
    floor["dd"] = floor["redirected"]
    return floor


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


def bench_size(size_mb, binary, runs, directory):
    list_path = os.path.join(directory, "LIST.TXT")
    subprocess.run([sys.executable, os.path.join(HERE, "generate_list.py"), str(size_mb),
                    list_path], check=True)
    with open(os.path.join(directory, "HEAD.TXT"), "w", newline="") as f:
        f.write(HEADER)
    with open(os.path.join(directory, "RUN.CFG"), "w", newline="") as f:
        f.write(CONFIG)
    varnox = [binary, "RUN.CFG"]
    dd = [shutil.which("dd") or "dd", "if=LIST.TXT", "of=COPY.TXT", "bs=512", "status=none"]

    results = {mode: [] for mode in MODES}
    output_sizes = set()
    for _ in range(runs):
        for mode in MODES:
            if mode == "redirected":
                run = spawn_redirected(varnox, directory, os.path.join(directory, "SCREEN.TXT"))
            elif mode == "terminal":
                run = spawn_in_terminal(varnox, directory)
            else:
                run = spawn_redirected(dd, directory, os.devnull)
            if run.status != 0:
                sys.exit(f"{mode} run on {size_mb} MB ended with status {run.status}")
            if mode != "dd":
                output_sizes.add(os.path.getsize(os.path.join(directory, "OUT.ANS")))
            results[mode].append(run)
    if len(output_sizes) != 1:
        sys.exit(f"the output of {size_mb} MB differs between runs: sizes {output_sizes}")
    return {
        "list_bytes": os.path.getsize(list_path),
        "output_bytes": output_sizes.pop(),
        "areas": count_areas(list_path),
        "results": results,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnox"))
    parser.add_argument("--sizes", default="1,10,100", help="list sizes in MB, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="rounds per size (default 5)")
    parser.add_argument("--keep", metavar="DIR",
                        help="work in DIR and leave the lists and outputs there")
    args = parser.parse_args()

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"{binary} is missing: build it first, e.g. "
                 "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2")
    kind = build_type(binary)
    if kind not in ("Release", "RelWithDebInfo"):
        print(f"warning: {binary} is a {kind or 'unknown'} build; time it as Release or "
              "RelWithDebInfo", file=sys.stderr)
    become_subreaper()
    sizes = [float(s) for s in args.sizes.split(",") if s]

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        directory = os.path.abspath(args.keep)
    else:
        directory = tempfile.mkdtemp(prefix="varnox-bench-")
    try:
        floor = launch_floor(directory, args.runs)
        rows = []
        for size in sizes:
            print(f"{size:g} MB: generating and running {args.runs} rounds...", file=sys.stderr,
                  flush=True)
            rows.append((size, bench_size(size, binary, args.runs, directory)))
    finally:
        if not args.keep:
            shutil.rmtree(directory, ignore_errors=True)

    print(f"varnox: {binary} ({kind or 'unknown build'}); medians of {args.runs} rounds")
    print(f"{'list':>9} {'areas':>6} {'mode':<10} {'wall ms':>9} {'x dd':>6} {'net ms':>9} "
          f"{'x dd':>6} {'peak RSS':>9} {'terminal bytes':>15}")
    for size, row in rows:
        def net(mode):
            times = [r.seconds - floor[mode] for r in row["results"][mode]]
            return statistics.median(times) * 1000
        def wall(mode):
            return statistics.median(r.seconds for r in row["results"][mode]) * 1000
        for mode in MODES:
            runs = row["results"][mode]
            rss = max(r.rss_kib for r in runs) / 1024
            terminal = (f"{statistics.median(r.terminal_bytes for r in runs):>15,.0f}"
                        if mode == "terminal" else f"{'':>15}")
            label = f"{row['list_bytes'] / 1e6:>6.1f} MB" if mode == MODES[0] else ""
            areas = f"{row['areas']:>6}" if mode == MODES[0] else f"{'':>6}"
            print(f"{label:>9} {areas} {mode:<10} {wall(mode):>9.1f} "
                  f"{wall(mode) / wall('dd'):>6.2f} {net(mode):>9.1f} "
                  f"{net(mode) / net('dd'):>6.2f} {rss:>5.1f} MiB {terminal}")
    print(f"net ms: wall time less the launch floor, the median wall time of `true` launched "
          f"the same way ({floor['redirected'] * 1000:.1f} ms redirected, "
          f"{floor['terminal'] * 1000:.1f} ms in a terminal).")
    print("peak RSS: the program's own, from wait4. terminal bytes: all that the terminal "
          "received.")
    print("goals: x dd <= 1.50 in both modes; peak RSS < 6 MiB and flat across sizes; "
          "terminal bytes bounded by frames, not areas")


if __name__ == "__main__":
    main()
