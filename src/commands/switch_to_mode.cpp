// SwitchToMode: the handler of every mode item of the status menu.
#include "commands/switch_to_mode.h"

#include <functional>

#include "core/texts.h"
#include "display/mode_change.h"
#include "display/reverted_choice.h"
#include "display/status_menu.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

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

// Once the display took the mode, the choice is recorded, saved and shown, unless the dialog
// asks first; a choice the desktop may put back is watched from here on.
void TakeAnswer(ProgramState& state, const ChosenMode& chosen, const ModeHandle& previous,
                const std::optional<WatchedChoice>& watch, ChangeAnswer answer,
                std::function<void(ChoiceResult)> answered) {
  if (answer != ChangeAnswer::kApplied) {
    answered({answer});
    return;
  }
  state.modes.watched_choice = watch;
  if (previous && AsksToKeep(state, chosen, *previous)) {
    // The display system's notice of the change shows the new mode in the menu meanwhile.
    AskToKeep(state, {chosen, previous, [answered = std::move(answered)](KeepOutcome kept) {
                        answered({ChangeAnswer::kApplied, kept});
                      }});
    return;
  }
  RecordChoice(state, chosen);
  answered({answer});
}

// The handle goes with the request; the answer keeps only the copied values and the mode to
// go back to. `answered` hears the result once it has been taken.
void Apply(ProgramState& state, ChosenMode chosen, KeepQuestion ask,
           std::function<void(ChoiceResult)> answered) {
  std::optional<WatchedChoice> watch =
      WatchForChoice(state, chosen.display_id, *chosen.mode, std::chrono::steady_clock::now());
  ModeHandle previous = ask == KeepQuestion::kForNewModes
                            ? state.platform.displays.CopyDisplayMode(chosen.display_id)
                            : nullptr;
  ChangeRequest request{{{chosen.display_id, std::move(chosen.mode)}}, ChangePurpose::kUserChoice};
  auto taken = [&state, chosen = std::move(chosen), previous = std::move(previous),
                watch = std::move(watch), answered = std::move(answered)](ChangeAnswer answer) {
    TakeAnswer(state, chosen, previous, watch, answer, answered);
  };
  RequestModeChange(state, std::move(request), std::move(taken));
}

// Anything but the switch is reported with `text_id`; a revert the display system refused
// leaves a mode nobody kept, reported as a recent mode that cannot be switched to.
void ApplyChoice(ProgramState& state, ChosenMode chosen, TextId text_id) {
  Apply(state, std::move(chosen), KeepQuestion::kForNewModes,
        [&state, text_id](ChoiceResult result) {
          if (result.answer != ChangeAnswer::kApplied) {
            ReportFailure(state, text_id);
          } else if (result.kept == KeepOutcome::kRevertFailed) {
            ReportFailure(state, TextId::kRecentModeSwitchFailed);
          }
        });
}

}  // namespace

void SwitchToCatalogueMode(ProgramState& state, const DisplayModeEntry& entry, KeepQuestion ask,
                           std::function<void(ChoiceResult)> answered) {
  if (state.modes.change_pending || !entry.mode || RefusedWhileAsking(state)) {
    answered({ChangeAnswer::kNotAllowed});
    return;
  }
  Apply(state, FromCatalogueEntry(entry), ask, std::move(answered));
}

void SwitchToMode(ProgramState& state, MenuItemId id) {
  // A display system may answer a change later. Until it has, a second change would be
  // refused (a back end takes one at a time) and the menu may not show what the displays run,
  // so the click is dropped, without a beep: the user can choose again once the answer is in.
  if (state.modes.change_pending) return;
  // One question at a time: the mode to go back to stays the one before the open question.
  if (RefusedWhileAsking(state)) {
    state.platform.app.Beep();
    return;
  }
  if (std::optional<ChosenMode> recent = FromRecentItemTables(state.menu.recent_item_tables, id)) {
    ApplyChoice(state, std::move(*recent), TextId::kRecentModeSwitchFailed);
    return;
  }
  const DisplayModeEntry* entry = FindCatalogueEntry(state.menu.display_list, id);
  if (!entry || !entry->mode) return;
  ApplyChoice(state, FromCatalogueEntry(*entry), TextId::kModeSwitchFailed);
}

}  // namespace qozvar
