// Putting displays back into the mode chosen last: every display at launch, a display that
// comes back while the program runs, and every display on request.
#pragma once

#include <functional>
#include <vector>

#include "core/program_state.h"

namespace qozvar {

struct RestoreResult {
  std::vector<DisplayId> requested;              // asked to go back into their last chosen mode
  std::vector<DisplayId> unmatched;              // their last chosen mode is not offered any more
  ChangeAnswer answer = ChangeAnswer::kApplied;  // the request's; kApplied when none was made
};
using RestoreAnswerCallback = std::function<void(const RestoreResult&)>;

// At launch: every active display and every unlit one, the answer not looked at.
void RestoreLastModes(ProgramState& state);
// The first recent entry of each of these displays (those not in it yet), in one request;
// `answered` hears the result once. While another change is pending, nothing is asked and the
// answer is kNotAllowed. An unlit display (DisplayServices::UnlitDisplays) whose entry is
// offered is lit in it: it showed that mode when the program last saw it, and a switch cut
// short left it dark. One whose entry is not offered stays as it is, and is not unmatched.
void RestoreDisplays(ProgramState& state, const std::vector<DisplayId>& displays,
                     RestoreAnswerCallback answered);
// `lit` followed by the unlit displays, at most kMaxDisplays in all: the displays a restore of
// every display looks at.
std::vector<DisplayId> WithUnlitDisplays(ProgramState& state, std::vector<DisplayId> lit);

}  // namespace qozvar
