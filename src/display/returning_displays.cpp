#include "display/returning_displays.h"

#include <algorithm>

#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"

namespace qozvar {

void NoteKnownDisplays(ProgramState& state) {
  state.menu.known_displays = WithUnlitDisplays(state, CatalogueDisplayIds(state));
}

void RestoreReturningDisplays(ProgramState& state) {
  const std::vector<DisplayId> before = std::move(state.menu.known_displays);
  NoteKnownDisplays(state);
  std::vector<DisplayId> appeared;
  for (const DisplayId display : state.menu.known_displays) {
    if (std::ranges::find(before, display) == before.end()) appeared.push_back(display);
  }
  if (appeared.empty()) return;
  // Nobody clicked: whatever the answer, nothing is shown; the change it makes rebuilds the
  // menu like any other.
  RestoreDisplays(state, appeared, [](const RestoreResult&) {});
}

}  // namespace qozvar
