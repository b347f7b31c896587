/*
 * Starts, watches and ends the processes of the end-to-end tests. Both ways of running a program
 * fork through Spawn: RunCommand reads the output until it ends and collects the status, while
 * TrayProgram leaves the process running, sends its output to a log and collects the status later.
 * VirtualDesktop has a script set up a desktop in a fresh folder and reads from there the
 * environment in which further programs run. The folder goes with the desktop, so a program that
 * logs into it has to end first.
 */
#include "desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/env_file.h"

namespace qozvar::e2e {
namespace {

std::vector<std::string> EnvironmentLines(const Environment& environment) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : environment) lines.push_back(name + "=" + value);
  return lines;
}

// The pointers lead into texts, which has to outlive them unchanged. execve reads up to the null
// at the end.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program as found on the environment's PATH (a name with a slash stays as it is).
std::string FindProgram(const std::string& name, const Environment& environment) {
  if (name.find('/') != std::string::npos || !environment.count("PATH")) return name;
  std::istringstream folders(environment.at("PATH"));
  std::string folder;
  // execve does not search PATH, so it is done here. The first match wins, which lets the programs
  // in the folder VirtualDesktop puts in front replace the system's.
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return name;
}

// fork + execve with the child's output sent to output_fd. Everything is prepared before the
// fork: the test process has other threads, so the child calls only async-signal-safe functions.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& environment, int output_fd) {
  std::vector<std::string> arguments = argv;
  arguments[0] = FindProgram(argv[0], environment);
  std::vector<std::string> lines = EnvironmentLines(environment);
  std::vector<char*> arg_pointers = Pointers(arguments);
  std::vector<char*> env_pointers = Pointers(lines);
  const pid_t pid = fork();
  if (pid == 0) {
    // In a group of its own the child is spared signals meant for the test's group, such as
    // Ctrl+C.
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(output_fd, STDOUT_FILENO);
    dup2(output_fd, STDERR_FILENO);
    // Daemons started by the child must not hold the test's pipes open.
    close_range(3, ~0U, 0);
    execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    // execve returns when it fails. exit could flush stdio buffers copied from the test process
    // and so print their text twice; _exit does not.
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

int ExitStatusOf(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& environment,
                         std::chrono::milliseconds limit) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = Spawn(argv, environment, pipe_fds[1]);
  // While this copy of the write end is open, read would not report the end of the output.
  close(pipe_fds[1]);
  CommandResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd readable{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    // After a timeout or an interrupted poll the time left is worked out anew; once it is used up,
    // the next pass kills the command.
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    result.output.append(buffer, static_cast<size_t>(count));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_status = killed ? -1 : ExitStatusOf(status);
  if (killed) {
    result.output += "\n[" + argv.front() + " was still running after " +
                     std::to_string(limit.count()) + " ms and was killed]\n";
  }
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tried before the clock, so it is tested at least once, even with a limit of
  // 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A file that is missing or cannot be read gives an empty text, not an error. Reading to the end
// of the stream suits /proc as well, whose files report size 0.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Environment ProgramEnvironment(const Environment& rig) {
  Environment environment = rig;
  environment["PATH"] = std::getenv("PATH");
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

VirtualDesktop::VirtualDesktop(const DesktopOptions& options) {
  // mkdtemp writes the chosen name over the six X, so the text has to be writable.
  std::string pattern = (std::filesystem::temp_directory_path() / "qozvar-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::filesystem::create_directories(stand_in_bin());

  std::vector<std::string> argv;
  if (options.panel.empty()) {
    script_ = QOZVAR_SCRIPTS_DIR "/virtual-desktop.sh";
    argv = {script_,
            "start",
            folder_.string(),
            "--outputs",
            std::to_string(options.outputs),
            "--tools",
            QOZVAR_DESKTOP_TOOLS_DIR};
    if (!options.watcher) argv.push_back("--no-watcher");
    if (options.trayer) argv.push_back("--trayer");
  } else {
    script_ = QOZVAR_SCRIPTS_DIR "/" + options.panel_rig;
    argv = {script_, "start", folder_.string(), options.panel, "--tools", QOZVAR_DESKTOP_TOOLS_DIR};
    if (!options.look.empty()) argv.insert(argv.end(), {"--look", options.look});
  }
  // The script gets PATH and nothing else, so the DISPLAY and the session bus address of the
  // session that runs the tests are not passed on to it.
  const CommandResult started = RunCommand(argv, {{"PATH", std::getenv("PATH")}});
  if (started.exit_status != 0) {
    // A constructor that throws gets no destructor call, so the folder is removed here.
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("the virtual desktop did not start:\n" + started.output);
  }
  environment_ = testing::ReadEnvFile(folder_ / "env");
  environment_["PATH"] = stand_in_bin().string() + ":" + std::getenv("PATH");
  environment_["LANG"] = "C";
}

VirtualDesktop::~VirtualDesktop() {
  RunCommand({script_, "stop", folder_.string()}, {{"PATH", std::getenv("PATH")}});
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor,
  // which would end the test process.
  std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path VirtualDesktop::config_home() const {
  return environment_.at("XDG_CONFIG_HOME");
}

std::string VirtualDesktop::Xrandr(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"xrandr"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const CommandResult result = RunCommand(argv, environment_);
  if (result.exit_status != 0) throw std::runtime_error("xrandr failed:\n" + result.output);
  return result.output;
}

TrayProgram::TrayProgram(const std::string& executable, const VirtualDesktop& desktop)
    : TrayProgram(executable, desktop.folder(), desktop.environment()) {}

TrayProgram::TrayProgram(const std::string& executable, const std::filesystem::path& folder,
                         const Environment& environment)
    : TrayProgram(std::vector<std::string>{executable}, folder, environment) {}

TrayProgram::TrayProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                         const Environment& environment) {
  // Each run of one test gets its own log.
  std::string log_name = (folder / "program-XXXXXX.log").string();
  // 4 is the length of ".log", which mkstemps leaves in place behind the X it replaces.
  const int log_fd = mkstemps(log_name.data(), 4);
  if (log_fd < 0) throw std::runtime_error("cannot create a log in " + folder.string());
  log_ = log_name;
  pid_ = Spawn(argv, environment, log_fd);
  close(log_fd);
}

TrayProgram::~TrayProgram() {
  // Once waitpid has collected the process, the system may give its id to another one, which kill
  // would then hit.
  if (ended_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void TrayProgram::Terminate() const { kill(pid_, SIGTERM); }

bool TrayProgram::Reaped() {
  // WNOHANG makes this a look without waiting. wait_status_ is meaningful from the moment ended_
  // is set, and a second waitpid for the same child would fail.
  if (!ended_ && waitpid(pid_, &wait_status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

// No value means that the program still runs after the limit; -1 means that a signal ended it.
std::optional<int> TrayProgram::WaitForExit(std::chrono::milliseconds limit) {
  if (!WaitUntil([&] { return Reaped(); }, limit)) return std::nullopt;
  return ExitStatusOf(wait_status_);
}

std::optional<std::string> TrayProgram::Ending() {
  if (!Reaped()) return std::nullopt;
  if (WIFSIGNALED(wait_status_))
    return "killed by signal " + std::to_string(WTERMSIG(wait_status_));
  return "exit status " + std::to_string(ExitStatusOf(wait_status_));
}

std::string TrayProgram::Log() const { return ReadFile(log_); }

}  // namespace qozvar::e2e
