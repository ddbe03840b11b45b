"""What the Python suites share, as suite_lib.sh does for the shell's: named
checks that print ok or FAIL with what differed, and the suite's verdict; a
pseudo-terminal of a given size, the environment the programs run in, and
reads from either side of a pseudo-terminal."""

import fcntl
import os
import struct
import sys
import termios

failures = 0


def check(name, expected, actual):
    global failures
    if expected == actual:
        print(f"ok   {name}")
    else:
        failures += 1
        print(f"FAIL {name}\n  expected: {expected!r}\n  actual:   {actual!r}")


def pseudo_terminal(rows=25, columns=80):
    """A fresh pseudo-terminal, (master, slave), whose window is rows x columns."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


def program_environment(env=None):
    """A UTF-8 locale and xterm's terminal type, with `env` over them."""
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
                   "LANG": "C.UTF-8", "HOME": os.environ.get("HOME", "/")}
    environment.update(env or {})
    return environment


def read_some(fd):
    """What has come on `fd`; b"" at its end, once the other side is gone, or
    when nothing waits on a descriptor that does not block."""
    try:
        return os.read(fd, 65536)
    except OSError:
        return b""


def end_suite():
    if failures:
        print(f"{failures} check(s) failed")
        sys.exit(1)
    print("all checks passed")
