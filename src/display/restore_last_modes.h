// Putting displays back into the mode chosen last: every display at launch, a display that
// comes back while the program runs, and every display on request.
#pragma once

#include <vector>

#include "app/program_state.h"

namespace qozvar {

enum class RestoreOutcome {
  kNoRecentMode,   // the display has no recent list, or an empty one
  kAlreadyInMode,  // its current mode is the first recent entry
  kNoMatch,        // no listed mode matches the first recent entry
  kApplied,
  kRefused,  // the display system said no
};

struct DisplayRestore {
  DisplayId display = 0;
  RestoreOutcome outcome = RestoreOutcome::kNoRecentMode;
};

// The first recent entry of each active display, in the order of the active display list.
std::vector<DisplayRestore> RestoreLastModes(ProgramState& state);
RestoreOutcome RestoreLastMode(ProgramState& state, DisplayId display);

}  // namespace qozvar
