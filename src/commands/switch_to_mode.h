// The handler of every mode item of the status menu.
#pragma once

#include "app/program_state.h"

namespace qozvar {

void SwitchToMode(ProgramState& state, MenuItemId id);
// What choosing this catalogue entry in the menu does, without the failure alert: the switch,
// then the recent list, the saved file and the rebuilt menu. False when the display refused.
bool SwitchToCatalogueMode(ProgramState& state, const DisplayModeEntry& entry);

}  // namespace qozvar
