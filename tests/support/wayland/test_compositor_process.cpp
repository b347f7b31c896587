#include "test_compositor_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace qozvar::testing {

TestCompositorProcess::TestCompositorProcess(const std::string& executable,
                                             const std::vector<std::string>& lines) {
  int to[2];
  int from[2];
  if (pipe(to) != 0) return;
  if (pipe(from) != 0) {
    close(to[0]);
    close(to[1]);
    return;
  }
  std::vector<std::string> arguments = {executable, "--socket", SocketPath()};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to[0], STDIN_FILENO);
    dup2(from[1], STDOUT_FILENO);
    close(to[0]);
    close(to[1]);
    close(from[0]);
    close(from[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  to_ = to[1];
  from_ = from[0];
  pid_ = pid;
  if (pid < 0 || ReadLine() != "ready") {
    if (pid > 0) kill(pid, SIGKILL);
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid_ = -1;
  }
}

TestCompositorProcess::~TestCompositorProcess() {
  if (to_ >= 0) close(to_);  // end of input ends the compositor
  if (pid_ > 0) {
    for (int tries = 0; tries < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++tries) {
      usleep(20'000);
    }
    if (kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }
  if (from_ >= 0) close(from_);
}

// One line of the compositor's output; "" when it says nothing within five seconds.
std::string TestCompositorProcess::ReadLine() {
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd readable{from_, POLLIN, 0};
    if (poll(&readable, 1, 5000) <= 0) return "";
    char chunk[4096];
    const ssize_t count = read(from_, chunk, sizeof chunk);
    if (count <= 0) return "";
    buffered_.append(chunk, static_cast<std::size_t>(count));
  }
}

std::string TestCompositorProcess::Send(const std::string& line) {
  const std::string sent = line + "\n";
  if (write(to_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return "error";
  std::string answer;
  for (std::string got = ReadLine(); got != "ok"; got = ReadLine()) {
    if (got.empty() || got.rfind("error", 0) == 0) return got.empty() ? "error: no answer" : got;
    answer += got + "\n";
  }
  return answer;
}

}  // namespace qozvar::testing
