#include "machine/terminal/command_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace kt {
namespace {

using Clock = std::chrono::steady_clock;

struct Helper {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output
};

// Starts `argv` with its standard output in a pipe.
std::optional<Helper> start_with_pipe(const char* const argv[]) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Close-on-exec at once: the helper gets the write end only through dup2.
  for (int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Helper helper;
  const int spawned = posix_spawnp(&helper.pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  helper.output = fds[0];
  return helper;
}

// Reads `fd` into `out` until its end (true) or the deadline (false).
bool read_to_end(int fd, std::string& out, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got == 0) return true;
    if (got > 0) out.append(buf, static_cast<size_t>(got));
    else if (errno != EINTR) return false;
  }
}

// Waits for the helper, killed first when it has not finished; whether it
// exited with status 0 (or was reaped by someone else).
bool exited_well(pid_t pid, bool finished) {
  if (!finished) kill(pid, SIGKILL);
  int status = 0;
  pid_t waited;
  do waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  if (waited != pid) return waited < 0 && errno == ECHILD;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> capture_output(const char* const argv[], int timeout_ms) {
  const std::optional<Helper> helper = start_with_pipe(argv);
  if (!helper) return std::nullopt;
  std::string out;
  const bool finished = read_to_end(helper->output, out, Clock::now() + std::chrono::milliseconds(timeout_ms));
  close(helper->output);
  if (!exited_well(helper->pid, finished) || !finished) return std::nullopt;
  return out;
}

}  // namespace kt
