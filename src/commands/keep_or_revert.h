// After a switch to a mode the display never kept, a dialog asks whether to keep it: a mode
// the monitor cannot show leaves the screen, and the program with it, dark. Kept, the choice is
// recorded as any other; reverted, timed out, quit or display gone, the previous mode comes
// back and nothing is recorded.
#pragma once

#include "core/program_state.h"

namespace qozvar {

inline constexpr int kKeepModeSeconds = 15;

// Whether a switch asks to keep its new mode: the menu's choices do, `qoz-var set` only with
// --confirm.
enum class KeepQuestion { kNever, kForNewModes };

// Whether the applied switch from `previous` to `chosen` asks: not where the desktop asks by
// itself (GNOME Shell), not for a mode of the display's recent list or the one it ran before,
// and not once the display runs another mode again.
bool AsksToKeep(ProgramState& state, const ChosenMode& chosen, const DisplayMode& previous);

// Records, saves and shows a choice: what every applied choice gets that is not asked about.
void RecordChoice(ProgramState& state, const ChosenMode& chosen);

// Opens the dialog; the choice waits in state.modes.unconfirmed_choice for its answer.
void AskToKeep(ProgramState& state, UnconfirmedChoice choice);

// A second choice while the dialog is open is refused, so that the mode to go back to is never
// lost: true then, and the dialog comes to the front.
bool RefusedWhileAsking(ProgramState& state);

// After a display change: the question ends, nothing recorded, when its display has gone or
// already runs the previous mode again (another program put it back).
void EndQuestionOnDisplayChange(ProgramState& state);

// A quit request answers an open question with the revert: the previous mode is asked for,
// the answer left to the shutdown.
void RevertBeforeQuitting(ProgramState& state);

}  // namespace qozvar
