#include "machine/terminal/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "machine/machine.hpp"
#include "machine/terminal/signals.hpp"
#include "machine/terminal/tty.hpp"

namespace kt {
namespace {

// Passed on to the command's group, which then ends first.
constexpr int kPassedOn[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// While the command runs, this program learns this often whether its job
// came to the foreground (a shell's fg sends no signal to a running job), and
// without the watch's pipe whether the command ended.
constexpr int kLookMs = 200;

// The command's process group and the terminal they may share.
class CommandJob {
 public:
  CommandJob(pid_t group, int terminal_fd) : group_(group), terminal_(terminal_fd) {}

  // When this program's job is in front: the terminal goes to the command.
  void hand_on() const {
    if (terminal_ >= 0 && tcgetpgrp(terminal_) == getpgrp()) set_foreground_group(terminal_, group_);
  }
  // When the command's group is in front: the terminal comes back to this job.
  void take_back() const {
    if (terminal_ >= 0 && tcgetpgrp(terminal_) == group_) set_foreground_group(terminal_, getpgrp());
  }
  void signal(int number) const { kill(-group_, number); }
  // The command stopped (Ctrl-Z, or it read the terminal from the
  // background): this program's job stops with it, as the shell must see;
  // continued, the command goes on too.
  void stop_with_it() const {
    take_back();
    SignalWatch::stop(true);
    continue_it();
  }
  void continue_it() const {
    hand_on();
    signal(SIGCONT);
  }

 private:
  pid_t group_;
  int terminal_;
};

// In the child: a process group of its own, in front when the parent's job
// is, then the shell. The signal mask is the parent's again for the shell.
[[noreturn]] void become_command(std::vector<char*>& argv, int terminal_fd, int report_fd) {
  setpgid(0, 0);
  if (terminal_fd >= 0 && tcgetpgrp(terminal_fd) == getpgid(getppid())) set_foreground_group(terminal_fd, getpid());
  execvp(argv[0], argv.data());
  int error = errno;
  [[maybe_unused]] ssize_t written = write(report_fd, &error, sizeof error);
  _exit(127);
}

bool stopped_by_terminal(int status) {
  if (!WIFSTOPPED(status)) return false;
  const int signal = WSTOPSIG(status);
  return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// Starts the command in a child of its own. The child's failure to start
// comes back through `report_fd`, which a successful exec closes. -1 when
// there is no child, with the MS-DOS error in `error`.
pid_t start_command(std::vector<char*>& argv, int terminal_fd, int& report_fd, int& error) {
  int report[2];
  if (pipe(report) != 0) {
    error = kDosNotEnoughMemory;
    return -1;
  }
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    become_command(argv, terminal_fd, report[1]);
  }
  const int fork_error = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    error = fork_error == ENOMEM || fork_error == EAGAIN ? kDosNotEnoughMemory : kDosFileNotFound;
    return -1;
  }
  report_fd = report[0];
  return pid;
}

// The MS-DOS error of an exec that failed, read from the child's report;
// kDosOk when it started.
int exec_error(int report_fd) {
  int error = 0;
  ssize_t got;
  do got = read(report_fd, &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report_fd);
  if (got != static_cast<ssize_t>(sizeof error)) return kDosOk;
  return error == ENOMEM ? kDosNotEnoughMemory : kDosFileNotFound;
}

// Waits for the command to end, passing on the signals that arrive and
// stopping with it. Signals wake the wait through the watch's pipe (SIGCHLD
// among them), so none is left unanswered while the child runs; those for
// this process are added to `deferred`. Returns the wait status.
int wait_for_command(const CommandJob& job, pid_t pid, int terminal_fd, uint64_t& deferred) {
  int status = 0;
  for (;;) {
    const uint64_t arrived = SignalWatch::take();
    for (int signal : kPassedOn)
      if (arrived & SignalWatch::bit(signal)) job.signal(signal);
    if (arrived & SignalWatch::bit(SIGTSTP)) {
      job.signal(SIGTSTP);
      job.stop_with_it();
    } else if (arrived & SignalWatch::bit(SIGCONT)) {
      job.continue_it();
    }
    deferred |= arrived;
    const pid_t waited = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (waited == pid && stopped_by_terminal(status)) {
      job.stop_with_it();
      continue;
    }
    if ((waited == pid && !WIFSTOPPED(status)) || (waited < 0 && errno != EINTR)) return status;
    pollfd wake{SignalWatch::wake_fd(), POLLIN, 0};
    const bool watched = wake.fd >= 0;
    if (poll(&wake, watched ? 1 : 0, watched && terminal_fd < 0 ? -1 : kLookMs) == 0) job.hand_on();
  }
}

}  // namespace

std::string interpreter(const char* program) {
  return strcasecmp(program, "\\COMMAND.COM") == 0 ? "/bin/sh" : program;
}

ChildOutcome run_and_wait(const std::string& shell, const std::string& command, int terminal_fd) {
  std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                             const_cast<char*>(command.c_str()), nullptr};
  ChildOutcome outcome;
  int report_fd = -1;
  const pid_t pid = start_command(argv, terminal_fd, report_fd, outcome.error);
  if (pid < 0) return outcome;
  // Both sides make the group and hand the terminal on, so that neither
  // order of their running leaves the command reading from the background.
  setpgid(pid, pid);
  const CommandJob job(pid, terminal_fd);
  job.hand_on();
  const int error = exec_error(report_fd);
  const int status = wait_for_command(job, pid, terminal_fd, outcome.deferred);
  job.take_back();
  outcome.deferred |= SignalWatch::take();
  outcome.deferred &= ~(SignalWatch::bit(SIGINT) | SignalWatch::bit(SIGQUIT) | SignalWatch::bit(SIGTSTP) |
                        SignalWatch::bit(SIGCONT) | SignalWatch::bit(SIGCHLD));
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.error = error;
  return outcome;
}

}  // namespace kt
