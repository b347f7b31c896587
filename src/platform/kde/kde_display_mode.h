// A KWin mode at one scale. The refresh rate is kept as KWin counts it (millihertz), so a
// switch finds the exact mode again.
#pragma once

#include "platform/display_services.h"

namespace qozvar {

class KdeDisplayMode final : public DisplayMode {
 public:
  KdeDisplayMode(std::int32_t pixel_width, std::int32_t pixel_height,
                 std::int32_t refresh_millihertz, double scale);
  std::int32_t RefreshMillihertz() const { return refresh_millihertz_; }

 private:
  std::int32_t refresh_millihertz_;
};

}  // namespace qozvar
