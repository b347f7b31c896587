// The handler of every mode item of the status menu.
#pragma once

#include <functional>

#include "commands/keep_or_revert.h"
#include "core/program_state.h"

namespace qozvar {

// What became of a choice: the display system's answer and, once it applied, what the
// keep-or-revert question made of it.
struct ChoiceResult {
  ChangeAnswer answer = ChangeAnswer::kApplied;
  KeepOutcome kept = KeepOutcome::kKept;
};

void SwitchToMode(ProgramState& state, MenuItemId id);
// What choosing this catalogue entry in the menu does, without the failure alert: the switch,
// with `ask` the question whether to keep a new mode, then the recent list, the saved file and
// the rebuilt menu. `answered` hears the result once, after that; kNotAllowed at once while
// another change is pending or a question is open.
void SwitchToCatalogueMode(ProgramState& state, const DisplayModeEntry& entry, KeepQuestion ask,
                           std::function<void(ChoiceResult)> answered);

}  // namespace qozvar
