// Switching one output's CRTC to another mode, resizing the screen and moving the CRTCs beside
// it as needed; or lighting a dark output beside the others.
#pragma once

#include "platform/display_services.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_display_mode.h"

namespace qozvar {

enum class ModeSwitchResult {
  kApplied = 0,
  kDisplayGone,     // no drawable output has this id any more (or it is dark, not to be lit)
  kModeNotListed,   // the output does not offer the mode
  kDoesNotFit,      // the new arrangement exceeds the largest screen
  kNoFreeCrtc,      // a dark output to light, and every CRTC that can drive it is in use
  kRefusedByServer  // the server turned a request down; the old arrangement was put back
};

// Runs with the server grabbed, so that no other client sees or changes a half-done state.
// With `may_light`, a connected output that no CRTC drives is lit in the mode.
ModeSwitchResult SwitchDisplayMode(const X11Connection& connection, DisplayId display,
                                   const X11DisplayMode& mode, bool may_light);

}  // namespace qozvar
