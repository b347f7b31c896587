/*
 * Expands a monitor's modes into display modes, one per supported scale, or builds just the
 * current one at a given scale; both ways go through MakeMode, so size, key and orientation are
 * derived alike.
 */
#include "platform/gnome/scaled_modes.h"

#include <memory>

#include "platform/display_rules/layout_planner.h"

namespace qozvar::mutter {
namespace {

ModeHandle MakeMode(const Mode& mode, double scale, std::uint32_t transform) {
  const Orientation orientation = TransformSwapsWidthAndHeight(static_cast<std::int32_t>(transform))
                                      ? Orientation::kQuarterTurned
                                      : Orientation::kAsListed;
  return std::make_shared<const DisplayMode>(mode.width, mode.height, mode.refresh_rate, scale,
                                             mode.id, orientation);
}

}  // namespace

ModeArray ScaledModes(const Monitor& monitor, std::uint32_t transform) {
  ModeArray modes;
  for (const Mode& mode : monitor.modes) {
    // A mode that lists no scales adds nothing here, while CurrentScaledMode can still return it,
    // because its scale comes from the caller.
    for (const double scale : mode.supported_scales) {
      modes.push_back(MakeMode(mode, scale, transform));
    }
  }
  return modes;
}

ModeHandle CurrentScaledMode(const Monitor& monitor, double scale, std::uint32_t transform) {
  for (const Mode& mode : monitor.modes) {
    if (mode.is_current) return MakeMode(mode, scale, transform);
  }
  return nullptr;
}

}  // namespace qozvar::mutter
