/*
 * Handles a display back end's events in a loop of its own, sleeping in poll between turns, until
 * a condition holds or time runs out.
 */
#include "platform/display_event_pump.h"

#include <poll.h>

#include <algorithm>

namespace qozvar {

bool PumpDisplayEvents(const DisplayEventSource& source, const std::function<bool()>& done,
                       std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds longest_wait) {
  using std::chrono::milliseconds;
  while (!done()) {
    if (source.before_sleep) source.before_sleep();
    if (done()) return true;
    const milliseconds left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || source.fd < 0 || !source.on_readable) return false;
    pollfd watched{.fd = source.fd, .events = POLLIN, .revents = 0};
    // A timeout or an interrupted poll is not an error here: the next turn asks the condition
    // again and measures the time left anew.
    if (poll(&watched, 1, static_cast<int>(std::min(left, longest_wait).count())) > 0) {
      source.on_readable();
    }
  }
  return true;
}

}  // namespace qozvar
