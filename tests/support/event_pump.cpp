/*
 * Drives a display event source on the calling thread, so its callbacks run inside these
 * functions. Each turn calls before_sleep, polls the descriptor briefly and calls on_readable if
 * something arrived.
 */
#include "support/event_pump.h"

#include <poll.h>

#include <chrono>

namespace qozvar::testing {

namespace {

using Clock = std::chrono::steady_clock;

// One turn: what was read gets dispatched and what is queued sent, then wait for input.
void Turn(const DisplayEventSource& source, int wait_ms) {
  if (source.before_sleep) source.before_sleep();
  pollfd descriptor{.fd = source.fd, .events = POLLIN, .revents = 0};
  // A timeout or an interrupted poll just ends the turn; the callers loop on their own deadline.
  if (poll(&descriptor, 1, wait_ms) > 0) source.on_readable();
}

}  // namespace

bool PumpUntil(const DisplayEventSource& source, const std::function<bool()>& done,
               int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // timeout of 0.
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    Turn(source, 20);
  }
  return true;
}

void PumpFor(const DisplayEventSource& source, int duration_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  while (Clock::now() < deadline) Turn(source, 10);
}

std::optional<ChangeAnswer> SwitchAndWait(DisplayServices& services,
                                          const DisplayEventSource& source, DisplayId display,
                                          ModeHandle mode) {
  std::optional<ChangeAnswer> answer;
  services.RequestChange(ChangeRequest{{DisplayChange{display, std::move(mode)}}},
                         [&answer](ChangeAnswer given) { answer = given; });
  // The result can be dropped, because an empty answer already tells of the timeout.
  PumpUntil(source, [&answer] { return answer.has_value(); });
  return answer;
}

}  // namespace qozvar::testing
