#!/usr/bin/env python3
"""Jobs on a bare pseudo-terminal whose window is closed (the master side
hangs up), with the exit status read exactly: a disowned job gets no SIGHUP
and must not die of one: tamsel runs its command at the time, korvel meets
the end of its input; a job that the shell hangs up dies of the SIGHUP, and
under nohup it ignores it and runs on.

    job_control.py BIN_DIR

A session leader plays the shell: it starts the program as a job of its own
(in front or not), passes the SIGHUP of the hang-up on to the job unless it
was disowned, as shells do, and reports the program's status.
"""

import fcntl
import os
import select
import signal
import sys
import termios
import time

from suite_checks import check, end_suite, program_environment, pseudo_terminal, read_some

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
PATIENCE_S = 20  # far beyond any case; only a fault waits this long


def clock_at(hh_mm_ss):
    """A TZ under which the local time of day reads hh_mm_ss now."""
    h, m, s = map(int, hh_mm_ss.split(":"))
    offset = (int(time.time()) % 86400 - (h * 3600 + m * 60 + s)) % 86400
    return "KTZ+%02d:%02d:%02d" % (offset // 3600, offset % 3600 // 60, offset % 60)


class Job:
    """`argv` as a job of a session on a fresh pseudo-terminal, in front or
    not, disowned or not; `ignore_hup` as nohup starts it. The leader
    reports the status."""

    def __init__(self, argv, front, disowned, ignore_hup=False, env=None, workdir="."):
        self.master, slave = pseudo_terminal()
        self.report_r, report_w = os.pipe()
        environment = program_environment(env)
        self.leader = os.fork()
        if self.leader == 0:
            try:
                os.close(self.master)
                os.close(self.report_r)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                # The hang-up may come at once: the leader lives through it.
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
                job = os.fork()
                if job == 0:
                    os.setpgid(0, 0)
                    if front:
                        os.tcsetpgrp(slave, os.getpid())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    signal.signal(signal.SIGHUP, signal.SIG_IGN if ignore_hup else signal.SIG_DFL)
                    for fd in (0, 1, 2):
                        os.dup2(slave, fd)
                    os.chdir(workdir)
                    os.execve(argv[0], argv, environment)
                try:
                    os.setpgid(job, job)
                except OSError:
                    pass  # the job has made its group and run the program already
                os.write(report_w, b"%d\n" % job)
                if not disowned:
                    signal.signal(signal.SIGHUP, lambda *_: os.killpg(job, signal.SIGHUP))
                os.close(slave)
                _, status = os.waitpid(job, 0)
                os.write(report_w, b"%d\n" % os.waitstatus_to_exitcode(status))
            finally:
                os._exit(0)
        os.close(slave)
        os.close(report_w)
        self.output = b""
        self.reports = os.fdopen(self.report_r, "rb", buffering=0)
        self.pid = int(self.reports.readline())
        self.program = argv[0]

    def waiting(self):
        """Whether the program runs and sleeps in a wait of its own (Linux /proc)."""
        try:
            running = os.readlink(f"/proc/{self.pid}/exe") == self.program
            with open(f"/proc/{self.pid}/stat") as f:
                return running and f.read().rsplit(")", 1)[1].split()[0] == "S"
        except OSError:
            return False

    def settle(self):
        deadline = time.monotonic() + PATIENCE_S
        while not self.waiting() and time.monotonic() < deadline:
            time.sleep(0.01)
        return self

    def read(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if not ready:
                continue
            chunk = read_some(self.master)
            if not chunk:
                return
            self.output += chunk

    def shows(self, text, seconds=PATIENCE_S):
        deadline = time.monotonic() + seconds
        while text not in self.output and time.monotonic() < deadline:
            self.read(0.05)
        return text in self.output

    def hang_up(self):
        os.close(self.master)

    def status(self, seconds=PATIENCE_S):
        """The program's exit status (negative: the signal), or 'running'."""
        if not select.select([self.report_r], [], [], seconds)[0]:
            return "running"
        text = self.reports.readline().decode().strip()
        os.waitpid(self.leader, 0)
        return int(text) if text else "no report"


work = os.path.abspath(os.environ.get("WORK", "/tmp"))
marker = os.path.join(work, "job-control-ran")
script = os.path.join(work, "job-control-mark.sh")
with open(script, "w") as f:
    f.write(f"#!/bin/sh\necho ran >{marker}\necho command ran\n")
os.chmod(script, 0o755)


def tamsel(front, disowned, ignore_hup=False):
    """tamsel waiting three seconds for the next minute, then the script."""
    if os.path.exists(marker):
        os.remove(marker)
    env = {"TZ": clock_at("10:58:57")}
    return Job([f"{BIN}/tamsel", "10:59", script], front, disowned, ignore_hup, env, work)


def korvel(front, disowned):
    return Job([f"{BIN}/korvel", "10", "5", "apple", "banana"], front, disowned)


# Disowned in the background, the window closed: the program did not get
# SIGHUP and does not die of one.
job = tamsel(front=False, disowned=True)
check("tamsel in the background: its banner comes out", True, job.shows(b"Tamsel v1.0"))
job.hang_up()
check("tamsel in the background, its terminal gone: its command runs at the time, status 0",
      (0, True), (job.status(), os.path.exists(marker)))

job = korvel(front=False, disowned=True).settle()
job.hang_up()
check("korvel in the background, its terminal gone: the end of its input, status 0", 0, job.status())

# In front, the window closed: the SIGHUP that the shell passes on ends the
# program by it; under nohup it is ignored and the command runs.
job = tamsel(front=True, disowned=False)
check("tamsel in front: its clock shows", True, job.shows(b"Standby"))
job.hang_up()
check("tamsel in front, its terminal gone: dies of SIGHUP", -signal.SIGHUP, job.status())

job = tamsel(front=True, disowned=False, ignore_hup=True)
check("tamsel under nohup in front: its clock shows", True, job.shows(b"Standby"))
job.hang_up()
check("tamsel under nohup, its terminal gone: its command runs at the time, status 0",
      (0, True), (job.status(), os.path.exists(marker)))

job = korvel(front=True, disowned=False)
check("korvel in front: its menu shows", True, job.shows(b"APPLE"))
job.hang_up()
check("korvel in front, its terminal gone: dies of SIGHUP", -signal.SIGHUP, job.status())

end_suite()
