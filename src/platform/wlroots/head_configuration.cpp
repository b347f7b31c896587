/*
 * Copies the heads' present state into settings, then works the changes in one after the other,
 * each planned on the layout that the previous one left. The planner sees only the enabled heads,
 * as rectangles in logical pixels, and its positions are written back to the matching settings.
 * One change that cannot be planned drops the whole configuration.
 */
#include "platform/wlroots/head_configuration.h"

#include <limits>

#include "platform/display_rules/layout_planner.h"
#include "platform/display_services.h"

namespace qozvar::wlroots {

namespace {

// The size a head takes in the layout at this mode, scale and transform (logical pixels).
std::int64_t LogicalWidth(const HeadMode& mode, double scale, std::int32_t transform) {
  // For a transform that swaps the sides, a 3840x2160 mode is 2160 pixels across before the scale
  // is applied.
  return PointsFromPixels(TransformSwapsWidthAndHeight(transform) ? mode.height : mode.width,
                          scale);
}

std::int64_t LogicalHeight(const HeadMode& mode, double scale, std::int32_t transform) {
  return PointsFromPixels(TransformSwapsWidthAndHeight(transform) ? mode.width : mode.height,
                          scale);
}

ScreenRect RectOf(const HeadSetting& setting) {
  return {setting.x, setting.y, LogicalWidth(setting.mode, setting.scale, setting.transform),
          LogicalHeight(setting.mode, setting.scale, setting.transform)};
}

}  // namespace

std::optional<std::vector<HeadSetting>> PlanConfiguration(const std::vector<OutputHead>& heads,
                                                          const std::vector<HeadChange>& changes) {
  std::vector<HeadSetting> settings;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const OutputHead& head = heads[i];
    const HeadMode* current = CurrentMode(head);
    if (head.enabled && current == nullptr) return std::nullopt;  // cannot be kept as it is
    settings.push_back(HeadSetting{i, head.enabled, current != nullptr ? *current : HeadMode{},
                                   head.x, head.y, head.scale, head.transform});
  }

  // Positions are stored as int32, so the area given to the planner ends at that type's largest
  // value.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  for (const HeadChange& change : changes) {
    // Settings are in the heads' order, so a head's index is also its setting's index.
    if (change.head >= heads.size() || !settings[change.head].enabled) return std::nullopt;
    std::vector<ScreenRect> rects;
    std::vector<std::size_t> heads_of_rects;
    std::size_t switched = 0;
    for (const HeadSetting& setting : settings) {
      if (!setting.enabled) continue;
      // Heads that are off have no rectangle, so the indexes differ: with heads 0 and 2 on and 1
      // off, a change to head 2 gives switched = 1 and heads_of_rects = {0, 2}.
      if (setting.head == change.head) switched = rects.size();
      rects.push_back(RectOf(setting));
      heads_of_rects.push_back(setting.head);
    }
    HeadSetting& target = settings[change.head];
    const std::int64_t width = LogicalWidth(change.mode, change.scale, target.transform);
    const std::int64_t height = LogicalHeight(change.mode, change.scale, target.transform);
    const auto layout = PlanModeSwitch(rects, switched, width, height, {0, 0, kLargest, kLargest});
    if (!layout) return std::nullopt;
    for (std::size_t r = 0; r < rects.size(); ++r) {
      HeadSetting& moved = settings[heads_of_rects[r]];
      moved.x = static_cast<std::int32_t>(layout->displays[r].x);
      moved.y = static_cast<std::int32_t>(layout->displays[r].y);
    }
    // Set only after planning, since the rectangles had to show the old size. The next change sees
    // the new one, and of two changes to the same head the later mode and scale win.
    target.mode = change.mode;
    target.scale = change.scale;
  }
  return settings;
}

}  // namespace qozvar::wlroots
