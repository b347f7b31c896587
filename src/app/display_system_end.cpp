#include "app/display_system_end.h"

#include <chrono>
#include <cstdio>

#include "app/program.h"
#include "display/recent_modes.h"
#include "platform/display_event_pump.h"

namespace qozvar {

bool NoticeDisplaySystemGone(ProgramState& state) {
  if (state.display_system_gone) return true;
  if (!state.platform.displays.IsBroken()) return false;
  state.display_system_gone = true;
  state.platform.events.PostAppEvent(kDisplaySystemGoneEvent);
  return true;
}

void SayTheDisplaySystemWentAway(ProgramState& state) {
  if (state.display_system_gone_said) return;
  state.display_system_gone_said = true;
  std::fputs("qoz-var: the display system went away\n", stderr);
}

std::optional<int> LastWordBeforeTheToolkitEnds(ProgramState& state,
                                                const DisplayEventSource& events) {
  // Both connections go with the server, the toolkit's sometimes a moment sooner.
  constexpr auto kGrace = std::chrono::seconds(1);
  DisplayServices& displays = state.platform.displays;
  const bool gone = PumpDisplayEvents(
      events, [&displays] { return displays.IsBroken(); },
      std::chrono::steady_clock::now() + kGrace);
  if (gone) SayTheDisplaySystemWentAway(state);
  // Empty lists are not saved: the shutdown has then saved and emptied them.
  if (!state.modes.recent_mode_lists.empty()) SaveRecentModes(state);
  if (!gone) return std::nullopt;
  return 0;
}

}  // namespace qozvar
