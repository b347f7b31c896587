/*
 * Runs a private GNOME display server through a shell script and reads its state back as text. The
 * constructor turns the options into a start command and then loads the environment file the
 * script leaves in the scratch folder. From then on Run puts that environment in front of each
 * command, so gdbus and the script's other actions reach this server and not the user's. State
 * parses the gdbus output into plain structs, and the destructor stops the server.
 */
#include "gnome_rig.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/env_file.h"
#include "support/shell_quoted.h"

namespace qozvar::testing {
namespace {

std::vector<double> NumbersIn(const std::string& text) {
  std::vector<double> numbers;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // Pieces without a digit are skipped, so an empty list gives no numbers instead of making stod
    // throw. Leading blanks are fine: "1.0, 1.25" gives 1.0 and 1.25.
    if (item.find_first_of("0123456789") != std::string::npos) numbers.push_back(std::stod(item));
  }
  return numbers;
}

// Parses what `gdbus call ... GetCurrentState` prints.
ReportedState ParseGdbusState(const std::string& text) {
  // Text starting "(uint32 7," gives serial 7; without such a start it stays 0.
  ReportedState state;
  std::smatch match;
  if (std::regex_search(text, match, std::regex(R"(^\(uint32 (\d+),)"))) {
    state.serial = static_cast<unsigned>(std::stoul(match[1]));
  }
  // A monitor opens with its spec in double parentheses; its modes follow it.
  const std::regex token(
      R"(\(\('([^']*)')"
      R"(|\('([^']*)', (\d+), (\d+), ([\d.]+), [\d.]+, \[([^\]]*)\], (?:@a\{sv\} )?\{([^}]*)\}\))"
      R"(|\((-?\d+), (-?\d+), ([\d.]+), (?:uint32 )?\d+, (?:true|false), \[([^\]]*)\])");
  // One pass over the text, where the group that matched tells the kind of item: 1 a monitor, 2 a
  // mode, 8 a logical monitor. Text that fits none is passed over.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      state.monitors.push_back({m[1], {}});
    } else if (m[2].matched && !state.monitors.empty()) {
      // Modes follow their monitor in the text, so the last monitor added owns this one. A mode
      // without the is-current property counts as not current.
      state.monitors.back().modes.push_back(
          {m[2], std::stoi(m[3]), std::stoi(m[4]), std::stod(m[5]), NumbersIn(m[6]),
           m[7].str().find("'is-current': <true>") != std::string::npos});
    } else if (m[8].matched) {
      // Coordinates may be negative. The transform and the primary flag are matched but not kept.
      ReportedLogicalMonitor logical{std::stoi(m[8]), std::stoi(m[9]), std::stod(m[10]), {}};
      const std::string specs = m[11];
      const std::regex connector(R"(\('([^']*)')");
      // The pattern takes only the string right after a parenthesis, which is the connector, and
      // not the other strings of the spec. The iterator refers to both specs and connector, so
      // they have to be named variables.
      for (auto c = std::sregex_iterator(specs.begin(), specs.end(), connector);
           c != std::sregex_iterator(); ++c) {
        logical.connectors.push_back((*c)[1]);
      }
      state.logical_monitors.push_back(std::move(logical));
    }
  }
  return state;
}

}  // namespace

GnomeRigOptions NestedRig(int monitors, std::string modes) {
  GnomeRigOptions options;
  options.monitors = monitors;
  options.modes = std::move(modes);
  return options;
}

GnomeRigOptions HeadlessRig(std::vector<std::string> virtual_monitors) {
  GnomeRigOptions options;
  // The constructor leaves out --monitors for a headless rig, so the default count in monitors has
  // no effect here.
  options.headless = true;
  options.virtual_monitors = std::move(virtual_monitors);
  return options;
}

// The result points into this state, so it lasts no longer than the state does. It is nullptr for
// an unknown connector and for a monitor without a current mode.
const ReportedMode* ReportedState::CurrentMode(const std::string& connector) const {
  for (const ReportedMonitor& monitor : monitors) {
    if (monitor.connector != connector) continue;
    for (const ReportedMode& mode : monitor.modes) {
      if (mode.current) return &mode;
    }
  }
  return nullptr;
}

