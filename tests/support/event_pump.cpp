/*
 * Runs a display back end's events for a test by handing PumpDisplayEvents a condition, a deadline
 * on the steady clock and a short turn length. SwitchAndWait builds on PumpUntil: its callback
 * stores the answer that the condition looks for.
 */
#include "support/event_pump.h"

#include <chrono>

#include "platform/display_event_pump.h"

namespace qozvar::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Short turns, so that a condition that changes without an event (another process's view,
// a clock) is seen soon.
constexpr std::chrono::milliseconds kTurn{20};

}  // namespace

bool PumpUntil(const DisplayEventSource& source, const std::function<bool()>& done,
               int timeout_ms) {
  return PumpDisplayEvents(source, done, Clock::now() + std::chrono::milliseconds(timeout_ms),
                           kTurn);
}

void PumpFor(const DisplayEventSource& source, int duration_ms) {
  // The condition never holds, so it cannot end the wait early.
  PumpDisplayEvents(
      source, [] { return false; }, Clock::now() + std::chrono::milliseconds(duration_ms), kTurn);
}

std::optional<ChangeAnswer> SwitchAndWait(DisplayServices& services,
                                          const DisplayEventSource& source, DisplayId display,
                                          ModeHandle mode) {
  std::optional<ChangeAnswer> answer;
  services.RequestChange(ChangeRequest{{DisplayChange{display, std::move(mode)}}},
                         [&answer](ChangeAnswer given) { answer = given; });
  // The result can be ignored: after a timeout the answer is still empty, which is the nullopt
  // returned.
  PumpUntil(source, [&answer] { return answer.has_value(); });
  return answer;
}

}  // namespace qozvar::testing
