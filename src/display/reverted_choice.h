// A desktop that asks the user to keep a new mode puts the previous one back when nobody
// answers (GNOME Shell after about 20 s). The program then forgets that choice again, so that
// the next launch does not restore a mode the user refused.
#pragma once

#include <chrono>
#include <optional>

#include "core/program_state.h"

namespace qozvar {

// How long after a choice a return to the previous mode counts as the desktop's revert.
inline constexpr std::chrono::seconds kRevertWindow{30};

// Before a user's choice of `chosen` is requested: ends any earlier watch (a new request
// answers the desktop's question) and returns the watch to keep once the choice is applied:
// the display's mode and recent list now. nullopt when the display services never revert
// choices or the choice would not change the mode.
std::optional<WatchedChoice> WatchForChoice(ProgramState& state, DisplayId display,
                                            const DisplayMode& chosen,
                                            std::chrono::steady_clock::time_point now);

// On a display change: when the watched display is back in its previous mode within the
// window, its recent list is put back as it was before the choice and saved. The watch ends
// with that, or once the window has passed.
void ForgetRevertedChoice(ProgramState& state, std::chrono::steady_clock::time_point now);

}  // namespace qozvar
