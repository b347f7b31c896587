#include "display/reverted_choice.h"

#include "display/display_catalogue.h"
#include "display/recent_modes.h"

namespace qozvar {
std::optional<WatchedChoice> WatchForChoice(ProgramState& state, DisplayId display,
                                            const DisplayMode& chosen,
                                            std::chrono::steady_clock::time_point now) {
  state.modes.watched_choice.reset();
  DisplayServices& displays = state.platform.displays;
  if (!displays.MayRevertUserChoices()) return std::nullopt;
  const ModeHandle current = displays.CopyDisplayMode(display);
  // Choosing the current mode again changes nothing the desktop could put back; its twin at
  // another rate does.
  if (!current || SameBackEndMode(current->Width(), current->Height(), current->PixelWidth(),
                                  current->RefreshRate(), chosen)) {
    return std::nullopt;
  }
  const auto list = state.modes.recent_mode_lists.find(DisplayKey(display));
  return WatchedChoice{
      display,
      current->Width(),
      current->Height(),
      current->PixelWidth(),
      current->RefreshRate(),
      list != state.modes.recent_mode_lists.end() ? list->second : std::list<RecentMode>{},
      now};
}

void ForgetRevertedChoice(ProgramState& state, std::chrono::steady_clock::time_point now) {
  if (!state.modes.watched_choice) return;
  const WatchedChoice& watched = *state.modes.watched_choice;
  if (now - watched.chosen_at > kRevertWindow) {
    state.modes.watched_choice.reset();
    return;
  }
  // Rates from the same back end as the mode read now: exactly the previous one, not its twin.
  const ModeHandle current = state.platform.displays.CopyDisplayMode(watched.display_id);
  if (!current ||
      !SameBackEndMode(watched.previous_width, watched.previous_height,
                       watched.previous_pixel_width, watched.previous_refresh_hz, *current)) {
    return;
  }
  state.modes.recent_mode_lists[DisplayKey(watched.display_id)] = watched.recent_before;
  state.modes.watched_choice.reset();
  SaveRecentModes(state);
}

}  // namespace qozvar
