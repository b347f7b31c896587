/*
 * Builds the scale list for one mode from its size in points at scale 2 and the scale in use.
 */
#include "platform/display_rules/offered_scales.h"

#include <cmath>

#include "platform/display_services.h"

namespace qozvar {

namespace {

// Below this a desktop at scale 2 has no room for ordinary windows.
constexpr std::int64_t kMinHiDpiWidthPoints = 800;
constexpr std::int64_t kMinHiDpiHeightPoints = 480;

}  // namespace

std::vector<double> OfferedScales(std::int64_t pixel_width, std::int64_t pixel_height,
                                  double current_scale, bool runs_now) {
  std::vector<double> scales = {1.0};
  // The points are already rounded here, so 1599x959 pixels still pass as 800x480, while a width
  // of 1598 gives 799 and fails.
  const bool roomy = PointsFromPixels(pixel_width, 2.0) >= kMinHiDpiWidthPoints &&
                     PointsFromPixels(pixel_height, 2.0) >= kMinHiDpiHeightPoints;
  if (roomy || (runs_now && current_scale == 2.0)) {
    scales.push_back(2.0);
  }
  // Leaving out 2 keeps it from slipping past the size test.
  if (std::isfinite(current_scale) && current_scale > 0 && current_scale != 1.0 &&
      current_scale != 2.0) {
    scales.push_back(current_scale);
  }
  return scales;
}

}  // namespace qozvar
