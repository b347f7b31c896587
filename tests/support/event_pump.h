// Turns a display back end's event source the way the program's loop does, until a condition
// holds or a deadline passes.
#pragma once

#include <functional>
#include <optional>

#include "platform/display_services.h"

namespace qozvar::testing {

// True when `done` became true within `timeout_ms`.
bool PumpUntil(const DisplayEventSource& source, const std::function<bool()>& done,
               int timeout_ms = 5000);
// Turns the loop for `duration_ms` whatever happens, for events that must not come.
void PumpFor(const DisplayEventSource& source, int duration_ms);
// Asks for one display's change and turns the loop until it is answered; nullopt when no
// answer came in time.
std::optional<ChangeAnswer> SwitchAndWait(DisplayServices& services,
                                          const DisplayEventSource& source, DisplayId display,
                                          ModeHandle mode);

}  // namespace qozvar::testing
