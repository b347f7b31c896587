// RestoreLastModes: at launch, every display goes back to the mode it was switched to last.
#include "display/restore_last_modes.h"

#include <algorithm>
#include <vector>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/mode_change.h"
#include "display/mode_match.h"
#include "display/recent_modes.h"

namespace qozvar {
namespace {

// The listed mode that matches the target, label included, with the nearest rate is the one
// to apply (one facing as recorded first, else one turned since); the target's pixel height is
// not compared, so a target seeded with pixel height 0 is restored too.
ModeHandle MatchingMode(ProgramState& state, DisplayId display, const RecentMode& target) {
  DisplayServices& displays = state.platform.displays;
  const std::optional<ModeArray> modes =
      displays.CopyAllDisplayModes(display, state.modes.mode_list_options.get());
  if (!modes) return nullptr;
  const std::optional<ModeKind> target_kind = RecordedLabelKind(state, target.label);
  if (!target_kind) return nullptr;
  for (const Facing facing : kFacings) {
    ModeHandle best;
    NearestRate nearest(target.refresh_hz);
    for (const ModeHandle& mode : *modes) {
      if (!mode || mode->Width() < 1 || mode->Height() < 1) continue;
      if (!SameModeSizeFacing(facing, mode->Width(), mode->Height(), mode->PixelWidth(),
                              mode->PixelHeight(), mode->RefreshRate(), target.width, target.height,
                              target.pixel_width, target.refresh_hz)) {
        continue;
      }
      if (ClassifyScale(mode->Scale()).kind != *target_kind) continue;
      if (nearest.Improves(mode->RefreshRate())) best = mode;
    }
    if (best) return best;
  }
  return nullptr;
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
  std::vector<DisplayId> unlit;
  for (const DisplayId id : state.platform.displays.UnlitDisplays()) {
    if (lit.size() + unlit.size() >= kMaxDisplays) break;
    if (id != 0 && std::ranges::find(lit, id) == lit.end()) unlit.push_back(id);
  }
  // An unlit display is seen here first: its modes kept under a former id move to it too.
  AdoptFormerRecentModes(state, unlit);
  lit.insert(lit.end(), unlit.begin(), unlit.end());
  return lit;
}

void RestoreLastModes(ProgramState& state) {
  // Whatever the answer, nothing is reported; the menu shows the modes as they are, and the
  // display system's notice of a change rebuilds it.
  RestoreDisplays(state, WithUnlitDisplays(state, ActiveDisplays(state)),
                  [](const RestoreResult&) {});
}

}  // namespace qozvar
