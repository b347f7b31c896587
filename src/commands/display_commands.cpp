/*
 * Answers the commands that list displays, set a mode and restore last modes, turning each outcome
 * into a CommandReply with a status for scripts and a text in the program's language. Words from
 * the command line are matched against the menu's catalogue in the shared ProgramState, and the
 * pointers found there stay usable just until the catalogue is rebuilt. Listing returns its reply
 * directly, while setting and restoring hand theirs to a callback, since the result of the change
 * arrives through one. The helpers at the top build the lists of choices and the wording of
 * failures that those replies carry.
 */
#include "commands/display_commands.h"

#include <algorithm>

#include "commands/command_texts.h"
#include "commands/display_listing.h"
#include "commands/mode_pattern.h"
#include "commands/switch_to_mode.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"

namespace qozvar {
namespace {

// "DUMMY0 (DUMMY0, id 12), Panel (eDP-1, id 7)", what a script may name.
std::string DisplayChoices(ProgramState& state) {
  std::string choices;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (!choices.empty()) choices += ", ";
    choices += ToUtf8(display.name) + " (";
    const std::string connector = state.platform.displays.ConnectorName(display.display_id);
    // The connector is left out when the platform reports none, giving "Panel (id 7)" instead of
    // "Panel (eDP-1, id 7)".
    if (!connector.empty()) choices += connector + ", ";
    choices += "id " + ToUtf8(DisplayKey(display.display_id)) + ")";
  }
  const CommandTexts& texts = CommandTextsOf(state);
  return choices.empty() ? texts.Say(CommandText::kNoActiveDisplay)
                         : texts.Say(CommandText::kDisplayChoices, {choices});
}

// Lists the modes through PatternOf, the form the set command's own replies use. A display without
// modes gets a sentence of its own instead of an empty list.
std::string ModeChoices(ProgramState& state, const DisplayEntry& display) {
  std::string choices;
  for (const DisplayModeEntry& mode : display.modes) {
    if (!choices.empty()) choices += ", ";
    choices += PatternOf(state, mode);
  }
  const CommandTexts& texts = CommandTextsOf(state);
  return choices.empty() ? texts.Say(CommandText::kNoModesOffered)
                         : texts.Say(CommandText::kModeChoices, {choices});
}

std::string NameOf(const DisplayEntry& display) { return ToUtf8(display.name); }

// "DUMMY0, DUMMY1": the catalogue's names; for displays it does not hold (an unlit one), the
// connector, else the id.
std::string DisplayNames(ProgramState& state, const std::vector<DisplayId>& displays) {
  std::string names;
  for (const DisplayId id : displays) {
    if (!names.empty()) names += ", ";
    const auto entry = std::ranges::find(state.menu.display_list, id, &DisplayEntry::display_id);
    if (entry != state.menu.display_list.end()) {
      names += NameOf(*entry);
      continue;
    }
    const std::string connector = state.platform.displays.ConnectorName(id);
    names += !connector.empty()
                 ? connector
                 : CommandTextsOf(state).Say(CommandText::kDisplayWithId, {ToUtf8(DisplayKey(id))});
  }
  return names;
}

// Why a change of `what` did not happen.
std::string AnswerText(ProgramState& state, ChangeAnswer answer, std::string_view what) {
  // kRefused is the fallback text. kApplied shares it just to complete the switch: both callers
  // test for kApplied before they come here.
  CommandText text = CommandText::kRefused;
  switch (answer) {
    case ChangeAnswer::kDisplayGone:
      text = CommandText::kDisplayWentAway;
      break;
    case ChangeAnswer::kTryAgain:
      text = CommandText::kChangedMeanwhile;
      break;
    case ChangeAnswer::kNotAllowed:
      text = CommandText::kAnotherChangePending;
      break;
    case ChangeAnswer::kApplied:
    case ChangeAnswer::kRefused:
      break;
  }
  return CommandTextsOf(state).Say(text, {what});
}

// What a script hears of a switch of `what` ("1280x720 on DUMMY0").
CommandReply ChoiceReply(ProgramState& state, ChoiceResult result, std::string_view what) {
  // The keep outcome counts only once the change was applied, so the answer is tested first.
  if (result.answer != ChangeAnswer::kApplied) {
    return {CommandStatus::kRefused, AnswerText(state, result.answer, what)};
  }
  switch (result.kept) {
    case KeepOutcome::kKept:
      break;
    case KeepOutcome::kReverted:
      return {CommandStatus::kNotKept, CommandTextsOf(state).Say(CommandText::kNotKept, {what})};
    case KeepOutcome::kRevertFailed:
      return {CommandStatus::kNotKept,
              CommandTextsOf(state).Say(CommandText::kNotKeptNorPutBack, {what})};
    case KeepOutcome::kDisplayGone:
      // The mode was applied, but the display went away before it was kept. This is reported as
      // kRefused with the same text as a display gone beforehand, not as kNotKept.
      return {CommandStatus::kRefused, AnswerText(state, ChangeAnswer::kDisplayGone, what)};
  }
  return {CommandStatus::kDone, ""};
}

}  // namespace

