/*
 * Works out display rectangles and the screen size for a mode switch or an added display, without
 * applying anything. Both planners change a copy of the current rectangles and pass it to
 * FitScreen, which compares the extent before and after and refuses a layout beyond the range.
 */
#include "platform/display_rules/layout_planner.h"

#include <algorithm>
#include <utility>

namespace qozvar {

namespace {

struct Extent {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// The screen starts at 0,0, so the union's extent is what the screen must cover.
Extent UnionExtent(std::span<const ScreenRect> rects) {
  Extent extent;
  for (const ScreenRect& rect : rects) {
    extent.width = std::max(extent.width, rect.x + rect.width);
    extent.height = std::max(extent.height, rect.y + rect.height);
  }
  return extent;
}

// The screen the new layout needs: resized when the union changed, within `range`.
std::optional<ModeSwitchLayout> FitScreen(ModeSwitchLayout layout,
                                          std::span<const ScreenRect> before_rects,
                                          const ScreenSizeRange& range) {
  const Extent before = UnionExtent(before_rects);
  const Extent after = UnionExtent(layout.displays);
  if (after.width > range.max_width || after.height > range.max_height) return std::nullopt;
  // With an unchanged extent the resize fields keep their defaults. Otherwise a union smaller than
  // the range's minimum is raised to it, so the screen may be larger than the displays need.
  if (after != before) {
    layout.resize_screen = true;
    layout.screen_width = std::max(after.width, range.min_width);
    layout.screen_height = std::max(after.height, range.min_height);
  }
  return layout;
}

// The comparisons are strict, so displays that only share an edge do not overlap: one ending at x
// 1920 and one starting there are both allowed.
bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

std::optional<ModeSwitchLayout> PlanModeSwitch(std::span<const ScreenRect> displays,
                                               std::size_t switched, std::int64_t new_width,
                                               std::int64_t new_height,
                                               const ScreenSizeRange& range) {
  if (switched >= displays.size() || new_width < 1 || new_height < 1) return std::nullopt;
  const ScreenRect old = displays[switched];
  const std::int64_t old_right = old.x + old.width;
  const std::int64_t old_bottom = old.y + old.height;
  const std::int64_t dx = new_width - old.width;
  const std::int64_t dy = new_height - old.height;

  ModeSwitchLayout layout;
  layout.displays.assign(displays.begin(), displays.end());
  for (std::size_t i = 0; i < layout.displays.size(); ++i) {
    ScreenRect& rect = layout.displays[i];
    if (i == switched) {
      rect.width = new_width;
      rect.height = new_height;
      continue;
    }
    // Displays that began at or past the old right or bottom edge move with it, each axis by
    // itself. When a 1920 wide display at x 0 becomes 2560 wide, its neighbour at 1920 moves by
    // 640 to 2560; one below it at x 0 keeps its x.
    if (rect.x >= old_right) rect.x += dx;
    if (rect.y >= old_bottom) rect.y += dy;
  }

  return FitScreen(std::move(layout), displays, range);
}

// Tries the top row from left to right, at x 0 and at each display's right edge, then the space
// below everything. Next to a single 1920x1080 display, a 1280x720 one goes to 1920,0 and needs a
// screen of 3200x1080; if the maximum width is 3000, it goes to 0,1080 instead. The new display
// comes last in the layout.
std::optional<ModeSwitchLayout> PlanAddedDisplay(std::span<const ScreenRect> displays,
                                                 std::int64_t width, std::int64_t height,
                                                 const ScreenSizeRange& range) {
  if (width < 1 || height < 1) return std::nullopt;
  std::vector<ScreenRect> places = {{0, 0, width, height}};
  for (const ScreenRect& rect : displays) places.push_back({rect.x + rect.width, 0, width, height});
  std::ranges::sort(places, {}, &ScreenRect::x);
  places.push_back({0, UnionExtent(displays).height, width, height});
  for (const ScreenRect& place : places) {
    const bool free = std::ranges::none_of(
        displays, [&place](const ScreenRect& rect) { return Overlaps(place, rect); });
    if (!free) continue;
    ModeSwitchLayout layout;
    layout.displays.assign(displays.begin(), displays.end());
    layout.displays.push_back(place);
    // A place without overlap can still exceed the range, so a refusal moves on to the next place.
    if (std::optional<ModeSwitchLayout> fitted = FitScreen(std::move(layout), displays, range)) {
      return fitted;
    }
  }
  return std::nullopt;
}

}  // namespace qozvar
