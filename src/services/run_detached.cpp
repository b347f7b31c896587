#include "services/run_detached.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace qozvar {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Exists, is not a directory, holds at least one byte and may be executed by this user.
bool CanStart(const std::string& candidate) {
  struct stat status {};
  return stat(candidate.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && status.st_size >= 1 &&
         access(candidate.c_str(), X_OK) == 0;
}

bool FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos && CanStart(name)) return true;
  if (name.starts_with('/') || name.starts_with("./")) return false;
  const char* search_path = std::getenv("PATH");
  if (search_path == nullptr) return false;
  std::string_view entries(search_path);
  while (!entries.empty()) {
    const auto colon = entries.find(':');
    const std::string_view entry = entries.substr(0, colon);
    entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
    if (entry.empty()) continue;
    std::string candidate(entry);
    if (candidate.back() != '/') candidate.push_back('/');
    if (CanStart(candidate + name)) return true;
  }
  return false;
}

// The middle process: starts the program's process, reports its id and ends at once, so the
// program is not a child of the caller. Only async-signal-safe calls from here to the exec: the
// caller may have other threads, one of which may hold the allocator's lock. (The C library's
// execvp builds its candidate paths on the stack and allocates nothing.)
[[noreturn]] void RunMiddleProcess(int id_write, int exit_write, const char* directory,
                                   char* const* argv) {
  const pid_t program = fork();
  if (program == 0) {
    // The program holds the write end until it ends, which the waiting caller sees as EOF.
    if (exit_write >= 0) fcntl(exit_write, F_SETFD, 0);
    // A directory that cannot be entered leaves the program in the caller's directory.
    if (directory != nullptr && chdir(directory) != 0) {
    }
    execvp(argv[0], argv);
    _exit(1);
  }
  const std::int32_t id = program;
  ssize_t sent = -1;
  while (program > 0 && (sent = write(id_write, &id, sizeof id)) < 0 && errno == EINTR) {
  }
  _exit(sent == static_cast<ssize_t>(sizeof id) ? 0 : 1);
}

bool ReadId(int fd, std::int32_t& id) {
  ssize_t count = -1;
  while ((count = read(fd, &id, sizeof id)) < 0 && errno == EINTR) {
  }
  return count == static_cast<ssize_t>(sizeof id) && id > 0;
}

// Reads until every holder of the pipe's write end has closed it, or until the time is up.
void WaitForEnd(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd watched{fd, POLLIN, 0};
    const int ready =
        poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (ready == 0) continue;
    char buffer[256];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EINTR)) return;
  }
}

bool Start(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& working_directory, std::chrono::milliseconds wait_for_exit) {
  if (!FindProgram(program)) return false;
  // Everything the new processes use is made here, before fork.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* directory = working_directory.empty() ? nullptr : working_directory.c_str();

  int id_pipe[2];
  if (pipe2(id_pipe, O_CLOEXEC) != 0) return false;
  // Waiting is a courtesy to the caller: without its pipe the program still starts.
  int exit_pipe[2] = {-1, -1};
  const bool waiting = wait_for_exit.count() > 0 && pipe2(exit_pipe, O_CLOEXEC) == 0;

  const pid_t middle = fork();
  if (middle == 0) RunMiddleProcess(id_pipe[1], exit_pipe[1], directory, argv.data());
  close(id_pipe[1]);
  if (waiting) close(exit_pipe[1]);
  std::int32_t id = 0;
  const bool started = middle > 0 && ReadId(id_pipe[0], id);
  close(id_pipe[0]);
  if (middle > 0) {
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (waiting) {
    if (started) WaitForEnd(exit_pipe[0], wait_for_exit);
    close(exit_pipe[0]);
  }
  return started;
}

}  // namespace

// args   = sep* (arg sep*)*
// arg    = '"' any-but-quote* ('"' | before LF or end when no quote follows) | non-sep+
std::vector<std::string> SplitParameters(std::string_view parameters) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < parameters.size()) {
    if (IsSeparator(parameters[i])) {
      ++i;
    } else if (parameters[i] == '"') {
      const std::size_t start = i + 1;
      const std::size_t quote = parameters.find('"', start);
      const std::size_t end = quote != std::string_view::npos
                                  ? quote
                                  : std::min(parameters.find('\n', start), parameters.size());
      arguments.emplace_back(parameters.substr(start, end - start));
      i = quote != std::string_view::npos ? quote + 1 : end;
    } else {
      const std::size_t start = i;
      while (i < parameters.size() && !IsSeparator(parameters[i])) ++i;
      arguments.emplace_back(parameters.substr(start, i - start));
    }
  }
  return arguments;
}

bool RunDetached(const std::string& program, std::string_view parameters,
                 const std::string& working_directory) {
  return Start(program, SplitParameters(parameters), working_directory,
               std::chrono::milliseconds{0});
}

bool RunDetachedArgs(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& working_directory,
                     std::chrono::milliseconds wait_for_exit) {
  return Start(program, arguments, working_directory, wait_for_exit);
}

}  // namespace qozvar
