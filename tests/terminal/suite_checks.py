"""What the Python suites share, as suite_lib.sh does for the shell's: named
checks that print ok or FAIL with what differed, and the suite's verdict."""

import sys

failures = 0


def check(name, expected, actual):
    global failures
    if expected == actual:
        print(f"ok   {name}")
    else:
        failures += 1
        print(f"FAIL {name}\n  expected: {expected!r}\n  actual:   {actual!r}")


def end_suite():
    if failures:
        print(f"{failures} check(s) failed")
        sys.exit(1)
    print("all checks passed")
