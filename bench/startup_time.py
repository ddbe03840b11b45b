#!/usr/bin/env python3
"""Time from the start of a program on a pseudo-terminal (80 x 24) to the
moment a text shows in what it writes, for several programs run in turn
(interleaved, so the machine's noise hits all of them alike).

    startup_time.py [--runs N] [--until TEXT] [--name NAME -- COMMAND...]...

Each program is ended with SIGKILL once its text has shown. Prints the
median and the spread (10th to 90th percentile) in milliseconds."""

import argparse
import sys

from ptyrun import PtyProgram
from spread import spread


def one_run(argv, until, timeout=5.0):
    """Milliseconds from fork to `until` in the program's output, or None."""
    with PtyProgram(argv) as program:
        seconds = program.wait_for(until, timeout)
    return None if seconds is None else seconds * 1000


def parse(args):
    programs = []
    name = None
    rest = args
    while rest:
        if rest[0] == "--name":
            name = rest[1]
            rest = rest[2:]
        elif rest[0] == "--":
            end = rest.index("--name") if "--name" in rest else len(rest)
            programs.append((name or rest[1], rest[1:end]))
            name = None
            rest = rest[end:]
        else:
            raise SystemExit("usage: startup_time.py [--runs N] [--until TEXT] [--name NAME -- COMMAND...]...")
    return programs


def main():
    parser = argparse.ArgumentParser(add_help=True)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--until", default="RED")
    options, rest = parser.parse_known_args()
    programs = parse(rest)
    times = {name: [] for name, _ in programs}
    for _ in range(options.runs):
        for name, argv in programs:
            t = one_run(argv, options.until.encode())
            if t is not None:
                times[name].append(t)
    print(f"{'program':24} {'runs':>5} {'median ms':>10} {'p10-p90 ms':>14}")
    for name, _ in programs:
        figures = spread(times[name])
        if not figures:
            print(f"{name:24} {0:5}  (the text never showed)")
            continue
        median, p10, p90 = figures
        print(f"{name:24} {len(times[name]):5} {median:10.2f} {p10:6.2f}-{p90:.2f}")


if __name__ == "__main__":
    sys.exit(main())
