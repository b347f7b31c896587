// SwitchToMode: the handler of every mode item of the status menu.
#include "commands/switch_to_mode.h"

#include <functional>

#include "core/texts.h"
#include "display/mode_change.h"
#include "display/recent_modes.h"
#include "display/reverted_choice.h"
#include "display/status_menu.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// Copies of what a menu item stands for: the rebuild after a switch replaces the tables and
// the catalogue they were read from.
struct ChosenMode {
  DisplayId display_id = 0;
  ModeHandle mode;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  Text label;
  double refresh_hz = 0.0;
};

// Nothing when the id is no recent item or its mode has gone with the catalogue.
std::optional<ChosenMode> FromRecentItemTables(const RecentItemTables& tables, MenuItemId id) {
  const auto found = tables.find(id);
  if (found == tables.end()) return std::nullopt;
  const RecentItem& item = found->second;
  ModeHandle mode = item.mode.lock();
  if (!mode) return std::nullopt;
  return ChosenMode{item.display_id,  std::move(mode),   item.width, item.height,
                    item.pixel_width, item.pixel_height, item.label, item.refresh_hz};
}

const DisplayModeEntry* FindCatalogueEntry(const DisplayList& displays, MenuItemId id) {
  for (const DisplayEntry& display : displays) {
    for (const DisplayModeEntry& mode : display.modes) {
      if (mode.item_id == id) return &mode;
    }
  }
  return nullptr;
}

ChosenMode FromCatalogueEntry(const DisplayModeEntry& entry) {
  return {entry.display_id,  entry.mode,         entry.width, entry.height,
          entry.pixel_width, entry.pixel_height, entry.label, entry.refresh_hz};
}

void ReportFailure(ProgramState& state, TextId text_id) {
  ApplicationServices& app = state.platform.app;
  app.ActivateApplication();
  app.Beep();
  app.ShowMessageAlert("Qoz-Var", ToUtf8(Localized(state, text_id) + u"\n"), kStopAlertStyle);
}

// Once the display took the mode, the choice is recorded, saved and shown; a choice the
// desktop may put back is watched from here on.
void TakeAnswer(ProgramState& state, const ChosenMode& chosen,
                const std::optional<WatchedChoice>& watch, ChangeAnswer answer) {
  if (answer != ChangeAnswer::kApplied) return;
  state.modes.watched_choice = watch;
  RecordRecentMode(state, static_cast<std::int32_t>(chosen.display_id), chosen.width, chosen.height,
                   chosen.pixel_width, chosen.pixel_height, chosen.label, SaveRecentModesFile::kNow,
                   chosen.refresh_hz);
  if (state.has_status_menu) BuildStatusMenu(state);
}

// The handle goes with the request; the answer keeps only the copied values. `answered` hears
// the answer once it has been taken.
void Apply(ProgramState& state, ChosenMode chosen, std::function<void(ChangeAnswer)> answered) {
  std::optional<WatchedChoice> watch =
      WatchForChoice(state, chosen.display_id, *chosen.mode, std::chrono::steady_clock::now());
  ChangeRequest request{{{chosen.display_id, std::move(chosen.mode)}}, ChangePurpose::kUserChoice};
  auto taken = [&state, chosen = std::move(chosen), watch = std::move(watch),
                answered = std::move(answered)](ChangeAnswer answer) {
    TakeAnswer(state, chosen, watch, answer);
    answered(answer);
  };
  RequestModeChange(state, std::move(request), std::move(taken));
}

// Anything but the switch is reported with `text_id`.
void ApplyChoice(ProgramState& state, ChosenMode chosen, TextId text_id) {
  Apply(state, std::move(chosen), [&state, text_id](ChangeAnswer answer) {
    if (answer != ChangeAnswer::kApplied) ReportFailure(state, text_id);
  });
}

}  // namespace

void SwitchToCatalogueMode(ProgramState& state, const DisplayModeEntry& entry,
                           std::function<void(ChangeAnswer)> answered) {
  if (state.modes.change_pending || !entry.mode) {
    answered(ChangeAnswer::kNotAllowed);
    return;
  }
  Apply(state, FromCatalogueEntry(entry), std::move(answered));
}

void SwitchToMode(ProgramState& state, MenuItemId id) {
  // A display system may answer a change later. Until it has, a second change would be
  // refused (a back end takes one at a time) and the menu may not show what the displays run,
  // so the click is dropped, without a beep: the user can choose again once the answer is in.
  if (state.modes.change_pending) return;
  if (std::optional<ChosenMode> recent = FromRecentItemTables(state.menu.recent_item_tables, id)) {
    ApplyChoice(state, std::move(*recent), TextId::kRecentModeSwitchFailed);
    return;
  }
  const DisplayModeEntry* entry = FindCatalogueEntry(state.menu.display_list, id);
  if (!entry || !entry->mode) return;
  ApplyChoice(state, FromCatalogueEntry(*entry), TextId::kModeSwitchFailed);
}

}  // namespace qozvar
