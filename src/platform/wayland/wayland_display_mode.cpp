/*
 * Builds a display mode from a compositor mode and a scale, giving the base class the size, the
 * rate in hertz and a text key, while the connector and the original mode are kept for setting it
 * again.
 */
#include "platform/wayland/wayland_display_mode.h"

#include <charconv>
#include <utility>

#include "platform/display_rules/layout_planner.h"

namespace qozvar::wayland {

namespace {

std::string KeyOf(const OutputMode& mode, double scale) {
  char scale_text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits in 32 characters.
  const auto end = std::to_chars(scale_text, scale_text + sizeof scale_text, scale).ptr;
  return std::to_string(mode.pixel_width) + 'x' + std::to_string(mode.pixel_height) + '@' +
         std::to_string(mode.refresh_millihertz) + '/' + std::string(scale_text, end);
}

}  // namespace

WaylandDisplayMode::WaylandDisplayMode(const Output& output, const OutputMode& mode, double scale)
    : DisplayMode(mode.pixel_width, mode.pixel_height, mode.refresh_millihertz / 1000.0, scale,
                  KeyOf(mode, scale),
                  TransformSwapsWidthAndHeight(output.transform) ? Orientation::kQuarterTurned
                                                                 : Orientation::kAsListed),
      connector_(output.connector),
      mode_(mode) {}

}  // namespace qozvar::wayland
