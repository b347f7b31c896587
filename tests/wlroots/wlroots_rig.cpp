/*
 * Runs a private sway or phoc through a shell script and reads its outputs back with command line
 * tools, a view that does not pass through the code under test. The constructor starts the script
 * and loads the environment file from the rig's folder; later commands run under that environment,
 * and the socket path comes from it. Reports from swaymsg and wlr-randr are parsed into the same
 * struct, so tests can treat both compositors alike.
 */
#include "wlroots/wlroots_rig.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "support/env_file.h"
#include "support/shell_quoted.h"

namespace qozvar::testing {

namespace {

// Returns what the command printed, even when it failed. ok may be null; otherwise it tells
// whether the exit status was 0.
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
  // Closed by hand because the status is needed. Without the release the deleter would close the
  // stream a second time.
  const int status = pclose(pipe.release());
  if (ok != nullptr) *ok = status == 0;
  return output;
}

bool IsPhoc(WlrootsCompositor compositor) { return compositor == WlrootsCompositor::kPhoc; }

}  // namespace

std::string WlrootsRig::Script() const {
  return IsPhoc(compositor_) ? QOZVAR_PHOC_RIG_SCRIPT : QOZVAR_SWAY_RIG_SCRIPT;
}

std::string WlrootsRig::CompositorFile(const std::string& extension) const {
  return folder_ / ((IsPhoc(compositor_) ? "phoc." : "sway.") + extension);
}

WlrootsRig::WlrootsRig(const WlrootsRigOptions& options) : compositor_(options.compositor) {
  // The assignment in front of the script is shell syntax that sets the variable for that one
  // command.
  std::string command = (IsPhoc(compositor_) ? "PHOC_RIG_OWNER_PID=" : "SWAY_RIG_OWNER_PID=") +
                        std::to_string(getpid()) + " " + Script() + " start " +
                        ShellQuoted(folder_.Path()) + " --outputs " +
                        std::to_string(options.outputs) + (options.on_x11 ? " --x11" : "") +
                        " >/dev/null";
  if (std::system(command.c_str()) != 0) return;
  environment_ = ReadEnvFile(folder_ / "env");
  // A script that succeeds but leaves no environment still counts as not started.
  started_ = !environment_.empty();
}

WlrootsRig::~WlrootsRig() { Stop(); }

// Clearing started_ lets the destructor follow an explicit Stop without running the script twice.
void WlrootsRig::Stop() {
  if (!started_) return;
  std::system((Script() + " stop " + ShellQuoted(folder_.Path())).c_str());
  started_ = false;
}

// Goes past the script and leaves started_ set, so the script's stop still runs later. Without a
// pid on file nothing is sent.
void WlrootsRig::SignalCompositor(int signal) const {
  const std::string pid = ReadWholeFile(CompositorFile("pid"));
  if (!pid.empty()) kill(std::stoi(pid), signal);
}

std::string WlrootsRig::Log() const { return ReadWholeFile(CompositorFile("log")); }

// Throws if the variable is missing, as after a failed start, so check started() first.
std::string WlrootsRig::SocketPath() const { return environment_.at("WAYLAND_DISPLAY"); }

// Quoting the whole command as one argument of sh -c keeps its pipes and && inside the rig's
// environment. For a pipeline, ok reflects its last command.
std::string WlrootsRig::Run(const std::string& command, bool* ok) const {
  std::string line = "env";
  for (const auto& [name, value] : environment_) line += " " + name + "=" + ShellQuoted(value);
  return Capture(line + " sh -c " + ShellQuoted(command) + " 2>/dev/null", ok);
}

bool WlrootsRig::Swaymsg(const std::string& arguments) const {
  bool ok = false;
  Run("swaymsg " + arguments, &ok);
  return ok;
}

std::vector<WlrootsOutput> WlrootsRig::Outputs() const {
  if (IsPhoc(compositor_)) return WlrRandrOutputs();
  const std::string report = Run(
      "swaymsg -r -t get_outputs | jq -r '.[] | [.name, .active, .rect.x, .rect.y, .rect.width, "
      ".rect.height, .scale, .current_mode.width, .current_mode.height, .current_mode.refresh, "
      ".make, .model, .serial] | @tsv'");
  std::vector<WlrootsOutput> outputs;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    // The first ten cells are converted below and must exist. getline yields no cell after a final
    // tab, so an empty serial leaves 12 fields, and the resize adds the empty ones back.
    if (fields.size() < 10) continue;
    fields.resize(13);
    WlrootsOutput output;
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

// wlr-randr's report: a line "NAME \"description\"" per output, then indented lines
// "Enabled: yes", "WxH px, R Hz (current)", "Position: X,Y", "Scale: S".
std::vector<WlrootsOutput> WlrootsRig::WlrRandrOutputs() const {
  std::vector<WlrootsOutput> outputs;
  std::istringstream lines(Run("wlr-randr"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') {
      outputs.emplace_back().name = line.substr(0, line.find(' '));
      continue;
    }
    if (outputs.empty()) continue;
    WlrootsOutput& output = outputs.back();
    double hz = 0;
    if (line.find("Enabled: yes") != std::string::npos) {
      output.active = true;
    } else if (line.find("(current)") != std::string::npos &&
               std::sscanf(line.c_str(), " %ldx%ld px, %lf Hz", &output.pixel_width,
                           &output.pixel_height, &hz) >= 2) {
      // Two conversions are enough, since a line may give no rate; hz then stays 0. A rate of
      // 59.94 is stored as 59940.
      output.refresh_millihertz = std::llround(hz * 1000);
    } else if (std::sscanf(line.c_str(), " Position: %ld,%ld", &output.x, &output.y) == 2) {
    } else {
      // All remaining lines end up here; sscanf writes the scale only when the text matches.
      std::sscanf(line.c_str(), " Scale: %lf", &output.scale);
    }
  }
  // The desktop size is computed, not read, and only after the loop, when both mode and scale are
  // known: 1920 at scale 2 gives 960.
  for (WlrootsOutput& output : outputs) {
    output.width = std::llround(static_cast<double>(output.pixel_width) / output.scale);
    output.height = std::llround(static_cast<double>(output.pixel_height) / output.scale);
  }
  return outputs;
}

// True means only that the script succeeded; a client still has to pump to see the output go.
bool WlrootsRig::CloseOutput(const std::string& name) const {
  const std::string command = Script() + " close-output " + ShellQuoted(folder_.Path()) + " " +
                              ShellQuoted(name) + " " + ShellQuoted(QOZVAR_XTOOL) +
                              " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace qozvar::testing
