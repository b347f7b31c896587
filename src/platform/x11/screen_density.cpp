/*
 * Scales the screen's millimetres with its pixels in integer arithmetic, each axis by itself, and
 * repeats that computation to tell whether a kept reference still explains the screen's current
 * size.
 */
#include "platform/x11/screen_density.h"

#include <algorithm>

namespace qozvar {
namespace {

// 96 dots per inch: 25.4 mm for 96 pixels.
constexpr std::int64_t kDefaultMillimetres = 254;
constexpr std::int64_t kDefaultPixels = 960;

// pixels * reference_mm / reference_pixels, rounded half up, at least 1.
std::int64_t Millimetres(std::int64_t pixels, std::int64_t reference_pixels,
                         std::int64_t reference_mm) {
  if (reference_pixels <= 0 || reference_mm <= 0) {
    reference_pixels = kDefaultPixels;
    reference_mm = kDefaultMillimetres;
  }
  // Doubling both sides adds the half before the division truncates: 1280 pixels at 508 mm per
  // 1920 give 1302400 / 3840 = 339, where the exact value is 338.67.
  const std::int64_t rounded =
      (2 * std::max<std::int64_t>(pixels, 0) * reference_mm + reference_pixels) /
      (2 * reference_pixels);
  return std::max<std::int64_t>(rounded, 1);
}

}  // namespace

ScreenExtent AtDensityOf(const ScreenExtent& reference, std::int64_t width, std::int64_t height) {
  return ScreenExtent{width, height, Millimetres(width, reference.width, reference.width_mm),
                      Millimetres(height, reference.height, reference.height_mm)};
}

ScreenExtent DensityReference(const std::optional<ScreenExtent>& kept, const ScreenExtent& screen) {
  if (kept && AtDensityOf(*kept, screen.width, screen.height) == screen) return *kept;
  return screen;
}

}  // namespace qozvar
