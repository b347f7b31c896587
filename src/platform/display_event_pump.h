// Takes a display back end's events outside the toolkit's loop, in the loop's order: what is
// queued goes first (before_sleep), then the wait for the descriptor and the read of what came.
#pragma once

#include <chrono>
#include <functional>

#include "platform/display_services.h"

namespace qozvar {

// Turns until `done` holds (asked before every turn) or `deadline` passes; true when `done`
// held. A turn waits at most `longest_wait`, so that a `done` that becomes true without an
// event of the back end is seen that late at most. A source without a descriptor can bring
// nothing more once its queue is taken: then the pump returns at once.
bool PumpDisplayEvents(const DisplayEventSource& source, const std::function<bool()>& done,
                       std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds longest_wait = std::chrono::hours(1));

}  // namespace qozvar
