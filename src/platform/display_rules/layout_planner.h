// Where the displays of a desktop go when one of them changes size, and how large the whole
// desktop must then be. Pure arithmetic on rectangles, in the display system's layout units
// (screen pixels on X11, logical pixels in a compositor's layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qozvar {

// Whether a wl_output transform (the same numbers in KWin's and Mutter's interfaces) turns the
// picture a quarter (90 or 270 degrees, flipped or not), so that width and height trade places.
constexpr bool TransformSwapsWidthAndHeight(std::int32_t wl_output_transform) {
  return (wl_output_transform & 1) != 0;
}

struct ScreenRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenSizeRange {
  std::int64_t min_width = 0;
  std::int64_t min_height = 0;
  std::int64_t max_width = 0;
  std::int64_t max_height = 0;
};

struct ModeSwitchLayout {
  std::vector<ScreenRect> displays;  // every display's rectangle, in the order given
  bool resize_screen = false;        // the union of the rectangles changed
  std::int64_t screen_width = 0;     // meaningful when resize_screen
  std::int64_t screen_height = 0;
};

// `displays` are the rectangles of every display that shows something (on X11 its CRTC);
// displays[switched] takes the size new_width x new_height. Displays that stood right of its old
// right edge, or below its old bottom edge, move with that edge, so that no gap opens beside it
// and nothing comes to lie under it. nullopt when `switched` is out of range, the size is
// empty, or the result exceeds `range` (a display system without a limit passes its largest
// coordinates).
std::optional<ModeSwitchLayout> PlanModeSwitch(std::span<const ScreenRect> displays,
                                               std::size_t switched, std::int64_t new_width,
                                               std::int64_t new_height,
                                               const ScreenSizeRange& range);

// Where a display that shows nothing yet goes beside `displays` (every display that shows
// something): along the top edge at the leftmost place that overlaps none of them (the left
// edge, or the right edge of one), else below them all at the left edge, whichever first fits
// `range`. The layout lists `displays` unchanged and the new one last; nullopt when the size is
// empty or no place fits.
std::optional<ModeSwitchLayout> PlanAddedDisplay(std::span<const ScreenRect> displays,
                                                 std::int64_t width, std::int64_t height,
                                                 const ScreenSizeRange& range);

}  // namespace qozvar
