// The handler of every mode item of the status menu.
#pragma once

#include "core/program_state.h"

namespace qozvar {

void SwitchToMode(ProgramState& state, MenuItemId id);

}  // namespace qozvar
