#!/usr/bin/env python3
"""Writes a large file list in the box layout that varnox colours: many areas, thousands of
entry blocks with verbatim description lines, gap lines and the closing summary.

usage: generate_list.py SIZE_MB OUTPUT [--seed N] [--shape wide|short]
The output is code page 437 with CR LF line ends, about SIZE_MB megabytes, the same bytes for
the same size, seed and shape. Two shapes:
  wide   lines of up to 78 columns, areas of 20 to 200 entry blocks with 0 to 3 verbatim lines;
  short  short lines (about 45 bytes on average) and many small areas: 5 to 60 entry blocks
         with 0 to 2 verbatim lines each, so that a console line comes every 160 or so list
         lines.
"""
import argparse
import random

WIDTH = 78
WORDS = ("archive utility viewer door game chess space trading disk catalogue editor "
         "terminal protocol upload download shareware freeware source code manual players "
         "sysop modem screen colour fast small complete version fixes").split()


def area_lines(number, name, width=WIDTH):
    inner = width - 2
    tag = f" Area {number}"
    return [
        " \u250c" + "\u2500" * 10 + "\u252c" + "\u2500" * (inner - 12) + "\u2510",
        " \u2502" + tag.ljust(10)[:10] + "\u2502" + (" " + name).ljust(inner - 12) + "\u2502",
        " \u2514" + "\u2500" * 10 + "\u2534" + "\u2500" * (inner - 12) + "\u2518",
    ]


def totals_line(rng):
    return ("   Downloads . . :".ljust(18) + f"{rng.randrange(0, 9999):>8} " +
            " Rated: " + f"{'*' * rng.randrange(1, 6):>8} " + " Uploader : Sysop")


def block_lines(rng, index):
    name = f"FILE{index:04d}.ZIP"[:12]
    words = " ".join(rng.choice(WORDS) for _ in range(6))
    lines = [name.ljust(13) + f"{rng.randrange(1000, 9999999):>8} 12-22-26  {words}"[:65]]
    for _ in range(rng.randrange(0, 4)):
        lines.append(" " * 13 + "\u2502 " + " ".join(rng.choice(WORDS) for _ in range(7)))
    lines.append(" " * 13 + "-" * 50)
    lines.append(totals_line(rng))
    return lines


def short_block_lines(rng, index):
    """An entry block of short lines: a lead of at most 60 bytes, 0 to 2 verbatim lines, a rule
    a few columns past the 34 that make it one, and a totals line of about 60 bytes."""
    name = f"F{index:07d}.ZIP"
    words = " ".join(rng.choice(WORDS) for _ in range(4))
    lines = [name.ljust(13) + f"{rng.randrange(1000, 999999):>7} 12-22-26 {words}"[:47]]
    for _ in range(rng.randrange(0, 3)):
        lines.append(" " * 13 + "\u2502 " + " ".join(rng.choice(WORDS) for _ in range(4)))
    lines.append(" " * 13 + "-" * 26)
    lines.append(totals_line(rng))
    return lines


SHAPES = {
    # entry blocks per area, the block maker, the width of the area box
    "wide": ((20, 200), block_lines, WIDTH),
    "short": ((5, 61), short_block_lines, 44),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("size_mb", type=float)
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--shape", choices=sorted(SHAPES), default="wide")
    args = parser.parse_args()
    (fewest, most), make_block, width = SHAPES[args.shape]
    target = int(args.size_mb * 1024 * 1024)
    rng = random.Random(args.seed)
    summary = [
        "  " + "\u2500" * 76,
        "   Total areas and files of this listing",
        " \u2554" + "\u2550" * 74 + "\u2557",
        " \u2551" + "Generated list for the benchmark".center(74) + "\u2551",
        " \u255a" + "\u2550" * 74 + "\u255d",
        "   This list was made on 12-22-26",
    ]
    summary_size = sum(len(line.encode("cp437")) + 2 for line in summary)
    written = 0
    with open(args.output, "wb") as out:
        def put(line):
            nonlocal written
            data = line.encode("cp437") + b"\r\n"
            out.write(data)
            written += len(data)

        put("Benchmark file listing")
        put("")
        area = 0
        index = 0
        while written + summary_size < target:
            area += 1
            for line in area_lines(area, f"Generated area number {area}", width):
                put(line)
            put("")
            for _ in range(rng.randrange(fewest, most)):
                index += 1
                for line in make_block(rng, index):
                    put(line)
                put("")
                if written + summary_size >= target:
                    break
        for line in summary:
            put(line)


if __name__ == "__main__":
    main()
