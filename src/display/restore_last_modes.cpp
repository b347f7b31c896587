// RestoreLastModes: at launch, every display goes back to the mode it was switched to last.
#include "display/restore_last_modes.h"

#include <vector>

#include "app/texts.h"
#include "display/display_catalogue.h"
#include "display/mode_match.h"

namespace qozvar {
namespace {

bool IsInMode(DisplayServices& displays, DisplayId display, const RecentMode& target) {
  const ModeHandle current = displays.CopyDisplayMode(display);
  return current && SameModeSize(current->Width(), current->Height(), current->PixelWidth(),
                                 current->RefreshRate(), target.width, target.height,
                                 target.pixel_width, target.refresh_hz);
}

// The first listed mode that matches the target, label included, is applied; the pixel height
// is not compared, so a target seeded with pixel height 0 is restored too.
RestoreOutcome ApplyMatchingMode(ProgramState& state, DisplayId display, const RecentMode& target) {
  DisplayServices& displays = state.platform.displays;
  const std::optional<ModeArray> modes =
      displays.CopyAllDisplayModes(display, state.mode_list_options.get());
  if (!modes) return RestoreOutcome::kNoMatch;
  for (const ModeHandle& mode : *modes) {
    if (!mode || mode->Width() < 1 || mode->Height() < 1) continue;
    if (!SameModeSize(mode->Width(), mode->Height(), mode->PixelWidth(), mode->RefreshRate(),
                      target.width, target.height, target.pixel_width, target.refresh_hz)) {
      continue;
    }
    const ModeClass mode_class =
        ClassifyMode(mode->Width(), mode->Height(), mode->PixelWidth(), mode->PixelHeight());
    if (Localized(state, ModeKindTextId(mode_class.kind)) != target.label) continue;
    return displays.SetDisplayMode(display, *mode) == 0 ? RestoreOutcome::kApplied
                                                        : RestoreOutcome::kRefused;
  }
  return RestoreOutcome::kNoMatch;
}

}  // namespace

RestoreOutcome RestoreLastMode(ProgramState& state, DisplayId display) {
  const auto list = state.recent_mode_lists.find(DisplayKey(display));
  if (list == state.recent_mode_lists.end() || list->second.empty()) {
    return RestoreOutcome::kNoRecentMode;
  }
  const RecentMode& target = list->second.front();
  if (IsInMode(state.platform.displays, display, target)) return RestoreOutcome::kAlreadyInMode;
  return ApplyMatchingMode(state, display, target);
}

std::vector<DisplayRestore> RestoreLastModes(ProgramState& state) {
  std::vector<DisplayRestore> restores;
  std::vector<DisplayId> ids;
  if (state.platform.displays.GetActiveDisplayList(kMaxDisplays, ids) != 0) return restores;
  if (ids.size() > kMaxDisplays) ids.resize(kMaxDisplays);

  for (const DisplayId id : ids) {
    if (id != 0) restores.push_back({id, RestoreLastMode(state, id)});
  }
  return restores;
}

}  // namespace qozvar
