// A mode handle of the X11 back end: keeps what a switch needs after the lists it came from
// are freed.
#pragma once

#include "platform/display_services.h"
#include "platform/x11/x11_configuration.h"

namespace qozvar {

class X11DisplayMode final : public DisplayMode {
 public:
  X11DisplayMode(RROutput output, const X11ModeInfo& info) : output_(output), info_(info) {}

  // On X11 a point is a pixel.
  std::int64_t Width() const override { return info_.width; }
  std::int64_t Height() const override { return info_.height; }
  std::int64_t PixelWidth() const override { return info_.width; }
  std::int64_t PixelHeight() const override { return info_.height; }
  double RefreshRate() const override { return info_.refresh_hz; }

  RROutput output() const { return output_; }
  const X11ModeInfo& info() const { return info_; }

 private:
  RROutput output_;
  X11ModeInfo info_;
};

}  // namespace qozvar
