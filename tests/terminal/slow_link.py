#!/usr/bin/env python3
"""A bare pseudo-terminal in place of a terminal emulator, playing a slow
link: answers to the cursor question that come late, keys whose bytes arrive
apart. Runs korvel and tamsel on it, checks what they do and that nothing
reaches whoever reads the terminal after them, and prints the times it
measured (figures, not limits: a busy machine is slower).

    slow_link.py BIN_DIR
"""

import fcntl
import os
import select
import sys
import termios
import time

from suite_checks import check, end_suite, program_environment, pseudo_terminal, read_some

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
QUESTION = b"\x1b[6n"
POLL_S = 0.005


class Session:
    """One program on a fresh pseudo-terminal that is its controlling
    terminal; the harness types on the other side and answers questions."""

    def __init__(self, argv, env=None, answer_after=0.0, answer_row=10, rows=25, columns=80):
        self.master, self.slave = pseudo_terminal(rows, columns)
        environment = program_environment(env)
        self.started = time.monotonic()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        self.output = b""
        self.arrivals = []  # (time, length of the output by then)
        self.answer_after = answer_after
        self.answer_row = answer_row
        self.answers = []  # times at which an answer is due
        self.asked_at = []
        self.status = None
        self.ended_at = None

    def now(self):
        return time.monotonic() - self.started

    def pump(self, seconds):
        """Reads what the program writes and answers its questions, for
        `seconds` or until it ends."""
        until = time.monotonic() + seconds
        while self.status is None:
            left = until - time.monotonic()
            due = [a - time.monotonic() for a in self.answers]
            if left <= 0:
                break
            # A short wait at most: the end of the program shows only in waitpid.
            ready, _, _ = select.select([self.master], [], [], max(0.0, min([left, POLL_S] + due)))
            if ready:
                chunk = read_some(self.master)
                asked = (self.output[-3:] + chunk).count(QUESTION) - self.output[-3:].count(QUESTION)
                self.output += chunk
                self.arrivals.append((self.now(), len(self.output)))
                for _ in range(asked):
                    self.asked_at.append(self.now())
                    self.answers.append(time.monotonic() + self.answer_after)
            for due_at in sorted(self.answers):
                if due_at <= time.monotonic():
                    os.write(self.master, b"\x1b[%d;1R" % self.answer_row)
                    self.answers.remove(due_at)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                self.ended_at = self.now()
                self.read_rest()
        return self

    def read_rest(self):
        """What the program wrote just before it ended, still on its way."""
        while select.select([self.master], [], [], POLL_S)[0]:
            chunk = read_some(self.master)
            if not chunk:
                break
            self.output += chunk
            self.arrivals.append((self.now(), len(self.output)))

    def seen_at(self, text):
        """When `text` had arrived in full, in seconds from the start."""
        end = self.output.find(text) + len(text)
        return next(t for t, length in self.arrivals if length >= end)

    def type(self, data):
        os.write(self.master, data)
        return self

    def finish(self, timeout=5.0):
        self.pump(timeout)
        if self.status is None:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.status = "killed"
        return self.status

    def leftover(self):
        """What the program left unread in the terminal: the next reader's."""
        time.sleep(0.05)
        fcntl.fcntl(self.slave, fcntl.F_SETFL, os.O_NONBLOCK)
        data = b""
        while chunk := read_some(self.slave):
            data += chunk
        os.close(self.slave)
        os.close(self.master)
        return data


def tamsel_usage(answer_after, answer_row=10):
    session = Session([f"{BIN}/tamsel"], answer_after=answer_after, answer_row=answer_row)
    status = session.finish()
    return session, status


# --- The cursor question on a slow link -----------------------------------------
for delay in (0.35, 0.8):
    s, status = tamsel_usage(delay, answer_row=10)
    placed = b"\x1b[10H" in s.output and s.output.index(b"\x1b[10H") < s.output.index(b"Tamsel v1.0")
    check(f"cursor answer after {delay * 1000:.0f} ms: the banner on the row answered, status 0, nothing left",
          (True, 0, b""), (placed, status, s.leftover()))
    if not placed:
        print(f"  what it wrote: {s.output[:300]!r}")
    print(f"  question to the banner shown: {(s.seen_at(b'Tamsel v1.0') - s.asked_at[0]) * 1000:.0f} ms (the "
          f"answer came after {delay * 1000:.0f} ms)")

# Later than the program waits: it guesses (the top-left corner), and the
# answer, when it comes, is read and dropped before the terminal is handed on.
s, status = tamsel_usage(1.3)
check("cursor answer after 1300 ms: guessed, the late answer never reaches the next reader",
      (0, b""), (status, s.leftover()))
print(f"  a terminal that answers too late: the program ended {s.ended_at * 1000:.0f} ms after its start")

# tamsel waiting when a late answer comes: it is not a key for the command.
s = Session([f"{BIN}/tamsel", "00:00", "cat"], answer_after=1.3)
s.pump(2.5)
s.type(b"for the command\n")
s.pump(0.5)
s.type(b"\x04")
status = s.finish()
# (The answer, had the command read it, would show: its terminal echoes.)
check("a late answer while tamsel runs: the command reads only what was typed for it",
      (0, True, False), (status, b"for the command" in s.output, b"10;1R" in s.output))
s.leftover()

# --- Keys split by the link ---------------------------------------------------------
def korvel(env=None, split_ms=60, then=b""):
    s = Session([f"{BIN}/korvel", "10", "5", "a", "b", "c"], env=env)
    s.pump(0.3)
    s.type(b"\x1b")
    s.pump(split_ms / 1000)
    s.type(b"[B")
    s.pump(0.5)
    if then:
        s.type(then)
    return s, s.finish()


s, status = korvel({"ESCDELAY": "100"}, then=b"\r")
check("split arrow (60 ms), ESCDELAY=100: one arrow, the bar on the second line", (2, b""), (status, s.leftover()))
s, status = korvel({"SSH_CONNECTION": "10.0.0.1 5000 10.0.0.2 22"}, split_ms=150, then=b"\r")
check("split arrow (150 ms) in an SSH session: one arrow", (2, b""), (status, s.leftover()))

# Keys typed after the pick stay for the shell.
s = Session([f"{BIN}/korvel", "10", "5", "a", "b"])
s.pump(0.3)
s.type(b"\x1b[B\recho next\r")
status = s.finish()
check("keys after the pick: the next reader gets them", (2, b"echo next\n"), (status, s.leftover()))

# --- Figures: how long a lone Esc takes -------------------------------------------
def esc_time(env):
    times = []
    for _ in range(5):
        s = Session([f"{BIN}/korvel", "10", "5", "a", "b"], env=env)
        s.pump(0.3)
        sent = s.now()
        s.type(b"\x1b")
        shown = None
        while s.status is None and s.now() - sent < 3:
            before = len(s.output)
            s.pump(0.002)
            if shown is None and b"\x1b[?25h" in s.output[before:]:
                shown = s.now()
        s.finish()
        s.leftover()
        times.append(((shown or s.ended_at) - sent, s.ended_at - sent))
    times.sort()
    return times[len(times) // 2]


for label, env in (("local", {}), ("SSH session", {"SSH_TTY": "/dev/pts/9"}), ("ESCDELAY=50", {"ESCDELAY": "50"})):
    shown, ended = esc_time(env)
    print(f"  lone Esc, {label}: terminal handed back after {shown * 1000:.0f} ms, program ended after "
          f"{ended * 1000:.0f} ms (median of 5)")

end_suite()
