#include "app/command_run.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/program.h"
#include "commands/command_texts.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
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

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(ChooseLanguage(state)));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
  if (line.kind == CommandKind::kSet && line.confirm) {
    // Only the tray shows the dialog; a switch without it could leave the screen dark.
    return {CommandStatus::kRefused, CommandTextsOf(state).Say(CommandText::kConfirmNeedsTray)};
  }
  state.has_status_menu = false;
  // A switch saves the lists loaded before it: commands that switch take turns from that load to
  // that save, or the last one to save would drop the choices of those beside it.
  if (line.kind != CommandKind::kList) LockRecentModesFile(state);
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
  UnlockRecentModesFile(state);
  ReleaseDisplayList(state);
  if (!reply) {
    return {CommandStatus::kRefused, CommandTextsOf(state).Say(CommandText::kDisplaySystemSilent)};
  }
  return std::move(*reply);
}

}  // namespace qozvar
