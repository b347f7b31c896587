// A mode handle of the X11 back end: keeps what a switch needs after the lists it came from
// are freed.
#pragma once

#include <string>

#include "platform/display_services.h"
#include "platform/x11/x11_configuration.h"

namespace qozvar {

// On X11 a point is a pixel: every mode is at scale 1. The key is the RandR mode's id; the
// sizes are turned when the output's CRTC turns them.
class X11DisplayMode final : public DisplayMode {
 public:
  X11DisplayMode(const X11Output& output, const X11ModeInfo& info)
      : DisplayMode(info.width, info.height, info.refresh_hz, 1.0, std::to_string(info.id),
                    output.turned ? Orientation::kQuarterTurned : Orientation::kAsListed),
        output_(output.output),
        info_(info) {}

  RROutput output() const { return output_; }
  const X11ModeInfo& info() const { return info_; }

 private:
  RROutput output_;
  X11ModeInfo info_;
};

}  // namespace qozvar
