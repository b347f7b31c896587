// A compositor's mode at one scale, with what a configuration needs to set it again: the
// output it was listed for and the mode as the protocol counts it (millihertz).
#pragma once

#include <string>

#include "platform/display_services.h"
#include "platform/wayland/wayland_outputs.h"

namespace qozvar::wayland {

class WaylandDisplayMode final : public DisplayMode {
 public:
  // The key: "1920x1080@60000/1.25", written the same in every locale; the sizes are turned
  // with the output's transform.
  WaylandDisplayMode(const Output& output, const OutputMode& mode, double scale);

  const std::string& Connector() const { return connector_; }
  const OutputMode& Mode() const { return mode_; }

 private:
  std::string connector_;
  OutputMode mode_;
};

}  // namespace qozvar::wayland
