// A private GNOME display server (scripts/gnome-rig.sh) for one test, and an independent look
// at it: Mutter's state as gdbus reads it.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar::testing {

struct GnomeRigOptions {
  bool headless = false;
  bool shell = false;  // GNOME Shell headless with its tray extension, on virtual_monitors
  int monitors = 2;    // nested
  std::string modes;   // nested: MUTTER_DEBUG_DUMMY_MODE_SPECS
  std::vector<std::string> virtual_monitors;  // headless
  bool fractional = false;
  bool no_dbus_config = false;
  bool watcher = false;
  std::string tools;  // folder of qozvar-sni-watcher, with watcher
};

// The nested rig with `monitors` dummy monitors of `modes` (Mutter's default modes when empty).
GnomeRigOptions NestedRig(int monitors, std::string modes = "");
// The headless rig with these virtual monitors.
GnomeRigOptions HeadlessRig(std::vector<std::string> virtual_monitors);

// One monitor as gdbus reports it.
struct ReportedMode {
  std::string id;
  int width = 0;
  int height = 0;
  double refresh_rate = 0;
  std::vector<double> scales;
  bool current = false;
};
struct ReportedMonitor {
  std::string connector;
  std::vector<ReportedMode> modes;
};
struct ReportedLogicalMonitor {
  int x = 0;
  int y = 0;
  double scale = 1;
  std::vector<std::string> connectors;
};
struct ReportedState {
  unsigned serial = 0;
  std::vector<ReportedMonitor> monitors;
  std::vector<ReportedLogicalMonitor> logical_monitors;
  const ReportedMode* CurrentMode(const std::string& connector) const;
  const ReportedLogicalMonitor* LogicalMonitorOf(const std::string& connector) const;
};

class GnomeRig {
 public:
  // Starts the rig; throws std::runtime_error when it does not come up.
  explicit GnomeRig(const GnomeRigOptions& options = {});
  ~GnomeRig();
  GnomeRig(const GnomeRig&) = delete;
  GnomeRig& operator=(const GnomeRig&) = delete;

  const std::string& Folder() const { return folder_.Path(); }
  // What a client of the rig runs with (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, ...).
  const std::map<std::string, std::string>& Environment() const { return environment_; }
  // Points this process's session bus and Wayland display at the rig (and away from any X).
  void UseInThisProcess() const;

  // GetCurrentState as `gdbus call` prints it, and parsed.
  std::string GdbusState() const;
  ReportedState State() const;

  // Headless rigs: plugs a virtual monitor (returns its id for Unplug) and unplugs it.
  int Plug(const std::string& size) const;
  void Unplug(int id) const;
  pid_t MutterPid() const;
  // Nested rigs: how many pixels of the first 1920x1080 of Mutter's output on Xvfb are near
  // white. The empty desktop is dark; windows and dialogs of clients are light.
  double BrightPixels() const;
  // Starts Mutter again after it ended (or ends it first), with the same options.
  void RestartMutter() const;

 private:
  std::string Run(const std::string& command) const;

  ScratchFolder folder_{"gnome-rig"};
  std::map<std::string, std::string> environment_;
};

}  // namespace qozvar::testing
