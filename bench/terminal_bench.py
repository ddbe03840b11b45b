#!/usr/bin/env python3
"""korvel beside `dialog --menu`, `whiptail --menu`, a process that only
prints the menu's words and the floor (a static C program that makes one
write, built with the programs), and tamsel beside `sleep`, each on its own
pseudo-terminal of 80 x 24 (TERM=xterm-256color), driven with keys and
resizes as a user would. The menu programs run in turn, run by run, so that
the machine's noise hits all of them alike. Prints one table, the ratios to
the baseline process and the goals with whether each is met.

    terminal_bench.py BIN_DIR      (BIN_DIR holds korvel and tamsel)

BENCH_QUICK=1 makes fewer runs and shorter waits, to try changes quickly."""

import datetime
import os
import sys
import time

from ptyrun import PtyProgram, watch
from spread import spread

QUICK = os.environ.get("BENCH_QUICK", "") not in ("", "0")
RUNS = 6 if QUICK else 40
IDLE_SECONDS = 3 if QUICK else 10
TAMSEL_SECONDS = 12 if QUICK else 60

ITEMS = ["ONE", "TWO", "THREE"]
# The last item's text, less a first letter that a program may colour apart.
SHOWN = b"HREE"
ENVIRONMENT = {"LANG": "C.UTF-8"}
ESC, ENTER = b"\x1b", b"\r"
PAINT_QUIET = 0.15  # seconds without output that end a paint
KEY_QUIET = 0.05
RESIZE_WAIT = 2.0  # some programs redraw only some time after a resize
# Down, Down, Up, Up moves the bar over all three items in every program
# (not all of them wrap); the first round warms up.
KEY_ROUNDS = 3
RESIZES = [("80x24 -> 100x30", 30, 100), ("100x30 -> 80x24", 24, 80)]

BASELINE = "baseline"
FLOOR = "static floor"
MENUS = ["korvel", "dialog", "whiptail"]


def commands(bin_dir):
    return {
        FLOOR: [os.path.join(bin_dir, "startup_floor")],
        BASELINE: ["printf", "".join(f" {item} \\n" for item in ITEMS)],
        "korvel": [os.path.join(bin_dir, "korvel"), "10", "5", *ITEMS],
        "dialog": ["dialog", "--no-items", "--menu", "Pick", "10", "30", "3", *ITEMS],
        "whiptail": ["whiptail", "--noitem", "--menu", "Pick", "10", "30", "3",
                     *[word for item in ITEMS for word in (item, "")]],
    }


class Figures:
    """Lists of figures by program and measure."""

    def __init__(self):
        self.values = {}

    def add(self, program, measure, value):
        if value is not None:
            self.values.setdefault((program, measure), []).append(value)

    def get(self, program, measure):
        return self.values.get((program, measure), [])


def ms(later, earlier):
    return None if later is None or earlier is None else (later - earlier) * 1000


def start(program, name, figures):
    """Waits for the menu; notes the time to it and the first paint's bytes."""
    shown = program.wait_for(SHOWN)
    program.settle(PAINT_QUIET)
    if shown is None:
        return False
    figures.add(name, "start", shown * 1000)
    figures.add(name, "paint", len(program.output))
    return True


def keyed_run(argv, name, figures):
    """The bar moved with Down and Up, two resizes, then Esc."""
    with PtyProgram(argv, env=ENVIRONMENT) as program:
        if not start(program, name, figures):
            return
        for round_ in range(KEY_ROUNDS):
            for key in ("down", "down", "up", "up"):
                program.press(key)
                sent, _ = program.settle(KEY_QUIET)
                if key == "down" and round_ > 0:
                    figures.add(name, "down", len(sent))
        for label, rows, columns in RESIZES:
            resized = program.resize(rows, columns)
            sent, last = program.settle(PAINT_QUIET, first=RESIZE_WAIT)
            figures.add(name, f"resize bytes {label}", len(sent))
            figures.add(name, f"resize ms {label}", ms(last, resized))
        pressed = program.press(ESC)
        figures.add(name, "esc", ms(program.wait_exit(), pressed))