// Returns a pointer into the menu's display list, or null with `error` filled in. On success
// `error` is left untouched.
const DisplayEntry* FindNamedDisplay(ProgramState& state, std::string_view wanted,
                                     std::string& error) {
  // The menu's names first, then connectors, then ids: a name may repeat (two monitors of one
  // model), connectors and ids never do.
  const DisplayEntry* named = nullptr;
  int names = 0;
  for (const DisplayEntry& display : state.menu.display_list) {
    // The increment runs only on a match, so `names` counts every match while `named` stays at the
    // first. Two displays called "DUMMY0" give 2, and the search then goes on to connectors and
    // ids.
    if (NameOf(display) == wanted && names++ == 0) named = &display;
  }
  if (names == 1) return named;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (state.platform.displays.ConnectorName(display.display_id) == wanted) return &display;
  }
  for (const DisplayEntry& display : state.menu.display_list) {
    if (ToUtf8(DisplayKey(display.display_id)) == wanted) return &display;
  }
  const CommandTexts& texts = CommandTextsOf(state);
  // `names` is 0 or at least 2 here, as a single match has already returned.
  error = names > 1 ? texts.Say(CommandText::kNameOfSeveralDisplays,
                                {wanted, std::to_string(names), DisplayChoices(state)})
                    : texts.Say(CommandText::kNoSuchDisplay, {wanted, DisplayChoices(state)});
  return nullptr;
}

CommandReply ListDisplaysCommand(ProgramState& state, bool json) {
  const std::vector<ListedDisplay> displays = DescribeDisplays(state);
  return {CommandStatus::kDone,
          json ? ListingJson(displays)
               : ListingText(displays, ToUtf8(Localized(state, TextId::kMostRecentModes)))};
}

// Tests the form of the operands without looking at the displays; `state` serves only to pick the
// language. The mode comes first, so if both are wrong the reply is the usage error. An empty
// result means both passed.
std::optional<CommandReply> CheckSetOperands(ProgramState& state, std::string_view display,
                                             std::string_view mode) {
  if (!ParseModePattern(mode)) {
    return CommandReply{CommandStatus::kUsage,
                        CommandTextsOf(state).Say(CommandText::kModeIsNoPattern, {mode})};
  }
  if (!IsUtf8(display)) {
    return CommandReply{CommandStatus::kNoSuchDisplay,
                        CommandTextsOf(state).Say(CommandText::kDisplayIsNoText, {display})};
  }
  return std::nullopt;
}

void SetModeCommand(ProgramState& state, std::string_view display_name, std::string_view mode_text,
                    KeepQuestion ask, CommandReplyCallback replied) {
  if (std::optional<CommandReply> wrong = CheckSetOperands(state, display_name, mode_text)) {
    replied(std::move(*wrong));
    return;
  }
  // The optional holds a value here, because CheckSetOperands has already parsed the same text.
  const ModePattern pattern = *ParseModePattern(mode_text);
  std::string error;
  const DisplayEntry* display = FindNamedDisplay(state, display_name, error);
  if (!display) {
    replied({CommandStatus::kNoSuchDisplay, error});
    return;
  }
  const DisplayModeEntry* mode = FindPatternMode(state, *display, pattern);
  const CommandTexts& texts = CommandTextsOf(state);
  if (!mode) {
    replied({CommandStatus::kNoSuchMode,
             texts.Say(CommandText::kNoSuchMode,
                       {mode_text, NameOf(*display), ModeChoices(state, *display)})});
    return;
  }
  // The switch rebuilds the catalogue: what the reply names is copied first.
  const std::string what =
      texts.Say(CommandText::kModeOnDisplay, {PatternOf(state, *mode), NameOf(*display)});
  // The callback holds `state` by reference, so the state must outlive the pending switch. `what`
  // is held by value, and `replied` is moved in and must not be used here afterwards.
  SwitchToCatalogueMode(state, *mode, ask,
                        [&state, what, replied = std::move(replied)](ChoiceResult result) {
                          replied(ChoiceReply(state, result, what));
                        });
}

void RestoreCommand(ProgramState& state, CommandReplyCallback replied) {
  // The recent lists stay as they are; the display system's notice of the change rebuilds the
  // menu.
  RestoreDisplays(
      state, WithUnlitDisplays(state, CatalogueDisplayIds(state)),
      [&state, replied = std::move(replied)](const RestoreResult& result) {
        const CommandTexts& texts = CommandTextsOf(state);
        // The answer is read only if some display was asked to change. A failed change is reported
        // ahead of displays without a matching mode.
        if (!result.requested.empty() && result.answer != ChangeAnswer::kApplied) {
          const std::string what =
              texts.Say(CommandText::kLastModesOf, {DisplayNames(state, result.requested)});
          replied({CommandStatus::kRefused, AnswerText(state, result.answer, what)});
          return;
        }
        // This can follow a change that succeeded: if one display was restored and another had no
        // match, the reply is still kNoSuchMode and names only the latter. With both lists empty
        // the command ends as done.
        if (!result.unmatched.empty()) {
          replied({CommandStatus::kNoSuchMode, texts.Say(CommandText::kLastModeNotOffered,
                                                         {DisplayNames(state, result.unmatched)})});
          return;
        }
        replied({CommandStatus::kDone, ""});
      });
}

}  // namespace qozvar
