// Mutter offers each mode at the scales it supports; each (mode, scale) pair is one display
// mode of the program: 1920x1080 at scales 1 and 2 is Native 1920x1080 and HiDPI 960x540.
#pragma once

#include "platform/display_services.h"
#include "platform/gnome/mutter_state.h"

namespace qozvar::mutter {

// In Mutter's order, each mode's scales in the order listed; the key is Mutter's mode id. The
// sizes are turned as the logical monitor's transform turns them.
ModeArray ScaledModes(const Monitor& monitor, std::uint32_t transform);

// The current mode at `scale`, the scale of the logical monitor that shows it; null when no
// mode is current.
ModeHandle CurrentScaledMode(const Monitor& monitor, double scale, std::uint32_t transform);

}  // namespace qozvar::mutter
