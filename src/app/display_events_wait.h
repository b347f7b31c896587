// Outside the tray's event loop (a command run here, the shutdown), the display system's
// answers come only when its events are taken by hand.
#pragma once

#include <chrono>
#include <functional>

#include "platform/display_services.h"

namespace qozvar {

// Takes the display system's events, as the tray's loop would, until `done` says so, the display
// system is gone, it has no events to take, or `longest` has passed.
void TakeDisplayEventsUntil(DisplayServices& displays, const std::function<bool()>& done,
                            std::chrono::milliseconds longest);

}  // namespace qozvar
