/*
 * Builds a display mode from KWin's integer values and gives it a key made of the same size,
 * refresh rate and scale.
 */
#include "platform/kde/kde_display_mode.h"

#include <charconv>
#include <string>

namespace qozvar {

namespace {

// "1920x1080@60000/1.25": the mode and the scale, written the same in every locale.
std::string KeyOf(std::int32_t pixel_width, std::int32_t pixel_height,
                  std::int32_t refresh_millihertz, double scale) {
  // to_chars writes the shortest text that reads back as the same double, which fits in 32
  // characters, so its error code is not looked at.
  char scale_text[32];
  const auto end = std::to_chars(scale_text, scale_text + sizeof scale_text, scale).ptr;
  return std::to_string(pixel_width) + 'x' + std::to_string(pixel_height) + '@' +
         std::to_string(refresh_millihertz) + '/' + std::string(scale_text, end);
}

}  // namespace

// The base gets hertz (59940 becomes 59.94), while the integer is kept beside it for exact
// comparison.
KdeDisplayMode::KdeDisplayMode(std::int32_t pixel_width, std::int32_t pixel_height,
                               std::int32_t refresh_millihertz, double scale)
    : DisplayMode(pixel_width, pixel_height, refresh_millihertz / 1000.0, scale,
                  KeyOf(pixel_width, pixel_height, refresh_millihertz, scale)),
      refresh_millihertz_(refresh_millihertz) {}

}  // namespace qozvar
