#!/usr/bin/env python3
"""Time from the start of a program on a pseudo-terminal (80 x 24) to the
moment a text shows in what it writes, for several programs run in turn
(interleaved, so the machine's noise hits all of them alike).

    startup_time.py [--runs N] [--until TEXT] [--name NAME -- COMMAND...]...

Each program is ended with SIGKILL once its text has shown. Prints the
median and the spread (10th to 90th percentile) in milliseconds."""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import termios
import time


def one_run(argv, until, timeout=5.0):
    """Milliseconds from fork to `until` in the program's output, or None."""
    start = time.perf_counter()
    pid, fd = os.forkpty()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    seen = b""
    elapsed = None
    deadline = start + timeout
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
        if b"\x1b[6n" in chunk:  # answer a cursor-position question at once
            os.write(fd, b"\x1b[24;1R")
        if until in seen:
            elapsed = (time.perf_counter() - start) * 1000
            break
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed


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
        values = sorted(times[name])
        if not values:
            print(f"{name:24} {0:5}  (the text never showed)")
            continue
        p10 = values[len(values) // 10]
        p90 = values[min(len(values) - 1, len(values) * 9 // 10)]
        print(f"{name:24} {len(values):5} {statistics.median(values):10.2f} {p10:6.2f}-{p90:.2f}")


if __name__ == "__main__":
    sys.exit(main())
