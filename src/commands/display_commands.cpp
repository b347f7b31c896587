#include "commands/display_commands.h"

#include <algorithm>

#include "commands/display_listing.h"
#include "commands/mode_pattern.h"
#include "commands/switch_to_mode.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"

namespace qozvar {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// "DUMMY0 (DUMMY0, id 12), Panel (eDP-1, id 7)", what a script may name.
std::string DisplayChoices(ProgramState& state) {
  std::string choices;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (!choices.empty()) choices += ", ";
    choices += ToUtf8(display.name) + " (";
    const std::string connector = state.platform.displays.ConnectorName(display.display_id);
    if (!connector.empty()) choices += connector + ", ";
    choices += "id " + ToUtf8(DisplayKey(display.display_id)) + ")";
  }
  return choices.empty() ? "no active display" : "displays: " + choices;
}

std::string ModeChoices(ProgramState& state, const DisplayEntry& display) {
  std::string choices;
  for (const DisplayModeEntry& mode : display.modes) {
    if (!choices.empty()) choices += ", ";
    choices += PatternOf(state, mode);
  }
  return choices.empty() ? "it offers no modes" : "modes: " + choices;
}

std::string NameOf(const DisplayEntry& display) { return ToUtf8(display.name); }

// "DUMMY0, DUMMY1": the catalogue's names, or the ids of displays it does not hold.
std::string DisplayNames(const ProgramState& state, const std::vector<DisplayId>& displays) {
  std::string names;
  for (const DisplayId id : displays) {
    if (!names.empty()) names += ", ";
    const auto entry = std::ranges::find(state.menu.display_list, id, &DisplayEntry::display_id);
    names += entry != state.menu.display_list.end() ? NameOf(*entry)
                                                    : "display " + ToUtf8(DisplayKey(id));
  }
  return names;
}

// Why a change did not happen, as the start of a sentence.
std::string AnswerText(ChangeAnswer answer) {
  switch (answer) {
    case ChangeAnswer::kDisplayGone:
      return "the display went away before it could take";
    case ChangeAnswer::kTryAgain:
      return "the configuration changed meanwhile; try again:";
    case ChangeAnswer::kNotAllowed:
      return "changes are not allowed now (another one is pending):";
    case ChangeAnswer::kApplied:
    case ChangeAnswer::kRefused:
      break;
  }
  return "the display system refused";
}

}  // namespace

const DisplayEntry* FindNamedDisplay(ProgramState& state, std::string_view wanted,
                                     std::string& error) {
  // The menu's names first, then connectors, then ids: a name may repeat (two monitors of one
  // model), connectors and ids never do.
  const DisplayEntry* named = nullptr;
  int names = 0;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (NameOf(display) == wanted && names++ == 0) named = &display;
  }
  if (names == 1) return named;
  for (const DisplayEntry& display : state.menu.display_list) {
    if (state.platform.displays.ConnectorName(display.display_id) == wanted) return &display;
  }
  for (const DisplayEntry& display : state.menu.display_list) {
    if (ToUtf8(DisplayKey(display.display_id)) == wanted) return &display;
  }
  error = names > 1 ? Quoted(wanted) + " names " + std::to_string(names) +
                          " displays; name one by its connector or id; " + DisplayChoices(state)
                    : "no display " + Quoted(wanted) + "; " + DisplayChoices(state);
  return nullptr;
}

CommandReply ListDisplaysCommand(ProgramState& state, bool json) {
  const std::vector<ListedDisplay> displays = DescribeDisplays(state);
  return {CommandStatus::kDone,
          json ? ListingJson(displays) : ListingText(displays, ToUtf8(Localized(state, u"5")))};
}

void SetModeCommand(ProgramState& state, std::string_view display_name, std::string_view mode_text,
                    CommandReplyCallback replied) {
  const std::optional<ModePattern> pattern = ParseModePattern(mode_text);
  if (!pattern) {
    replied({CommandStatus::kUsage,
             "MODE " + Quoted(mode_text) +
                 " is not WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI or Scaled)"});
    return;
  }
  std::string error;
  const DisplayEntry* display = FindNamedDisplay(state, display_name, error);
  if (!display) {
    replied({CommandStatus::kNoSuchDisplay, error});
    return;
  }
  const DisplayModeEntry* mode = FindPatternMode(state, *display, *pattern);
  if (!mode) {
    replied({CommandStatus::kNoSuchMode, "no mode " + Quoted(mode_text) + " on " +
                                             NameOf(*display) + "; " +
                                             ModeChoices(state, *display)});
    return;
  }
  // The switch rebuilds the catalogue: what the reply names is copied first.
  const std::string what = PatternOf(state, *mode) + " on " + NameOf(*display);
  // The answer is heard after the choice has been recorded and saved.
  SwitchToCatalogueMode(
      state, *mode, [&state, what, replied = std::move(replied)](ChangeAnswer answer) {
        if (answer == ChangeAnswer::kApplied && !state.modes.save_failure.empty()) {
          replied({CommandStatus::kNotSaved, state.modes.save_failure});
        } else if (answer == ChangeAnswer::kApplied) {
          replied({CommandStatus::kDone, ""});
        } else {
          replied({CommandStatus::kRefused, AnswerText(answer) + " " + what});
        }
      });
}

void RestoreCommand(ProgramState& state, CommandReplyCallback replied) {
  // The recent lists stay as they are; the display system's notice of the change rebuilds the
  // menu.
  RestoreDisplays(
      state, CatalogueDisplayIds(state),
      [&state, replied = std::move(replied)](const RestoreResult& result) {
        if (!result.requested.empty() && result.answer != ChangeAnswer::kApplied) {
          replied({CommandStatus::kRefused, AnswerText(result.answer) +
                                                " the last chosen modes of " +
                                                DisplayNames(state, result.requested)});
          return;
        }
        if (!result.unmatched.empty()) {
          replied({CommandStatus::kNoSuchMode, "the last chosen mode is not offered any more by " +
                                                   DisplayNames(state, result.unmatched)});
          return;
        }
        replied({CommandStatus::kDone, ""});
      });
}

}  // namespace qozvar
