/*
 * Builds a complete configuration from the state read last and a list of monitor choices.
 * CurrentConfigs copies the running setup into one Planned entry per logical monitor, and
 * LayoutRect gives each entry its rectangle. PlanMonitorsConfig then applies the choices one after
 * another, passing the rectangles through the layout planner each time, and writes the positions
 * back only at the end. Entry i of the plan and rectangle i must keep describing the same logical
 * monitor, and the plan points into the state, which has to outlive it.
 */
#include "platform/gnome/monitors_config_plan.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/display_rules/layout_planner.h"
#include "platform/display_services.h"

namespace qozvar::mutter {
namespace {

const Monitor* FindMonitor(const State& state, const std::string& connector) {
  const auto found = std::find_if(state.monitors.begin(), state.monitors.end(),
                                  [&](const Monitor& m) { return m.spec.connector == connector; });
  return found != state.monitors.end() ? &*found : nullptr;
}

const Mode* FindMode(const Monitor& monitor, const auto& matches) {
  const auto found = std::find_if(monitor.modes.begin(), monitor.modes.end(), matches);
  return found != monitor.modes.end() ? &*found : nullptr;
}

// A logical monitor's size in layout units: its mode, turned by a quarter when rotated, in
// logical pixels when the layout is logical.
ScreenRect LayoutRect(const LogicalMonitorConfig& logical, const Mode& mode, LayoutMode layout) {
  // A 3840x2160 mode turned by a quarter at scale 2 gives 1080x1920 in a logical layout and
  // 2160x3840 in a physical one.
  std::int64_t width = mode.width;
  std::int64_t height = mode.height;
  if (TransformSwapsWidthAndHeight(static_cast<std::int32_t>(logical.transform)))
    std::swap(width, height);
  if (layout == LayoutMode::kLogical) {
    width = PointsFromPixels(width, logical.scale);
    height = PointsFromPixels(height, logical.scale);
  }
  return ScreenRect{logical.x, logical.y, width, height};
}

// The mode a logical monitor's size follows: that of its first monitor.
struct Planned {
  LogicalMonitorConfig config;
  const Monitor* first_monitor = nullptr;
  const Mode* first_mode = nullptr;
};

std::optional<std::vector<Planned>> CurrentConfigs(const State& state) {
  std::vector<Planned> planned;
  for (const LogicalMonitor& logical : state.logical_monitors) {
    Planned entry{{logical.x, logical.y, logical.scale, logical.transform, logical.primary, {}}};
    for (const MonitorSpec& spec : logical.monitors) {
      const Monitor* monitor = FindMonitor(state, spec.connector);
      const Mode* current = monitor != nullptr
                                ? FindMode(*monitor, [](const Mode& m) { return m.is_current; })
                                : nullptr;
      // One monitor without a current mode fails the whole plan, because the request has to name a
      // mode for each monitor it lists.
      if (current == nullptr) return std::nullopt;
      entry.config.monitors.push_back({spec.connector, current->id});
      if (entry.first_mode == nullptr) {
        entry.first_monitor = monitor;
        entry.first_mode = current;
      }
    }
    // PlanMonitorsConfig dereferences first_mode unchecked, so a logical monitor that lists no
    // monitors must stop here.
    if (entry.first_mode == nullptr) return std::nullopt;
    planned.push_back(std::move(entry));
  }
  return planned;
}

}  // namespace

std::optional<MonitorsConfig> PlanMonitorsConfig(const State& state,
                                                 std::span<const MonitorChoice> choices,
                                                 ApplyMethod method) {
  std::optional<std::vector<Planned>> planned = CurrentConfigs(state);
  if (!planned) return std::nullopt;
  std::vector<ScreenRect> rects;
  for (const Planned& entry : *planned) {
    rects.push_back(LayoutRect(entry.config, *entry.first_mode, state.layout_mode));
  }
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const ScreenSizeRange unlimited{0, 0, kLargest, kLargest};

  // Each choice is planned on the rectangles the previous one left, so shifts add up. When two
  // choices name monitors of the same logical monitor, the later scale wins.
  for (const MonitorChoice& choice : choices) {
    const auto shows = [&](const Planned& entry) {
      return std::any_of(
          entry.config.monitors.begin(), entry.config.monitors.end(),
          [&](const MonitorAssignment& m) { return m.connector == choice.connector; });
    };
    const auto logical = std::find_if(planned->begin(), planned->end(), shows);
    if (logical == planned->end()) return std::nullopt;
    const Monitor* monitor = FindMonitor(state, choice.connector);
    // `monitor` is not null here: the connector is in the plan, and CurrentConfigs put it there
    // after the same lookup succeeded.
    const Mode* mode = FindMode(*monitor, [&](const Mode& m) { return m.id == choice.mode_id; });
    if (mode == nullptr) return std::nullopt;
    for (MonitorAssignment& assignment : logical->config.monitors) {
      if (assignment.connector == choice.connector) assignment.mode_id = mode->id;
    }
    logical->config.scale = choice.scale;
    // In a mirrored group only the first monitor's mode sets the size; a choice for another member
    // changes its assignment and the shared scale.
    if (logical->first_monitor == monitor) logical->first_mode = mode;

    const std::size_t index = static_cast<std::size_t>(logical - planned->begin());
    // Only the width and height count here. The config still holds the position first read, while
    // `rects` holds the current one.
    const ScreenRect size = LayoutRect(logical->config, *logical->first_mode, state.layout_mode);
    std::optional<ModeSwitchLayout> layout =
        PlanModeSwitch(rects, index, size.width, size.height, unlimited);
    if (!layout) return std::nullopt;
    rects = std::move(layout->displays);
  }

  MonitorsConfig config{state.serial, method, {}, std::nullopt};
  for (std::size_t i = 0; i < planned->size(); ++i) {
    LogicalMonitorConfig& logical = (*planned)[i].config;
    logical.x = static_cast<std::int32_t>(rects[i].x);
    logical.y = static_cast<std::int32_t>(rects[i].y);
    config.logical_monitors.push_back(std::move(logical));
  }
  // Left unset otherwise, which makes AppendMonitorsConfig send an empty property list.
  if (state.supports_changing_layout_mode) config.layout_mode = state.layout_mode;
  return config;
}

}  // namespace qozvar::mutter
