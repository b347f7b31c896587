/*
 * Starts child processes with their standard streams on /dev/null, reaps them, and supplies the
 * monotonic clock and the sleep used around them. A pid from StartQuietly goes to either
 * WaitForExit or Terminate, once: each reaps the child, after which the system may reuse the
 * number. A failed start travels as -1, which both accept, so RunQuietly can chain its calls
 * unchecked.
 */
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace qozvar::bench {

double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

pid_t StartQuietly(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the spawn call.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp returns the error number itself instead of setting errno.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int WaitForExit(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQuietly(const std::vector<std::string>& args) { return WaitForExit(StartQuietly(args)); }

void Terminate(pid_t pid, double grace_seconds) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const double deadline = NowSeconds() + grace_seconds;
  int status = 0;
  // With WNOHANG, 0 means still running; the pid or an error ends the loop.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (NowSeconds() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie.
      waitpid(pid, &status, 0);
      return;
    }
    SleepSeconds(0.01);
  }
}

void SleepSeconds(double seconds) {
  if (seconds <= 0) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
  // nanosleep writes the unslept time back into left, so a retry does not start over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace qozvar::bench
