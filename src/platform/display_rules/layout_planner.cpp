/*
 * Shifts the neighbours of a resized display by the amount its right and bottom edges moved, then
 * compares the desktop's extent before and after to tell whether the screen itself must be
 * resized.
 */
#include "platform/display_rules/layout_planner.h"

#include <algorithm>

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
    // Both tests use the old edges and the untouched position, and x and y are judged separately.
    // When 1920x1080 at 0,0 becomes 2560x1440, dx is 640, so a neighbour at 1920,0 moves to
    // 2560,0; its y stays, because 0 is less than 1080.
    if (rect.x >= old_right) rect.x += dx;
    if (rect.y >= old_bottom) rect.y += dy;
  }

  const Extent before = UnionExtent(displays);
  const Extent after = UnionExtent(layout.displays);
  // Too large fails the whole plan, since shrinking the screen would cut displays off.
  if (after.width > range.max_width || after.height > range.max_height) return std::nullopt;
  if (after != before) {
    layout.resize_screen = true;
    // Only the screen is raised to the minimum; the rectangles stay as planned.
    layout.screen_width = std::max(after.width, range.min_width);
    layout.screen_height = std::max(after.height, range.min_height);
  }
  return layout;
}

}  // namespace qozvar
