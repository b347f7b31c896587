// The display system going away under the running tray: the loop ends through the usual
// shutdown, which saves the recent modes, and the user is told why in one line, before any
// word of the toolkit's.
#pragma once

#include <optional>

#include "core/program_state.h"

namespace qozvar {

// Asks the loop to end (kDisplaySystemGoneEvent, posted once) as soon as the back end's display
// system is gone for good; called after the back end has taken its events. True from then on.
bool NoticeDisplaySystemGone(ProgramState& state);
// "qoz-var: the display system went away" on standard error, once per run.
void SayTheDisplaySystemWentAway(ProgramState& state);
// The toolkit is about to end the process on its own, its own connection broken. The back
// end's `events` get a second to bring the same news; the user is told, and the recent modes
// are saved (unless the shutdown has saved and emptied them). The status of Quit, 0, when the
// display system went away; nullopt otherwise.
std::optional<int> LastWordBeforeTheToolkitEnds(ProgramState& state,
                                                const DisplayEventSource& events);

}  // namespace qozvar
