#include "kwin_rig.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/env_file.h"
#include "support/shell_quoted.h"

namespace qozvar::testing {

namespace {

// Runs a shell command line; its standard output, "" when it failed.
std::string Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char buffer[4096];
  for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "";
}

}  // namespace

KwinRig::KwinRig(int outputs) {
  const std::string start = std::string(QOZVAR_KWIN_RIG_SCRIPT) + " start " +
                            ShellQuoted(folder_.Path()) + " " + std::to_string(outputs) + " >&2";
  if (std::system(start.c_str()) != 0) return;
  environment_ = ReadEnvFile(folder_ / "env");
}

KwinRig::~KwinRig() {
  const std::string stop =
      std::string(QOZVAR_KWIN_RIG_SCRIPT) + " stop " + ShellQuoted(folder_.Path());
  [[maybe_unused]] const int status = std::system(stop.c_str());
}

std::string KwinRig::Socket() const {
  const auto runtime = environment_.find("XDG_RUNTIME_DIR");
  const auto display = environment_.find("WAYLAND_DISPLAY");
  if (runtime == environment_.end() || display == environment_.end()) return "";
  return runtime->second + "/" + display->second;
}

void KwinRig::KillCompositor() {
  const std::string pid = ReadWholeFile(folder_ / "kwin.pid");
  if (pid.empty()) return;
  kill(-std::stoi(pid), SIGKILL);
}

std::string KwinRig::ScreenDoctor(const std::string& arguments) const {
  // kscreen-doctor is a Qt 5 Wayland client; KSCREEN_BACKEND set makes its applies crash.
  std::string command = "env -u KSCREEN_BACKEND -u DISPLAY QT_QPA_PLATFORM=wayland";
  for (const auto& [name, value] : environment_) command += " " + name + "=" + ShellQuoted(value);
  // Bounded, so that a kscreen-doctor that never gets its answer fails the test early.
  return Output(command + " timeout 30 kscreen-doctor " + arguments + " 2>/dev/null");
}

}  // namespace qozvar::testing
