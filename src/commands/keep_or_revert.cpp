/*
 * Keeps a switched mode provisional until its question is settled, then records the choice or goes
 * back to the previous mode. AskToKeep stores the choice in state.modes.unconfirmed_choice, and
 * the dialog's answer, a display change or a quit request takes it out through TakeQuestion.
 * Whichever comes first settles the question, and the others then find nothing waiting. The
 * choice's decided callback hears the outcome, which for a requested revert normally waits for the
 * display system's answer.
 */
#include "commands/keep_or_revert.h"

#include <algorithm>
#include <utility>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/mode_change.h"
#include "display/mode_match.h"
#include "display/recent_modes.h"
#include "display/status_menu.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// The label has to match as well as the size and rate, so a mode recorded under another label
// still counts as new. A display without a list has no known modes.
bool InRecentList(const ProgramState& state, const ChosenMode& chosen) {
  const auto list = state.modes.recent_mode_lists.find(DisplayKey(chosen.display_id));
  if (list == state.modes.recent_mode_lists.end()) return false;
  return std::ranges::any_of(list->second, [&chosen](const RecentMode& recent) {
    return recent.label == chosen.label &&
           SameModeSize(recent.width, recent.height, recent.pixel_width, recent.refresh_hz,
                        chosen.width, chosen.height, chosen.pixel_width, chosen.refresh_hz);
  });
}

// The display's name and the mode's title as the menu shows them.
std::string Details(const ProgramState& state, const ChosenMode& chosen) {
  const auto display =
      std::ranges::find(state.menu.display_list, chosen.display_id, &DisplayEntry::display_id);
  if (display == state.menu.display_list.end()) {
    return ToUtf8(FormatModeTitle(chosen.width, chosen.height, chosen.label, chosen.refresh_hz));
  }
  // This title stands only when no catalogue entry matches; the entry's own title is preferred
  // because it may carry the decimals that tell two like modes apart.
  Text title = FormatModeTitle(chosen.width, chosen.height, chosen.label, chosen.refresh_hz);
  for (const DisplayModeEntry& mode : display->modes) {
    if (mode.label == chosen.label &&
        SameModeSize(mode.width, mode.height, mode.pixel_width, mode.refresh_hz, chosen.width,
                     chosen.height, chosen.pixel_width, chosen.refresh_hz)) {
      title = mode.title;
      break;
    }
  }
  return ToUtf8(display->name + u"\n" + title);
}

// The question ends here: its dialog is gone and the choice is no longer waiting.
UnconfirmedChoice TakeQuestion(ProgramState& state) {
  // Needs a waiting choice. Moving the value out leaves the optional engaged, so without the reset
  // the question would still seem open.
  UnconfirmedChoice choice = std::move(*state.modes.unconfirmed_choice);
  state.modes.unconfirmed_choice.reset();
  return choice;
}

void Decide(UnconfirmedChoice& choice, KeepOutcome outcome) {
  // The callback is optional, and calling an empty std::function would throw.
  if (choice.decided) choice.decided(outcome);
}

// The previous mode asked for again; the menu shows what the display runs once it answered.
void Revert(ProgramState& state, UnconfirmedChoice choice) {
  // While another change is pending no request is made: the display stays as it is and the caller
  // hears kRevertFailed.
  if (state.modes.change_pending) {
    Decide(choice, KeepOutcome::kRevertFailed);
    return;
  }
  ChangeRequest request{{{choice.chosen.display_id, std::move(choice.previous_mode)}},
                        ChangePurpose::kUserChoice};
  RequestModeChange(state, std::move(request),
                    [&state, decided = std::move(choice.decided)](ChangeAnswer answer) {
                      // The menu is rebuilt before the callback runs, and also after a failed
                      // change, so that it shows what the display really runs.
                      if (state.has_status_menu) BuildStatusMenu(state);
                      if (decided) {
                        decided(answer == ChangeAnswer::kApplied ? KeepOutcome::kReverted
                                                                 : KeepOutcome::kRevertFailed);
                      }
                    });
}