def enter_run(argv, name, figures):
    with PtyProgram(argv, env=ENVIRONMENT) as program:
        if start(program, name, figures):
            pressed = program.press(ENTER)
            figures.add(name, "enter", ms(program.wait_exit(), pressed))


def baseline_run(argv, name, figures):
    with PtyProgram(argv, env=ENVIRONMENT) as program:
        start(program, name, figures)
        program.wait_exit()


TIMEOUT_SECONDS = 2


def timeout_run(argv, figures):
    """korvel with KORVEL_OPTIONS=TIMEOUT: the wake-ups from the menu shown to
    the end that the time-out brings, and when that end comes."""
    env = dict(ENVIRONMENT, KORVEL_OPTIONS=f"TIMEOUT={TIMEOUT_SECONDS}")
    with PtyProgram(argv, env=env) as program:
        if program.wait_for(SHOWN) is None:
            return
        program.settle(PAINT_QUIET)
        woken = program.context_switches()[0]
        ended = program.wait_exit(TIMEOUT_SECONDS + 5)
        if ended is None:
            return
        figures.add("korvel", "timeout wakeups", program.rusage.ru_nvcsw - woken)
        figures.add("korvel", "timeout end", (ended - program.started) * 1000)


def idle(runs, seconds, figures, prefix):
    """CPU time and wake-ups of programs left alone for `seconds`, side by
    side (they wait, so they do not disturb each other)."""
    programs = {name: PtyProgram(argv, env=env) for name, (argv, env, _) in runs.items()}
    try:
        for name, program in programs.items():
            if runs[name][2]:
                program.wait_for(runs[name][2])
            program.settle(PAINT_QUIET)
        before = {name: (p.cpu_seconds(), p.context_switches()) for name, p in programs.items()}
        watch(programs.values(), seconds)
        for name, program in programs.items():
            cpu, switches = program.cpu_seconds(), program.context_switches()
            figures.add(name, f"{prefix} cpu", (cpu - before[name][0]) * 1000)
            figures.add(name, f"{prefix} wakeups", switches[0] - before[name][1][0])
            figures.add(name, f"{prefix} preemptions", switches[1] - before[name][1][1])
    finally:
        for program in programs.values():
            program.close()


# --- tamsel ----------------------------------------------------------------------

# tamsel's clock reads this at the start: a time zone shifts it there, so
# that both waiting phases can run their whole time whenever the bench runs.
SHIFTED_START = datetime.datetime(2026, 1, 5, 10, 0, 0)


def tamsel_time_words(now, seconds):
    """Time words that keep tamsel in its hour phase and in its minute phase
    for `seconds` from `now` (with a margin to start)."""
    margin = seconds + 5
    next_hour = now.replace(minute=0, second=0, microsecond=0) + datetime.timedelta(hours=1)
    minute = now.minute + 1 + int(margin + now.second) // 60
    return f"{next_hour.hour:02d}:00", f"{now.hour:02d}:{minute:02d}"


def shifted_zone(start):
    """A TZ value under which the local time of day reads `start` now."""
    wanted = start.hour * 3600 + start.minute * 60 + start.second
    offset = (int(time.time()) - wanted) % 86400
    return f"KTZ+{offset // 3600:02d}:{offset % 3600 // 60:02d}:{offset % 60:02d}"


def tamsel_runs(tamsel, seconds):
    """The two waiting phases, on a clock that reads SHIFTED_START at the start."""
    hour, minute = tamsel_time_words(SHIFTED_START, seconds)
    env = dict(ENVIRONMENT, TZ=shifted_zone(SHIFTED_START))
    return {"sleep": (["sleep", str(seconds + 30)], ENVIRONMENT, b""),
            "tamsel hour": ([tamsel, hour, "true"], env, b"Standby"),
            "tamsel minute": ([tamsel, minute, "true"], env, b"Standby")}


# --- The table ---------------------------------------------------------------------

def number(value, digits):
    return f"{value:.{digits}f}"


