/*
 * Turns pixel sizes into points and holds the values of one mode, with width and height swapped
 * once, at construction, for a quarter turn. Points are worked out from the stored pixels on each
 * call, so they follow the same orientation.
 */
#include "platform/display_services.h"

#include <cmath>
#include <utility>

namespace qozvar {

std::int64_t PointsFromPixels(std::int64_t pixels, double scale) {
  // Replaced before the division, so zero or NaN cannot reach it. 1366 pixels at 1.5 give 910.67,
  // hence 911 points.
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  return std::llround(static_cast<double>(pixels) / scale);
}

// A quarter-turned 1920x1080 mode is stored as 1080x1920.
DisplayMode::DisplayMode(std::int64_t pixel_width, std::int64_t pixel_height, double refresh_hz,
                         double scale, std::string key, Orientation orientation)
    : pixel_width_(orientation == Orientation::kQuarterTurned ? pixel_height : pixel_width),
      pixel_height_(orientation == Orientation::kQuarterTurned ? pixel_width : pixel_height),
      refresh_hz_(refresh_hz),
      scale_(scale),
      key_(std::move(key)) {}

std::int64_t DisplayMode::PixelWidth() const { return pixel_width_; }
std::int64_t DisplayMode::PixelHeight() const { return pixel_height_; }
double DisplayMode::RefreshRate() const { return refresh_hz_; }
double DisplayMode::Scale() const { return scale_; }
const std::string& DisplayMode::Key() const { return key_; }
std::int64_t DisplayMode::Width() const { return PointsFromPixels(pixel_width_, scale_); }
std::int64_t DisplayMode::Height() const { return PointsFromPixels(pixel_height_, scale_); }

}  // namespace qozvar
