#include "display/returning_displays.h"

#include <algorithm>

#include "display/restore_last_modes.h"

namespace qozvar {

void NoteKnownDisplays(ProgramState& state) {
  state.known_displays.clear();
  for (const DisplayEntry& display : state.display_list) {
    state.known_displays.push_back(display.display_id);
  }
}

void RestoreReturningDisplays(ProgramState& state) {
  const std::vector<DisplayId> before = std::move(state.known_displays);
  NoteKnownDisplays(state);
  for (const DisplayId display : state.known_displays) {
    if (std::ranges::find(before, display) == before.end()) RestoreLastMode(state, display);
  }
}

}  // namespace qozvar
