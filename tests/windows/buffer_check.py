#!/usr/bin/env python3
"""The wine suite's checks of a console's whole buffer, step by step.

    buffer_check.py NAME KEEPS DUMP0 EXPECTED1 DUMP1 [EXPECTED2 DUMP2 ...]

Each DUMP is `console_cells buffer` of the console after a step; EXPECTED is
a file of the lines the step prints (times as hh:mm:ss, addresses as
####:####; a line <clear> where it clears the screen), or the word SAME for
a step that must leave every cell as it was. For a step that prints, the buffer's lines up to the cursor must be the
lines before it followed by the printed ones, each wrapped at the window's
width, and the cursor must be on the window, so every printed line is on it
or above it in the scroll-back. With KEEPS (1) nothing may be lost; without
(0), lines may leave the top of the buffer, as with any console output.
Prints ok or FAIL for each check; the exit status is the number of FAILs.
"""
import re
import sys

CLEAR = "<clear>"  # in an EXPECTED file: the program clears the screen here


def read_dump(path):
    rows, info = [], None
    for line in open(path, encoding="ascii"):
        line = line.rstrip("\r\n")
        if line.startswith("window "):
            words = line.split()  # window TOP BOTTOM cursor ROW COLUMN
            info = {"top": int(words[1]), "bottom": int(words[2]), "row": int(words[4]), "column": int(words[5])}
        elif line:
            rows.append(line)
    return rows, info


def text(row):
    return "".join(chr(int(row[i:i + 4], 16)) for i in range(0, len(row), 8)).rstrip(" \0")


def mask(line):
    line = re.sub(r"\d{2}:\d{2}:\d{2}", "hh:mm:ss", line)
    return re.sub(r"[0-9A-F]{4}:[0-9A-F]{4}", "####:####", line)


def transcript(rows, info):
    """The buffer's lines up to the cursor's (that one when it holds text)."""
    lines = [mask(text(row)) for row in rows[:info["row"] + 1]]
    if lines and not lines[-1]:
        lines.pop()
    return lines


def wrapped(lines, width):
    out = []
    for line in lines:
        out.extend([line[i:i + width] for i in range(0, len(line), width)] or [""])
    return out


def main(argv):
    name, keeps = argv[1], argv[2] == "1"
    failures = 0

    def check(what, expected, actual, detail=""):
        nonlocal failures
        if expected == actual:
            print(f"ok   {name}: {what}")
            return
        failures += 1
        print(f"FAIL {name}: {what}{detail}")
        print(f"  expected: {expected!r}")
        print(f"  actual:   {actual!r}")

    before_rows, before = read_dump(argv[3])
    steps = argv[4:]
    for i in range(0, len(steps), 2):
        expected_file, dump = steps[i], steps[i + 1]
        step = dump.rsplit(".", 1)[-1]
        rows, info = read_dump(dump)
        if expected_file == "SAME":
            check(f"{step}: every cell of the buffer as before",
                  True, rows == before_rows and info["top"] == before["top"])
        else:
            width = len(rows[0]) // 8
            expected = [line.rstrip("\n") for line in open(expected_file, encoding="utf-8")]
            # Lines before a clear go up into the scroll-back; without one, they go.
            cleared = expected.index(CLEAR) + 1 if CLEAR in expected else 0
            printed = wrapped([line for line in expected if line != CLEAR], width)
            after_clear = wrapped(expected[cleared:], width)
            old, new = transcript(before_rows, before), transcript(rows, info)
            whole = old + printed
            if keeps:
                check(f"{step}: the lines before, then the {len(printed)} printed", whole, new)
            else:
                # What a buffer of `len(rows)` lines can hold of them, the cursor's line aside.
                held = min(len(after_clear), len(rows) - 1)
                check(f"{step}: the last lines before, then the {len(printed)} printed, as many as the buffer holds",
                      whole[-max(len(new), held):], new)
            last = max((row for row, line in enumerate(rows) if text(line)), default=0)
            check(f"{step}: the last line printed and the cursor on the window", True,
                  info["top"] <= min(last, info["row"]) and max(last, info["row"]) <= info["bottom"])
        before_rows, before = rows, info
    return failures


if __name__ == "__main__":
    sys.exit(min(main(sys.argv), 100))
