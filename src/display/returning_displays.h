// A display that comes back (plugged in, switched on) gets the mode chosen for it last.
#pragma once

#include "core/program_state.h"

namespace qozvar {

// Remembers the catalogue's displays and the unlit ones as the ones already there; start-up
// calls it after the first menu build.
void NoteKnownDisplays(ProgramState& state);
// After the rebuild for a display change: every display of the catalogue, or unlit, that was
// not there before is put back into its last chosen mode, as at launch, once for this
// appearance. A refusal shows nothing (nobody clicked). Displays that were there, lit or not,
// are not touched: one that went dark while the program watched stays dark.
void RestoreReturningDisplays(ProgramState& state);

}  // namespace qozvar
