/*
 * Forks the test compositor with its standard input and output on two pipes and talks to it line
 * by line. The constructor starts the child and waits for its "ready" line, after which Command
 * writes one line and collects what comes back through ReadLine. Bytes read past the current line
 * stay in buffer_ for the next call, so commands and answers must strictly alternate. The
 * destructor ends the child by closing its input, and Kill ends it by signal.
 */
#include "test_compositor_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace qozvar::testing {

namespace {

constexpr int kAnswerTimeoutMs = 5000;
constexpr const char* kSocketName = "wayland-test";

}  // namespace

TestCompositorProcess::TestCompositorProcess(const std::string& executable,
                                             const std::string& runtime_folder,
                                             const std::vector<std::string>& lines) {
  socket_ = runtime_folder + (runtime_folder.ends_with('/') ? "" : "/") + kSocketName;
  int input[2];
  int output[2];
  if (pipe(input) != 0) return;
  if (pipe(output) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  std::vector<std::string> arguments{executable, "--socket", kSocketName};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[0]);
    // The child must drop its own copy of the write end, or it would never see end of input when
    // the parent closes its copy.
    close(input[1]);
    close(output[0]);
    close(output[1]);
    setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. The pipe then closes, ReadLine returns "error compositor ended"
    // and started_ stays false.
    _exit(127);
  }
  close(input[0]);
  // Without this the parent would itself hold the pipe open, and a dead child would show as a
  // timeout instead of end of file.
  close(output[1]);
  to_child_ = input[1];
  from_child_ = output[0];
  started_ = pid_ > 0 && ReadLine() == "ready";
}

TestCompositorProcess::~TestCompositorProcess() {
  if (to_child_ >= 0) close(to_child_);  // end of input ends the compositor
  if (pid_ > 0) {
    // Gives the child up to 100 x 20 ms = 2 s to end by itself before it is killed.
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(20'000);
    if (kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }
  if (from_child_ >= 0) close(from_child_);
}

std::string TestCompositorProcess::ReadLine() {
  for (;;) {
    if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    pollfd descriptor{.fd = from_child_, .events = POLLIN, .revents = 0};
    // The limit holds for each wait, so a line that arrives in pieces gets a fresh 5 s after each
    // piece.
    if (poll(&descriptor, 1, kAnswerTimeoutMs) <= 0) return "error no answer";
    char chunk[4096];
    const ssize_t count = read(from_child_, chunk, sizeof chunk);
    if (count <= 0) return "error compositor ended";
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

std::string TestCompositorProcess::Command(const std::string& line) {
  const std::string sent = line + "\n";
  if (write(to_child_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
    return "error cannot write";
  }
  std::string answer;
  for (;;) {
    std::string next = ReadLine();
    if (next == "ok") return answer;
    if (next.starts_with("error")) return next;
    answer += next + "\n";
  }
}

void TestCompositorProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Makes a second Kill do nothing and lets the destructor skip its wait; the pipes stay open
  // until then.
  pid_ = -1;
}

}  // namespace qozvar::testing
