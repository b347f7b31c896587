/*
 * Polls the display system's descriptor and dispatches its events, with one deadline for the whole
 * wait.
 */
#include "app/display_events_wait.h"

#include <poll.h>

namespace qozvar {

void TakeDisplayEventsUntil(DisplayServices& displays, const std::function<bool()>& done,
                            std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  const DisplayEventSource events = displays.EventSource();
  while (!done() && !displays.IsBroken()) {
    if (events.before_sleep) events.before_sleep();
    // before_sleep may itself have fulfilled done; polling then could block for nothing.
    if (done() || events.fd < 0 || !events.on_readable) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{events.fd, POLLIN, 0};
    // A timeout, a poll error or an interrupting signal all end the wait silently, so done may
    // still be false.
    if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) return;
    events.on_readable();
  }
}

}  // namespace qozvar
