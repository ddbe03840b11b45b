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
#include "machine/terminal/process_tree.hpp"
#include "machine/terminal/signals.hpp"

namespace kt {
namespace {

// Passed on to the command, which then ends first.
constexpr int kPassedOn[] = {SIGTERM, SIGHUP};
// Without the watch's pipe, how often the wait looks whether the child ended.
constexpr int kUnwatchedPollMs = 50;

// To the command: the shell that runs it and whatever that shell started.
void pass_on(pid_t child, int signal) {
  for (pid_t pid : descendants_of(child)) kill(pid, signal);
  kill(child, signal);
}

}  // namespace

std::string interpreter(const char* program) {
  return strcasecmp(program, "\\COMMAND.COM") == 0 ? "/bin/sh" : program;
}

std::string command_of(const uint8_t* tail, int length) {
  std::string text(reinterpret_cast<const char*>(tail), static_cast<size_t>(std::max(length, 0)));
  if (text.size() >= 2 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c')) text.erase(0, 2);
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

ChildOutcome run_and_wait(const std::string& shell, const std::string& command) {
  std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                             const_cast<char*>(command.c_str()), nullptr};
  ChildOutcome outcome;
  // The child's failure to start comes back through this pipe; a successful
  // exec closes it.
  int report[2];
  if (pipe(report) != 0) {
    outcome.error = kDosNotEnoughMemory;
    return outcome;
  }
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    outcome.error = error == ENOMEM || error == EAGAIN ? kDosNotEnoughMemory : kDosFileNotFound;
    return outcome;
  }
  if (pid == 0) {
    close(report[0]);
    execvp(argv[0], argv.data());
    int error = errno;
    [[maybe_unused]] ssize_t written = write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do got = read(report[0], &exec_error, sizeof exec_error);
  while (got < 0 && errno == EINTR);
  close(report[0]);

  // Signals wake the wait through the watch's pipe (SIGCHLD among them), so
  // none is left unanswered while the child runs.
  int status = 0;
  for (;;) {
    const uint64_t arrived = SignalWatch::take();
    if (arrived & SignalWatch::bit(SIGTSTP)) SignalWatch::stop(false);
    for (int signal : kPassedOn)
      if (arrived & SignalWatch::bit(signal)) pass_on(pid, signal);
    outcome.deferred |= arrived;
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) break;
    pollfd wake{SignalWatch::wake_fd(), POLLIN, 0};
    poll(&wake, wake.fd >= 0 ? 1 : 0, wake.fd >= 0 ? -1 : kUnwatchedPollMs);
  }
  outcome.deferred |= SignalWatch::take();
  outcome.deferred &= ~(SignalWatch::bit(SIGINT) | SignalWatch::bit(SIGQUIT) | SignalWatch::bit(SIGTSTP) |
                        SignalWatch::bit(SIGCONT) | SignalWatch::bit(SIGCHLD));
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (got == static_cast<ssize_t>(sizeof exec_error))
    outcome.error = exec_error == ENOMEM ? kDosNotEnoughMemory : kDosFileNotFound;
  return outcome;
}

}  // namespace kt
