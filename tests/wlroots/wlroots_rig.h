// A private wlroots compositor for one test: sway (scripts/sway-rig.sh), with swaymsg as the
// independent view of its outputs, or phoc (scripts/phoc-rig.sh), with wlr-randr.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar::testing {

enum class WlrootsCompositor { kSway, kPhoc };

struct WlrootsRigOptions {
  int outputs = 2;
  bool on_x11 = false;  // outputs are Xvfb windows (sway: and can be removed)
  WlrootsCompositor compositor = WlrootsCompositor::kSway;
};

// One output as `swaymsg -t get_outputs` reports it; wlr-randr (phoc) tells no make, model and
// serial, and its logical size is the pixel size at the scale.
struct WlrootsOutput {
  std::string name;
  bool active = false;
  std::int64_t x = 0;  // layout rectangle, logical pixels
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double scale = 1;
  std::int64_t pixel_width = 0;  // current mode
  std::int64_t pixel_height = 0;
  std::int64_t refresh_millihertz = 0;
  std::string make;
  std::string model;
  std::string serial;
};

class WlrootsRig {
 public:
  explicit WlrootsRig(const WlrootsRigOptions& options = {});
  ~WlrootsRig();
  WlrootsRig(const WlrootsRig&) = delete;
  WlrootsRig& operator=(const WlrootsRig&) = delete;

  bool started() const { return started_; }
  const std::string& folder() const { return folder_.Path(); }
  std::string Log() const;  // the compositor's output, for failure messages
  // The compositor's socket as an absolute path, for a client in this process.
  std::string SocketPath() const;
  // NAME=VALUE pairs a client of the rig runs with (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, bus, HOME).
  const std::map<std::string, std::string>& Environment() const { return environment_; }

  // The standard output of a shell command run in the rig's environment; `ok` false when it
  // exits with another status than 0.
  std::string Run(const std::string& command, bool* ok = nullptr) const;
  // swaymsg with these arguments (quoted by the caller); true when sway says it succeeded.
  bool Swaymsg(const std::string& arguments) const;
  // The outputs as swaymsg (sway) or wlr-randr (phoc) reports them.
  std::vector<WlrootsOutput> Outputs() const;
  // Ends the rig now (a lost compositor); the destructor then has nothing left to stop.
  void Stop();
  // Sends the compositor alone this signal (SIGTERM: its own end; SIGKILL: a crash); its bus
  // stays.
  void SignalCompositor(int signal) const;
  // Removes an output of an on_x11 sway rig by closing its window.
  bool CloseOutput(const std::string& name) const;

 private:
  std::string Script() const;
  std::string CompositorFile(const std::string& extension) const;  // "sway.log", "phoc.pid"
  std::vector<WlrootsOutput> WlrRandrOutputs() const;

  WlrootsCompositor compositor_;
  ScratchFolder folder_{"wlroots"};
  std::map<std::string, std::string> environment_;
  bool started_ = false;
};

}  // namespace qozvar::testing
