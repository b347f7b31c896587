// The handler of every mode item of the status menu.
#pragma once

#include <functional>

#include "core/program_state.h"

namespace qozvar {

void SwitchToMode(ProgramState& state, MenuItemId id);
// What choosing this catalogue entry in the menu does, without the failure alert: the switch,
// then the recent list, the saved file and the rebuilt menu. `answered` hears the display
// system's answer once, after that; kNotAllowed at once while another change is pending.
void SwitchToCatalogueMode(ProgramState& state, const DisplayModeEntry& entry,
                           std::function<void(ChangeAnswer)> answered);

}  // namespace qozvar
