/*
 * Marks a change as pending before sending it, so that even an answer given during the call finds
 * the flag set.
 */
#include "display/mode_change.h"

#include <utility>

namespace qozvar {

void RequestModeChange(ProgramState& state, ChangeRequest request, ChangeAnswerCallback answered) {
  state.modes.change_pending = true;
  state.platform.displays.RequestChange(
      std::move(request), [&state, answered = std::move(answered)](ChangeAnswer answer) {
        state.modes.change_pending = false;
        answered(answer);
      });
}

}  // namespace qozvar
