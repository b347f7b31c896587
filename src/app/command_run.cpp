#include "app/command_run.h"

#include <chrono>
#include <cstdlib>
#include <optional>

#include "app/display_events_wait.h"
#include "app/program.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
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

}  // namespace

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(LanguageFromEnvironment()));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
  if (line.kind == CommandKind::kSet && line.confirm) {
    // Only the tray shows the dialog; a switch without it could leave the screen dark.
    return {CommandStatus::kRefused,
            "--confirm asks in the tray, and no tray runs; nothing was switched"};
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
  // A display system may answer a change later, from its events.
  TakeDisplayEventsUntil(
      state.platform.displays, [&reply] { return reply.has_value(); }, std::chrono::seconds(20));
  ReleaseDisplayList(state);
  if (!reply) return {CommandStatus::kRefused, "the display system did not answer"};
  return std::move(*reply);
}

}  // namespace qozvar
