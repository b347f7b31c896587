/*
 * Copies each output's present setting, then folds the switches in one after another, so a later
 * switch is planned against the sizes and positions the earlier ones left. Each pass turns the
 * enabled outputs into rectangles, has PlanModeSwitch lay them out around the resized one and
 * writes the positions back. The first switch that fails discards the whole plan.
 */
#include "platform/wayland/output_configuration.h"

#include <limits>

#include "platform/display_rules/layout_planner.h"
#include "platform/display_services.h"

namespace qozvar::wayland {

namespace {

// The room an output takes in the layout at this mode, scale and transform.
ScreenRect LogicalRect(std::int32_t x, std::int32_t y, const OutputMode& mode, double scale,
                       std::int32_t transform) {
  // The swap is made in pixels, before scaling: a turned 3840x2160 mode is measured as 2160 wide
  // and 3840 high.
  const bool turned = TransformSwapsWidthAndHeight(transform);
  return {x, y, PointsFromPixels(turned ? mode.pixel_height : mode.pixel_width, scale),
          PointsFromPixels(turned ? mode.pixel_width : mode.pixel_height, scale)};
}

ScreenRect RectOf(const OutputSetting& setting) {
  return LogicalRect(setting.x, setting.y, setting.mode, setting.scale, setting.transform);
}

}  // namespace

std::optional<std::vector<OutputSetting>> PlanConfiguration(
    const std::vector<Output>& outputs, const std::vector<OutputSwitch>& switches) {
  std::vector<OutputSetting> settings;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Output& output = outputs[i];
    const OutputMode* current = CurrentMode(output);
    if (output.enabled && current == nullptr) return std::nullopt;  // cannot be kept as it is
    // Disabled outputs get an entry too, so settings[i] belongs to outputs[i] and a switch's index
    // works on both.
    settings.push_back(OutputSetting{i, output.enabled, false,
                                     current != nullptr ? *current : OutputMode{}, output.x,
                                     output.y, output.scale, output.transform});
  }

  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  for (const OutputSwitch& change : switches) {
    if (change.output >= outputs.size() || !settings[change.output].enabled) return std::nullopt;
    std::vector<ScreenRect> rects;
    // Maps a rectangle back to its output, as disabled ones are skipped: with output 1 of three
    // off, rectangle 1 is output 2.
    std::vector<std::size_t> outputs_of_rects;
    std::size_t switched = 0;
    for (const OutputSetting& setting : settings) {
      if (!setting.enabled) continue;
      if (setting.output == change.output) switched = rects.size();
      rects.push_back(RectOf(setting));
      outputs_of_rects.push_back(setting.output);
    }
    OutputSetting& target = settings[change.output];
    const ScreenRect size = LogicalRect(0, 0, change.mode, change.scale, target.transform);
    const auto layout =
        PlanModeSwitch(rects, switched, size.width, size.height, {0, 0, kLargest, kLargest});
    if (!layout) return std::nullopt;
    for (std::size_t r = 0; r < rects.size(); ++r) {
      OutputSetting& moved = settings[outputs_of_rects[r]];
      moved.x = static_cast<std::int32_t>(layout->displays[r].x);
      moved.y = static_cast<std::int32_t>(layout->displays[r].y);
    }
    // Stored after the layout, which needed the old size; the next switch's rectangles then use
    // the new one.
    target.switched = true;
    target.mode = change.mode;
    target.scale = change.scale;
  }
  return settings;
}

}  // namespace qozvar::wayland