void TakeAnswer(ProgramState& state, KeepModeAnswer answer) {
  // An answer that arrives after a display change or a quit has already ended the question is
  // ignored.
  if (!state.modes.unconfirmed_choice) return;
  // Taken out before anything else happens, so that code run by the revert, the menu build or the
  // callback sees no open question.
  UnconfirmedChoice choice = TakeQuestion(state);
  // Everything other than an explicit keep goes back, since a user facing a dark screen cannot
  // answer.
  if (answer != KeepModeAnswer::kKeep) {
    Revert(state, std::move(choice));
    return;
  }
  RecordChoice(state, choice.chosen);
  Decide(choice, KeepOutcome::kKept);
}

}  // namespace

bool AsksToKeep(ProgramState& state, const ChosenMode& chosen, const DisplayMode& previous) {
  DisplayServices& displays = state.platform.displays;
  if (displays.MayRevertUserChoices()) return false;
  if (SameModeSize(previous.Width(), previous.Height(), previous.PixelWidth(),
                   previous.RefreshRate(), chosen.width, chosen.height, chosen.pixel_width,
                   chosen.refresh_hz)) {
    return false;
  }
  // This check is for after the switch: if the display has already left the chosen mode, there is
  // nothing to keep.
  if (!IsInModeOfSize(displays, chosen.display_id, chosen.width, chosen.height, chosen.pixel_width,
                      chosen.refresh_hz)) {
    return false;
  }
  return !InRecentList(state, chosen);
}

void RecordChoice(ProgramState& state, const ChosenMode& chosen) {
  RecordRecentMode(state, static_cast<std::int32_t>(chosen.display_id), chosen.width, chosen.height,
                   chosen.pixel_width, chosen.pixel_height, chosen.label, SaveRecentModesFile::kNow,
                   chosen.refresh_hz);
  // Rebuilt after recording, so that the menu includes the new recent mode.
  if (state.has_status_menu) BuildStatusMenu(state);
}

void AskToKeep(ProgramState& state, UnconfirmedChoice choice) {
  // Built before the choice is moved into the state below, because the texts and sizes are read
  // from it.
  KeepModeQuestion question{ToUtf8(Localized(state, TextId::kKeepModeQuestion)),
                            Details(state, choice.chosen),
                            ToUtf8(Localized(state, TextId::kRevertingIn)),
                            ToUtf8(Localized(state, TextId::kKeepButton)),
                            ToUtf8(Localized(state, TextId::kRevertButton)),
                            kKeepModeSeconds,
                            state.platform.displays.ConnectorName(choice.chosen.display_id),
                            choice.chosen.width,
                            choice.chosen.height};
  // Stored before the dialog opens, so that an answer given at once finds the choice waiting.
  state.modes.unconfirmed_choice = std::move(choice);
  state.platform.app.ShowKeepModeDialog(
      question, [&state](KeepModeAnswer answer) { TakeAnswer(state, answer); });
}

bool RefusedWhileAsking(ProgramState& state) {
  if (!state.modes.unconfirmed_choice) return false;
  state.platform.app.RaiseKeepModeDialog();
  return true;
}

void EndQuestionOnDisplayChange(ProgramState& state) {
  if (!state.modes.unconfirmed_choice) return;
  const UnconfirmedChoice& waiting = *state.modes.unconfirmed_choice;
  const std::vector<DisplayId> active = ActiveDisplays(state);
  const bool gone = std::ranges::find(active, waiting.chosen.display_id) == active.end();
  // The mode is asked for only while the display is active. A display still there and not back in
  // its previous mode leaves the question open.
  if (!gone &&
      !IsInMode(state.platform.displays, waiting.chosen.display_id, *waiting.previous_mode)) {
    return;
  }
  state.platform.app.CloseKeepModeDialog();
  UnconfirmedChoice choice = TakeQuestion(state);
  // No mode is requested here: the display has either gone or already runs the previous mode. The
  // reference `waiting` is no longer valid after TakeQuestion.
  Decide(choice, gone ? KeepOutcome::kDisplayGone : KeepOutcome::kReverted);
}

void RevertBeforeQuitting(ProgramState& state) {
  if (!state.modes.unconfirmed_choice) return;
  state.platform.app.CloseKeepModeDialog();
  UnconfirmedChoice choice = TakeQuestion(state);
  // Told now: the program ends before the display system may answer, and shows no alert.
  Decide(choice, KeepOutcome::kReverted);
  // Cleared so that Revert, which reports an outcome of its own, does not call it a second time.
  choice.decided = nullptr;
  Revert(state, std::move(choice));
}

}  // namespace qozvar
