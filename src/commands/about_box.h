// The About box with its short sound.
#pragma once

#include "app/program_state.h"

namespace qozvar {

void ShowAboutBox(ProgramState& state);

}  // namespace qozvar
