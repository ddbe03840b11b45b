// Job control for the terminal machine's unit tests: a body runs in a child
// process that leads a session of its own with a pty as its controlling
// terminal, so that another job can be put in front of it as a shell does.
// The body's failed checks come back to the test as failures.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "tests/unit/pty.hpp"

namespace kt::test {

class Session {
 public:
  explicit Session(int report_fd) : report_(report_fd) {}

  // A failed check: its text goes back to the test.
  void expect(bool ok, const std::string& what) {
    if (ok) return;
    const std::string line = what + "\n";
    [[maybe_unused]] ssize_t written = write(report_, line.data(), line.size());
  }

  // Another job comes in front at the terminal `fd`, as a shell's fg puts it.
  void other_job_in_front(int fd) {
    if (other_ > 0) return;
    other_ = fork();
    if (other_ == 0) {
      close(report_);
      setpgid(0, 0);
      pause();
      _exit(0);
    }
    setpgid(other_, other_);
    give_terminal(fd, other_);
  }
  // This job is in front again.
  void back_in_front(int fd) {
    give_terminal(fd, getpgrp());
    if (other_ > 0) {
      kill(other_, SIGKILL);
      waitpid(other_, nullptr, 0);
    }
    other_ = -1;
  }

 private:
  static void give_terminal(int fd, pid_t group) {
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(fd, group);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }

  int report_;
  pid_t other_ = -1;
};

// Runs `body` in a session whose controlling terminal is the slave side of
// `pty`; the body gets the session and a descriptor of the terminal.
inline void in_session(const Pty& pty, const std::function<void(Session&, int)>& body) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    setsid();
    const int terminal = open(pty.name().c_str(), O_RDWR);  // the first terminal a leader opens is its own
    ioctl(terminal, TIOCSCTTY, 0);
    Session session(report[1]);
    session.expect(terminal >= 0 && tcgetpgrp(terminal) == getpgrp(), "the pty is the session's terminal");
    body(session, terminal);
    session.back_in_front(terminal);
    _exit(0);
  }
  close(report[1]);
  std::string failures;
  char buf[256];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) failures.append(buf, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the session's body ended by signal or status " << status;
}

}  // namespace kt::test
