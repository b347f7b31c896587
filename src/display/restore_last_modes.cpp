// RestoreLastModes: at launch, every display goes back to the mode it was switched to last.
#include "display/restore_last_modes.h"

#include <algorithm>
#include <vector>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/mode_change.h"
#include "display/mode_match.h"

namespace qozvar {
namespace {

// The listed mode that matches the target, label included, with the nearest rate is the one
// to apply; the pixel height is not compared, so a target seeded with pixel height 0 is
// restored too.
ModeHandle MatchingMode(ProgramState& state, DisplayId display, const RecentMode& target) {
  DisplayServices& displays = state.platform.displays;
  const std::optional<ModeArray> modes =
      displays.CopyAllDisplayModes(display, state.modes.mode_list_options.get());
  if (!modes) return nullptr;
  ModeHandle best;
  NearestRate nearest(target.refresh_hz);
  for (const ModeHandle& mode : *modes) {
    if (!mode || mode->Width() < 1 || mode->Height() < 1) continue;
    if (!SameModeSize(mode->Width(), mode->Height(), mode->PixelWidth(), mode->RefreshRate(),
                      target.width, target.height, target.pixel_width, target.refresh_hz)) {
      continue;
    }
    const ModeClass mode_class =
        ClassifyMode(mode->Width(), mode->Height(), mode->PixelWidth(), mode->PixelHeight());
    if (Localized(state, ModeKindTextId(mode_class.kind)) != target.label) continue;
    if (nearest.Improves(mode->RefreshRate())) best = mode;
  }
  return best;
}

}  // namespace

void RestoreDisplays(ProgramState& state, const std::vector<DisplayId>& displays,
                     RestoreAnswerCallback answered) {
  RestoreResult result;
  if (state.modes.change_pending) {
    result.answer = ChangeAnswer::kNotAllowed;
    answered(result);
    return;
  }
  ChangeRequest request;
  request.purpose = ChangePurpose::kRestore;
  const std::vector<DisplayId> unlit = state.platform.displays.UnlitDisplays();
  for (const DisplayId id : displays) {
    const auto list = state.modes.recent_mode_lists.find(DisplayKey(id));
    if (list == state.modes.recent_mode_lists.end() || list->second.empty()) continue;
    const RecentMode& target = list->second.front();
    ModeHandle mode = MatchingMode(state, id, target);
    if (!mode) {
      // A display running a mode of that size and rate needs nothing, whatever the label says.
      if (std::ranges::find(unlit, id) == unlit.end() &&
          !IsInModeOfSize(state.platform.displays, id, target.width, target.height,
                          target.pixel_width, target.refresh_hz)) {
        result.unmatched.push_back(id);
      }
      continue;
    }
    // Only the very mode the target names counts as already there: a display running the 60.00
    // Hz twin of a 59.94 Hz choice is switched.
    if (IsInMode(state.platform.displays, id, *mode)) continue;
    request.changes.push_back({id, std::move(mode)});
    result.requested.push_back(id);
  }
  if (request.changes.empty()) {
    answered(result);
    return;
  }
  // One request for all displays: a display system that checks each change against the state
  // it was computed from would find a second one stale after the first.
  RequestModeChange(
      state, std::move(request),
      [result = std::move(result), answered = std::move(answered)](ChangeAnswer answer) mutable {
        result.answer = answer;
        answered(result);
      });
}

std::vector<DisplayId> WithUnlitDisplays(ProgramState& state, std::vector<DisplayId> lit) {
  for (const DisplayId id : state.platform.displays.UnlitDisplays()) {
    if (lit.size() >= kMaxDisplays) break;
    if (id != 0 && std::ranges::find(lit, id) == lit.end()) lit.push_back(id);
  }
  return lit;
}

void RestoreLastModes(ProgramState& state) {
  // Whatever the answer, nothing is reported; the menu shows the modes as they are, and the
  // display system's notice of a change rebuilds it.
  RestoreDisplays(state, WithUnlitDisplays(state, ActiveDisplays(state)),
                  [](const RestoreResult&) {});
}

}  // namespace qozvar
