/*
 * Plans one configuration from several mode switches. Enabled devices become rectangles in logical
 * coordinates, each switch is run through PlanModeSwitch() on the layout the previous one left,
 * and the final positions are compared with the first ones to find which devices moved.
 */
#include "platform/kde/kde_layout.h"

#include <algorithm>
#include <limits>

#include "platform/display_rules/layout_planner.h"
#include "platform/display_services.h"

namespace qozvar {

namespace {

// A 3840x2160 mode at scale 2 takes 1920x1080, or 1080x1920 when the transform turns it on its
// side.
ScreenRect LogicalRect(const KdeOutputDevice& device, const KdeOutputMode& mode, double scale) {
  std::int64_t width = PointsFromPixels(mode.pixel_width, scale);
  std::int64_t height = PointsFromPixels(mode.pixel_height, scale);
  if (TransformSwapsWidthAndHeight(device.transform)) std::swap(width, height);
  return ScreenRect{device.x, device.y, width, height};
}

}  // namespace

std::optional<std::vector<KdeOutputSetting>> PlanConfiguration(
    const std::vector<const KdeOutputDevice*>& devices,
    const std::vector<KdeModeSwitch>& switches) {
  // The layout holds the enabled devices that run a mode; `placed` maps it back to devices.
  std::vector<ScreenRect> layout;
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const KdeOutputDevice& device = *devices[i];
    if (!device.enabled || !device.current_mode) continue;
    layout.push_back(LogicalRect(device, device.modes[*device.current_mode], device.scale));
    placed.push_back(i);
  }
  const std::vector<ScreenRect> before = layout;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const ScreenSizeRange unlimited{0, 0, kLargest, kLargest};

  std::vector<KdeOutputSetting> settings;
  for (const KdeModeSwitch& change : switches) {
    const auto slot = std::find(placed.begin(), placed.end(), change.device);
    // A disabled device, or one without a current mode, was never placed and cannot be switched.
    if (slot == placed.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(slot - placed.begin());
    const ScreenRect size = LogicalRect(*devices[change.device], change.mode, change.scale);
    const auto plan = PlanModeSwitch(layout, index, size.width, size.height, unlimited);
    if (!plan) return std::nullopt;
    // Carried over so that moves caused by several switches add up.
    layout = plan->displays;
    settings.push_back(KdeOutputSetting{change.device, change.mode, change.scale, {}, {}});
  }
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // Devices that stay put get no position. x and y are set together even if one is unchanged,
    // since Apply() sends a position only when both are present.
    if (layout[i].x == before[i].x && layout[i].y == before[i].y) continue;
    auto setting = std::find_if(settings.begin(), settings.end(),
                                [&](const KdeOutputSetting& s) { return s.device == placed[i]; });
    if (setting == settings.end()) {
      settings.emplace_back().device = placed[i];
      // emplace_back may reallocate and invalidate the old iterator, so it is taken anew.
      setting = settings.end() - 1;
    }
    setting->x = static_cast<std::int32_t>(layout[i].x);
    setting->y = static_cast<std::int32_t>(layout[i].y);
  }
  return settings;
}

}  // namespace qozvar