const ReportedLogicalMonitor* ReportedState::LogicalMonitorOf(const std::string& connector) const {
  for (const ReportedLogicalMonitor& logical : logical_monitors) {
    // Mirrored monitors share one logical monitor, so all its connectors are compared.
    for (const std::string& shown : logical.connectors) {
      if (shown == connector) return &logical;
    }
  }
  return nullptr;
}

GnomeRig::GnomeRig(const GnomeRigOptions& options) {
  std::string command = "GNOME_RIG_OWNER_PID=" + std::to_string(getpid()) + " " +
                        QOZVAR_GNOME_RIG_SCRIPT " start " + ShellQuoted(Folder() + "rig");
  // Takes precedence over headless, and the monitor count is then not passed.
  if (options.shell) {
    command += " --shell";
  } else {
    command += options.headless ? " --headless" : " --nested";
    if (!options.headless) command += " --monitors " + std::to_string(options.monitors);
  }
  if (!options.modes.empty()) command += " --modes " + ShellQuoted(options.modes);
  for (const std::string& size : options.virtual_monitors) command += " --virtual " + size;
  if (options.fractional) command += " --fractional";
  if (options.no_dbus_config) command += " --no-dbus-config";
  if (options.watcher) command += " --watcher --tools " + ShellQuoted(options.tools);
  // Run reads until the pipe closes, and a server left running with the pipe as its output would
  // hold it open.
  Run(command + " >/dev/null");
  environment_ = ReadEnvFile(Folder() + "rig/env");
  if (environment_.empty()) throw std::runtime_error("the GNOME rig wrote no environment");
}

GnomeRig::~GnomeRig() {
  // Does not go through Run, which throws on failure. folder_ is destroyed only after this body,
  // so the script still finds the rig's files.
  std::system((QOZVAR_GNOME_RIG_SCRIPT " stop " + ShellQuoted(Folder() + "rig")).c_str());
}

void GnomeRig::UseInThisProcess() const {
  for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
  unsetenv("DISPLAY");
}

std::string GnomeRig::Run(const std::string& command) const {
  // The variables are arguments of env, so a command may begin with assignments of its own, as the
  // start command and BrightPixels do.
  std::string prefix = "env -u DISPLAY";
  for (const auto& [name, value] : environment_) prefix += " " + name + "=" + ShellQuoted(value);
  FILE* pipe = popen((prefix + " " + command).c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  // Reads to the end before pclose, so the command cannot block on a full pipe.
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), read);
  const int status = pclose(pipe);
  if (status != 0) throw std::runtime_error(command + " failed:\n" + output);
  return output;
}

std::string GnomeRig::GdbusState() const {
  return Run(
      "gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig "
      "-m org.gnome.Mutter.DisplayConfig.GetCurrentState");
}

ReportedState GnomeRig::State() const { return ParseGdbusState(GdbusState()); }

int GnomeRig::Plug(const std::string& size) const {
  return std::stoi(
      Run(QOZVAR_GNOME_RIG_SCRIPT " plug " + ShellQuoted(Folder() + "rig") + " " + size));
}

void GnomeRig::Unplug(int id) const {
  Run(QOZVAR_GNOME_RIG_SCRIPT " unplug " + ShellQuoted(Folder() + "rig") + " " +
      std::to_string(id));
}

void GnomeRig::RestartMutter() const {
  Run(QOZVAR_GNOME_RIG_SCRIPT " restart-mutter " + ShellQuoted(Folder() + "rig"));
}

double GnomeRig::BrightPixels() const {
  const std::string x_display = ReadWholeFile(Folder() + "rig/xvfb.display");
  // After the threshold a pixel is 0 or 1, so mean times area is the count: 20,736 white pixels of
  // 2,073,600 have mean 0.01 and give 20,736 back.
  return std::stod(
      Run("DISPLAY=:" + x_display.substr(0, x_display.find('\n')) +
          " import -window root -crop 1920x1080+0+0 miff:- | convert miff:- -colorspace Gray "
          "-threshold 80% -format '%[fx:mean*w*h]' info:"));
}

pid_t GnomeRig::MutterPid() const {
  // Read from the file on each call, since RestartMutter can change it.
  return static_cast<pid_t>(std::stol(ReadWholeFile(Folder() + "rig/mutter.pid")));
}

}  // namespace qozvar::testing
