#include "app/command_run.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/program.h"
#include "commands/command_texts.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "platform/display_event_pump.h"
#include "services/files.h"

namespace qozvar {
namespace {

// A display system may answer a change later, from its events: they are taken here, as the
// tray's loop would, until the answer is in or the display system has been silent too long.
void WaitForTheAnswer(ProgramState& state, const std::optional<CommandReply>& reply) {
  constexpr auto kLongestWait = std::chrono::seconds(20);
  DisplayServices& displays = state.platform.displays;
  PumpDisplayEvents(
      displays.EventSource(), [&] { return reply.has_value() || displays.IsBroken(); },
      std::chrono::steady_clock::now() + kLongestWait);
}

}  // namespace

std::vector<std::optional<std::string>> PreferredLanguagesFromEnvironment() {
  std::string_view languages = EnvironmentValue("LANGUAGE");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!languages.empty()) break;
    languages = EnvironmentValue(name);
  }
  std::vector<std::optional<std::string>> list;
  while (!languages.empty()) {
    const std::size_t end = std::min(languages.find(':'), languages.size());
    // language[_territory][.codeset][@modifier]
    std::string entry(languages.substr(0, std::min(languages.find_first_of(".@"), end)));
    std::ranges::replace(entry, '_', '-');
    if (!entry.empty()) list.emplace_back(std::move(entry));
    languages.remove_prefix(std::min(end + 1, languages.size()));
  }
  return list;
}

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(ChooseLanguage(state)));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
  if (line.kind == CommandKind::kSet && line.confirm) {
    // Only the tray shows the dialog; a switch without it could leave the screen dark.
    return {CommandStatus::kRefused, CommandTextsOf(state).Say(CommandText::kConfirmNeedsTray)};
  }
  state.has_status_menu = false;
  LoadModeSettings(state);
  BuildDisplayList(state);
  std::optional<CommandReply> reply;
  const auto replied = [&reply](CommandReply answer) { reply = std::move(answer); };
  if (line.kind == CommandKind::kList) {
    reply = ListDisplaysCommand(state, line.json);
  } else if (line.kind == CommandKind::kSet) {
    SetModeCommand(state, line.display, line.mode, KeepQuestion::kNever, replied);
  } else {
    RestoreCommand(state, replied);
  }
  WaitForTheAnswer(state, reply);
  ReleaseDisplayList(state);
  if (!reply) {
    return {CommandStatus::kRefused, CommandTextsOf(state).Say(CommandText::kDisplaySystemSilent)};
  }
  return std::move(*reply);
}

}  // namespace qozvar
