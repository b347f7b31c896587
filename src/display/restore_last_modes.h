// Putting every display back into the mode chosen last, at launch.
#pragma once

#include "core/program_state.h"

namespace qozvar {

void RestoreLastModes(ProgramState& state);

}  // namespace qozvar
