// The About box with its short sound.
#pragma once

#include "core/program_state.h"

namespace qozvar {

void ShowAboutBox(ProgramState& state);

}  // namespace qozvar