def cell(values, digits, with_spread, base=None):
    figures = spread(values)
    if not figures:
        return "-"
    median, p10, p90 = figures
    text = number(median, digits)
    if with_spread:
        text += f" ({number(p10, digits)}-{number(p90, digits)})"
    if base and median and base[0]:
        text += f" x{median / base[0]:.2f}"
    return text


def menu_rows():
    """(label, measure, digits, with spread, ratio to the baseline)."""
    rows = [("start to menu text, ms", "start", 2, True, True),
            ("start, times the static floor", "start", 3, False, FLOOR),
            ("first paint, bytes", "paint", 0, False, True),
            ("bytes per Down (steady)", "down", 1, True, False)]
    for label, _, _ in RESIZES:
        rows.append((f"resize {label}, bytes", f"resize bytes {label}", 0, False, False))
        rows.append((f"resize {label}, ms", f"resize ms {label}", 3, True, False))
    rows += [("Esc to exit, ms", "esc", 2, True, False),
             ("Enter to exit, ms", "enter", 2, True, False),
             (f"idle {IDLE_SECONDS} s: CPU ms", "idle cpu", 3, False, False),
             (f"idle {IDLE_SECONDS} s: wake-ups", "idle wakeups", 0, False, False),
             (f"idle {IDLE_SECONDS} s: preemptions", "idle preemptions", 0, False, False)]
    return rows


def print_table(figures, columns, tamsel_columns):
    width = 27
    lines = [f"{'':34}" + "".join(f"{name:>{width}}" for name in columns)]
    for label, measure, digits, with_spread, ratio in menu_rows():
        if ratio == FLOOR:
            cells = [floor_ratio(figures, name, measure, digits) for name in columns]
            lines.append(f"{label:34}" + "".join(f"{c:>{width}}" for c in cells))
            continue
        base = spread(figures.get(BASELINE, measure)) if ratio else None
        cells = [cell(figures.get(name, measure), digits, with_spread, base) for name in columns]
        lines.append(f"{label:34}" + "".join(f"{c:>{width}}" for c in cells))
    lines.append(f"{'':34}" + "".join(f"{name:>{width}}" for name in tamsel_columns))
    for phase in ("hour", "minute"):
        for label, kind, digits in (("CPU ms", "cpu", 3), ("wake-ups", "wakeups", 0),
                                     ("preemptions", "preemptions", 0)):
            names = ["sleep", f"tamsel {phase}"]
            cells = [cell(figures.get(name, f"tamsel {kind}"), digits, False) for name in names]
            lines.append(f"{f'{phase} phase {TAMSEL_SECONDS} s: {label}':34}" +
                         "".join(f"{c:>{width}}" for c in cells))
    print("\n".join(lines))


def floor_ratio(figures, program, measure, digits):
    """A program's median as a multiple of the static floor's."""
    mine, floor = median(figures, program, measure), median(figures, FLOOR, measure)
    return "-" if mine is None or not floor else f"x{mine / floor:.{digits}f}"


def median(figures, program, measure):
    figures = spread(figures.get(program, measure))
    return figures[0] if figures else None


