/*
 * Flattens a monitor's modes and their supported scales into the program's display modes; the list
 * and the current mode both come from MakeMode, so the mode id reaches each of them the same way.
 */
#include "platform/gnome/scaled_modes.h"

#include <memory>

namespace qozvar::mutter {
namespace {

ModeHandle MakeMode(const Mode& mode, double scale) {
  return std::make_shared<const DisplayMode>(mode.width, mode.height, mode.refresh_rate, scale,
                                             mode.id);
}

}  // namespace

ModeArray ScaledModes(const Monitor& monitor) {
  ModeArray modes;
  for (const Mode& mode : monitor.modes) {
    for (const double scale : mode.supported_scales) modes.push_back(MakeMode(mode, scale));
  }
  return modes;
}

// `scale` is taken as given and is not checked against the mode's supported_scales.
ModeHandle CurrentScaledMode(const Monitor& monitor, double scale) {
  for (const Mode& mode : monitor.modes) {
    if (mode.is_current) return MakeMode(mode, scale);
  }
  return nullptr;
}

}  // namespace qozvar::mutter
