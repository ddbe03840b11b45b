"""A program on a pseudo-terminal, driven as a user at a terminal would drive
it: keys are bytes written to the master side, a resize is a new window size
(the kernel sends SIGWINCH), and a cursor-position question (ESC [ 6 n) is
answered at once. Everything the program writes is kept with the time it
arrived, so callers can time it and count its bytes.

Python 3 standard library only (Linux: the exit is watched through a pidfd)."""

import fcntl
import os
import select
import signal
import struct
import termios
import time

CURSOR_QUESTION = b"\x1b[6n"
# A terminal sends the arrow keys as ESC O x while the program has switched
# the cursor keys to application mode (DECCKM), as ESC [ x otherwise.
APPLICATION_KEYS_ON = b"\x1b[?1h"
APPLICATION_KEYS_OFF = b"\x1b[?1l"
ARROWS = {"up": b"A", "down": b"B", "right": b"C", "left": b"D"}

# Variables that would make a program talk to something other than the bare
# pseudo-terminal (a multiplexer, a remote link) or change its key timing.
UNWANTED_ENVIRONMENT = ("TMUX", "TMUX_PANE", "STY", "SSH_TTY", "SSH_CONNECTION", "ESCDELAY", "NO_COLOR", "COLUMNS",
                        "LINES")


def window_size(rows, columns):
    return struct.pack("HHHH", rows, columns, 0, 0)


class PtyProgram:
    """One run of `argv` on a fresh pseudo-terminal of rows x columns."""

    def __init__(self, argv, rows=24, columns=80, term="xterm-256color", cursor=None, env=None):
        # The cursor is where a shell leaves it after some use: on the last row.
        self.cursor_answer = b"\x1b[%d;%dR" % (cursor or (rows, 1))
        self.output = bytearray()
        self.last_output = None  # perf_counter() of the latest chunk
        self.application_keys = False
        self.exited_at = None
        self.status = None
        self.rusage = None
        self.started = time.perf_counter()
        pid, fd = os.forkpty()
        if pid == 0:
            self._exec_child(argv, rows, columns, term, env or {})
        self.pid, self.fd = pid, fd
        self._pidfd = os.pidfd_open(pid)

    @staticmethod
    def _exec_child(argv, rows, columns, term, env):
        try:
            # The size is set before the program starts, so that it never sees another.
            fcntl.ioctl(0, termios.TIOCSWINSZ, window_size(rows, columns))
            for name in UNWANTED_ENVIRONMENT:
                os.environ.pop(name, None)
            os.environ["TERM"] = term
            os.environ.update(env)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)

    # --- Reading -------------------------------------------------------------

    def _take(self, chunk, now):
        seen = len(self.output)
        self.output += chunk
        self.last_output = now
        # A sequence may have been split between chunks: each is looked for
        # where it ends in the new bytes, so none is counted twice.
        questions = bytes(self.output[max(0, seen - len(CURSOR_QUESTION) + 1):])
        for _ in range(questions.count(CURSOR_QUESTION)):
            os.write(self.fd, self.cursor_answer)
        recent = bytes(self.output[max(0, seen - len(APPLICATION_KEYS_ON) + 1):])
        on, off = recent.rfind(APPLICATION_KEYS_ON), recent.rfind(APPLICATION_KEYS_OFF)
        if on != off:
            self.application_keys = on > off

    def _pump(self, timeout):
        """Reads what is there within `timeout` seconds; notes an exit. False
        when nothing more can come (the program has gone and the terminal is
        drained)."""
        watched = [self.fd] if self.fd is not None else []
        if self.exited_at is None:
            watched.append(self._pidfd)
        if not watched:
            return False
        ready, _, _ = select.select(watched, [], [], max(timeout, 0))
        now = time.perf_counter()
        if self._pidfd in ready:
            self.exited_at = now
        if self.fd in ready:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # EIO: the program's side is closed
                chunk = b""
            if chunk:
                self._take(chunk, now)
            else:
                os.close(self.fd)
                self.fd = None
        return True

    def wait_for(self, text, timeout=5.0):
        """Seconds from the start to the moment `text` has shown, or None."""
        deadline = time.perf_counter() + timeout
        while text not in self.output:
            left = deadline - time.perf_counter()
            if left <= 0 or not self._pump(left):
                return None
        return self.last_output - self.started

    def settle(self, quiet=0.1, timeout=5.0, first=None):
        """Reads until nothing has come for `quiet` seconds (or the terminal
        is closed); the first byte is waited for `first` seconds when given.
        Returns the bytes read and the perf_counter() of the last of them
        (None when none came)."""
        before = len(self.output)
        start = time.perf_counter()
        deadline = start + timeout
        last = None
        while True:
            wait = quiet if last or first is None else first
            left = min((last or start) + wait, deadline) - time.perf_counter()
            if left <= 0:
                break
            length = len(self.output)
            if not self._pump(left):
                break
            if len(self.output) > length:
                last = self.last_output
        return bytes(self.output[before:]), last

    # --- Driving -------------------------------------------------------------

    def press(self, key):
        """Writes a key as a terminal sends it: "up", "down", "left", "right",
        or bytes as they are (b"\\r" for Enter, b"\\x1b" for Esc)."""
        if isinstance(key, str):
            key = (b"\x1bO" if self.application_keys else b"\x1b[") + ARROWS[key]
        os.write(self.fd, key)
        return time.perf_counter()

    def resize(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, window_size(rows, columns))
        return time.perf_counter()

    def wait_exit(self, timeout=10.0):
        """Waits until the program has ended, draining its output: the
        perf_counter() of its exit, or None after `timeout` seconds."""
        deadline = time.perf_counter() + timeout
        while self.exited_at is None:
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            self._pump(left)
        self._reap()
        return self.exited_at

    def _reap(self):
        if self.status is None:
            _, self.status, self.rusage = os.wait4(self.pid, 0)

    # --- What the program costs ------------------------------------------------

    def cpu_seconds(self):
        """CPU time used so far (all threads), in seconds, to the nanosecond
        where the kernel keeps schedstat."""
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def context_switches(self):
        """(voluntary, involuntary) context switches so far, all threads. A
        voluntary one is a sleep, so a wake-up after it; an involuntary one
        is a preemption while running (by any other work on the machine)."""
        counts = [0, 0]
        for task in os.listdir(f"/proc/{self.pid}/task"):
            with open(f"/proc/{self.pid}/task/{task}/status") as f:
                for line in f:
                    for i, name in enumerate(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        if line.startswith(name + ":"):
                            counts[i] += int(line.split()[1])
        return tuple(counts)

    def close(self):
        """Ends the program (SIGKILL) if it still runs, and frees the terminal."""
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._reap()
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        os.close(self._pidfd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def watch(programs, seconds):
    """Lets several programs run for `seconds`, reading what they write."""
    deadline = time.perf_counter() + seconds
    while (left := deadline - time.perf_counter()) > 0:
        open_fds = {p.fd: p for p in programs if p.fd is not None}
        if not open_fds:
            time.sleep(left)
            return
        ready, _, _ = select.select(list(open_fds), [], [], left)
        for fd in ready:
            open_fds[fd]._pump(0)
