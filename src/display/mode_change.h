// Asking the display system for a change, with the program's note that one is under way.
#pragma once

#include "core/program_state.h"

namespace qozvar {

// Sends the request with state.modes.change_pending set; the flag is cleared before `answered`
// hears the answer, so that it may ask for the next change. Callers check the flag first.
void RequestModeChange(ProgramState& state, ChangeRequest request, ChangeAnswerCallback answered);

}  // namespace qozvar