def goals(figures):
    """(goal, met, what was measured)."""
    def med(program, measure):
        return median(figures, program, measure)

    start, base, floor = med("korvel", "start"), med(BASELINE, "start"), med(FLOOR, "start")
    down = sum(figures.get("korvel", "down")) / max(1, len(figures.get("korvel", "down")))
    esc = spread(figures.get("korvel", "esc"))
    found = [("start within 5 % of the baseline process",
              start is not None and base is not None and start <= base * 1.05,
              f"{start:.2f} ms against {base:.2f} ms" if start and base else "not measured"),
             ("start within 1.10 times the static floor (aim: 1.05)",
              start is not None and floor is not None and start <= floor * 1.10,
              f"{start:.2f} ms against {floor:.2f} ms: x{start / floor:.3f}" if start and floor else "not measured"),
             ("at most 40 bytes per Down (3 items of width 7)", down <= 40, f"{down:.1f} bytes on average")]
    for label, _, _ in RESIZES:
        took, sent = med("korvel", f"resize ms {label}"), med("korvel", f"resize bytes {label}")
        whiptail = med("whiptail", f"resize bytes {label}")
        if None in (took, sent, whiptail):
            found.append((f"resize {label} redrawn in under 1 ms, in fewer bytes than whiptail", False, "no redraw"))
            continue
        found.append((f"resize {label} redrawn in under 1 ms, in fewer bytes than whiptail",
                      took < 1 and sent < whiptail, f"{took:.3f} ms, {sent:.0f} bytes against whiptail's {whiptail:.0f}"))
    found.append(("Esc ends korvel within 25 ms (90th percentile)", esc is not None and esc[2] <= 25,
                  f"{esc[2]:.2f} ms" if esc else "not measured"))
    wakeups, preempted = med("korvel", "idle wakeups"), med("korvel", "idle preemptions")
    found.append(("korvel does not wake while it waits", wakeups == 0,
                  f"{wakeups} wake-ups ({preempted} preemptions) in {IDLE_SECONDS} s"))
    # The wait's one wake-up is the time-out itself.
    woke, end = med("korvel", "timeout wakeups"), med("korvel", "timeout end")
    found.append((f"korvel's TIMEOUT={TIMEOUT_SECONDS} ends in one wake-up, on time",
                  woke is not None and woke <= 1 and abs(end - TIMEOUT_SECONDS * 1000) < 100,
                  f"{woke} wake-ups, the end {end:.0f} ms after the start" if woke is not None else "not measured"))
    # The hour phase shows the clock every 10 s, the minute phase each second.
    for phase, interval in (("hour", 10), ("minute", 1)):
        woke, preempted = med(f"tamsel {phase}", "tamsel wakeups"), med(f"tamsel {phase}", "tamsel preemptions")
        limit = TAMSEL_SECONDS // interval + 1
        found.append((f"tamsel's {phase} phase wakes only when its clock changes (every {interval} s)",
                      woke is not None and woke <= limit,
                      f"{woke} wake-ups ({preempted} preemptions) in {TAMSEL_SECONDS} s, at most {limit}"))
    return found


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    bin_dir = sys.argv[1]
    argvs = commands(bin_dir)
    figures = Figures()
    print(f"{RUNS} runs of each menu program, interleaved; then {IDLE_SECONDS} s idle; then tamsel "
          f"{TAMSEL_SECONDS} s (load before: {os.getloadavg()[0]:.2f})", flush=True)
    for _ in range(RUNS):
        baseline_run(argvs[FLOOR], FLOOR, figures)
        baseline_run(argvs[BASELINE], BASELINE, figures)
        for name in MENUS:
            keyed_run(argvs[name], name, figures)
            enter_run(argvs[name], name, figures)
    idle_runs = {name: (argvs[name], ENVIRONMENT, SHOWN) for name in MENUS}
    idle_runs[BASELINE] = (["sleep", str(IDLE_SECONDS + 30)], ENVIRONMENT, b"")
    idle(idle_runs, IDLE_SECONDS, figures, "idle")
    for _ in range(3):
        timeout_run(argvs["korvel"], figures)
    idle(tamsel_runs(os.path.join(bin_dir, "tamsel"), TAMSEL_SECONDS), TAMSEL_SECONDS, figures, "tamsel")

    print()
    print_table(figures, [FLOOR, BASELINE] + MENUS, ["sleep", "tamsel"])
    print(f"\nstatic floor: a static C program that writes the three words once (start, paint); baseline: printf\n"
          f"of the three words; sleep (idle). Medians, (p10-p90), "
          f"xN: ratio to the baseline. Wake-ups: voluntary context switches (sleeps ended);\n"
          f"preemptions: involuntary ones, the processor taken while running (by other work, or by the\n"
          f"reader that the program's output woke). Load after: {os.getloadavg()[0]:.2f}")
    print("\nGoals")
    for goal, met, measured in goals(figures):
        print(f"  [{'met' if met else 'NOT met'}] {goal}: {measured}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
