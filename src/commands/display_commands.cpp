#include "commands/display_commands.h"

#include "app/texts.h"
#include "commands/display_listing.h"
#include "commands/mode_pattern.h"
#include "commands/switch_to_mode.h"
#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"
#include "display/status_menu.h"

namespace qozvar {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// "DUMMY0 (DUMMY0, id 12), Panel (eDP-1, id 7)", what a script may name.
std::string DisplayChoices(ProgramState& state) {
  std::string choices;
  for (const DisplayEntry& display : state.display_list) {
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

}  // namespace

const DisplayEntry* FindNamedDisplay(ProgramState& state, std::string_view wanted,
                                     std::string& error) {
  // The menu's names first, then connectors, then ids: a name may repeat (two monitors of one
  // model), connectors and ids never do.
  const DisplayEntry* named = nullptr;
  int names = 0;
  for (const DisplayEntry& display : state.display_list) {
    if (NameOf(display) == wanted && names++ == 0) named = &display;
  }
  if (names == 1) return named;
  for (const DisplayEntry& display : state.display_list) {
    if (state.platform.displays.ConnectorName(display.display_id) == wanted) return &display;
  }
  for (const DisplayEntry& display : state.display_list) {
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

CommandReply SetModeCommand(ProgramState& state, std::string_view display_name,
                            std::string_view mode_text) {
  const std::optional<ModePattern> pattern = ParseModePattern(mode_text);
  if (!pattern) {
    return {CommandStatus::kUsage,
            "MODE " + Quoted(mode_text) +
                " is not WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI or Scaled)"};
  }
  std::string error;
  const DisplayEntry* display = FindNamedDisplay(state, display_name, error);
  if (!display) return {CommandStatus::kNoSuchDisplay, error};
  const DisplayModeEntry* mode = FindPatternMode(state, *display, *pattern);
  if (!mode) {
    return {CommandStatus::kNoSuchMode, "no mode " + Quoted(mode_text) + " on " + NameOf(*display) +
                                            "; " + ModeChoices(state, *display)};
  }
  // The switch rebuilds the catalogue: what the reply names is copied first.
  const std::string done = NameOf(*display) + " set to " + PatternOf(state, *mode);
  const std::string refused =
      "the display system refused " + PatternOf(state, *mode) + " on " + NameOf(*display);
  if (!SwitchToCatalogueMode(state, *mode)) return {CommandStatus::kRefused, refused};
  return {CommandStatus::kDone, done};
}

CommandReply RestoreCommand(ProgramState& state) {
  const std::vector<DisplayRestore> restores = RestoreLastModes(state);
  CommandReply reply;
  std::string applied;
  std::string failed;
  for (const DisplayRestore& restore : restores) {
    const std::string id = "display " + ToUtf8(DisplayKey(restore.display));
    if (restore.outcome == RestoreOutcome::kApplied) {
      applied += (applied.empty() ? "" : ", ") + id;
    } else if (restore.outcome == RestoreOutcome::kRefused) {
      failed += (failed.empty() ? "" : "; ") + id + ": the display system refused its last mode";
      reply.status = CommandStatus::kRefused;
    } else if (restore.outcome == RestoreOutcome::kNoMatch) {
      failed += (failed.empty() ? "" : "; ") + id + ": its last mode is not offered any more";
      if (reply.status == CommandStatus::kDone) reply.status = CommandStatus::kNoSuchMode;
    }
  }
  if (!applied.empty() && state.has_status_menu) BuildStatusMenu(state);
  if (reply.status != CommandStatus::kDone) {
    reply.text = failed;
  } else {
    reply.text = applied.empty() ? "every display is in its last chosen mode"
                                 : "restored the last chosen mode of " + applied;
  }
  return reply;
}

}  // namespace qozvar
