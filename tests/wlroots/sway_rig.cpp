/*
 * Runs a private sway for tests by way of a shell script, and questions it with swaymsg. The
 * constructor has the script start sway in the rig's own folder and reads back the environment it
 * wrote there; Run puts that environment in front of each command, and Swaymsg and Outputs go
 * through Run. The log and the compositor's pid are read from files in the same folder. Stop,
 * which the destructor calls too, ends the session.
 */
#include "wlroots/sway_rig.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "support/env_file.h"
#include "support/shell_quoted.h"

namespace qozvar::testing {

namespace {

// Returns what the command printed and sets ok, when given, to whether it ended with status zero;
// a pipe that cannot be opened gives an empty string and false.
std::string Capture(const std::string& command, bool* ok) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (pipe == nullptr) {
    if (ok != nullptr) *ok = false;
    return output;
  }
  char buffer[4096];
  while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, read);
  }
  // Released from the pointer first, so that the pipe is closed once and its exit status can be
  // read.
  const int status = pclose(pipe.release());
  if (ok != nullptr) *ok = status == 0;
  return output;
}

std::string Script() { return QOZVAR_SWAY_RIG_SCRIPT; }

}  // namespace

SwayRig::SwayRig(const SwayRigOptions& options) {
  std::string command = "SWAY_RIG_OWNER_PID=" + std::to_string(getpid()) + " " + Script() +
                        " start " + ShellQuoted(folder_.Path()) + " --outputs " +
                        std::to_string(options.outputs) + (options.on_x11 ? " --x11" : "") +
                        " >/dev/null";
  if (std::system(command.c_str()) != 0) return;
  environment_ = ReadEnvFile(folder_ / "env");
  // The script's success is not enough: without any variables from the env file the rig does not
  // count as started.
  started_ = !environment_.empty();
}

SwayRig::~SwayRig() { Stop(); }

void SwayRig::Stop() {
  // Makes a second call harmless, as when a test stops the rig and the destructor follows, and
  // skips a rig that never started.
  if (!started_) return;
  std::system((Script() + " stop " + ShellQuoted(folder_.Path())).c_str());
  started_ = false;
}

void SwayRig::SignalCompositor(int signal) const {
  const std::string pid = ReadWholeFile(folder_ / "sway.pid");
  // Without a pid file's content no signal is sent. std::stoi stops at the first character that is
  // no digit, so a line end after the pid does no harm.
  if (!pid.empty()) kill(std::stoi(pid), signal);
}

std::string SwayRig::Log() const { return ReadWholeFile(folder_ / "sway.log"); }

// Throws std::out_of_range when the environment was not read, so check that the rig started first.
std::string SwayRig::SocketPath() const { return environment_.at("WAYLAND_DISPLAY"); }

// The whole command is quoted as one argument of sh -c, so that each part of a pipeline inside it
// gets the rig's environment. Its error output is dropped.
std::string SwayRig::Run(const std::string& command, bool* ok) const {
  std::string line = "env";
  for (const auto& [name, value] : environment_) line += " " + name + "=" + ShellQuoted(value);
  return Capture(line + " sh -c " + ShellQuoted(command) + " 2>/dev/null", ok);
}

// The arguments reach the shell as they are, so a caller quotes whatever the shell would otherwise
// split or expand.
bool SwayRig::Swaymsg(const std::string& arguments) const {
  bool ok = false;
  Run("swaymsg " + arguments, &ok);
  return ok;
}

std::vector<SwayOutput> SwayRig::Outputs() const {
  // jq prints one line per output with tab-separated cells; their order here is the order of the
  // field indexes below.
  const std::string report = Run(
      "swaymsg -r -t get_outputs | jq -r '.[] | [.name, .active, .rect.x, .rect.y, .rect.width, "
      ".rect.height, .scale, .current_mode.width, .current_mode.height, .current_mode.refresh, "
      ".make, .model, .serial] | @tsv'");
  std::vector<SwayOutput> outputs;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() < 10) continue;
    // std::getline gives no cell after a final tab, so an output with an empty serial yields 12
    // cells; padding to 13 keeps fields[12] in range.
    fields.resize(13);
    SwayOutput output;
    output.name = fields[0];
    output.active = fields[1] == "true";
    output.x = std::stoll(fields[2]);
    output.y = std::stoll(fields[3]);
    output.width = std::stoll(fields[4]);
    output.height = std::stoll(fields[5]);
    output.scale = std::stod(fields[6]);
    output.pixel_width = std::stoll(fields[7]);
    output.pixel_height = std::stoll(fields[8]);
    output.refresh_millihertz = std::stoll(fields[9]);
    output.make = fields[10];
    output.model = fields[11];
    output.serial = fields[12];
    outputs.push_back(output);
  }
  return outputs;
}

bool SwayRig::CloseOutput(const std::string& name) const {
  const std::string command = Script() + " close-output " + ShellQuoted(folder_.Path()) + " " +
                              ShellQuoted(name) + " " + ShellQuoted(QOZVAR_XTOOL) +
                              " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace qozvar::testing
