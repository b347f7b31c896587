// A private KWin started by scripts/kwin-rig.sh for one test binary, and kscreen-doctor run
// against it as an independent reader and writer of its outputs.
#pragma once

#include <map>
#include <string>

#include "support/scratch_folder.h"

namespace qozvar::testing {

class KwinRig {
 public:
  explicit KwinRig(int outputs);
  ~KwinRig();
  KwinRig(const KwinRig&) = delete;
  KwinRig& operator=(const KwinRig&) = delete;

  bool Started() const { return !environment_.empty(); }
  // The compositor's socket as an absolute path.
  std::string Socket() const;
  // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS and HOME of the rig.
  const std::map<std::string, std::string>& Environment() const { return environment_; }
  // Runs kscreen-doctor with these arguments on the rig; its standard output, "" on failure.
  std::string ScreenDoctor(const std::string& arguments) const;
  // Ends KWin at once, as a crash would; its bus stays.
  void KillCompositor();

 private:
  ScratchFolder folder_{"kwin-rig"};
  std::map<std::string, std::string> environment_;
};

}  // namespace qozvar::testing
