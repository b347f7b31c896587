// The Start at Login command and its flag.
#pragma once

#include "core/program_state.h"

namespace qozvar {

void LoadStartAtLoginState(ProgramState& state);
void ToggleStartAtLogin(ProgramState& state);

}  // namespace qozvar
