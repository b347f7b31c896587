#include "app/command_run.h"

#include <chrono>
#include <cstdlib>
#include <optional>

#include "app/program.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "platform/display_event_pump.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// The first language as the tray's toolkit reads the system locale: the first entry of
// LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, whichever is set first.
Text LanguageFromEnvironment() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return TextLeft(FromUtf8(value), 2);
  }
  return u"en";
}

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

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(LanguageFromEnvironment()));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
  state.has_status_menu = false;
  LoadModeSettings(state);
  BuildDisplayList(state);
  std::optional<CommandReply> reply;
  const auto replied = [&reply](CommandReply answer) { reply = std::move(answer); };
  if (line.kind == CommandKind::kList) {
    reply = ListDisplaysCommand(state, line.json);
  } else if (line.kind == CommandKind::kSet) {
    SetModeCommand(state, line.display, line.mode, replied);
  } else {
    RestoreCommand(state, replied);
  }
  WaitForTheAnswer(state, reply);
  ReleaseDisplayList(state);
  if (!reply) return {CommandStatus::kRefused, "the display system did not answer"};
  return std::move(*reply);
}

}  // namespace qozvar
