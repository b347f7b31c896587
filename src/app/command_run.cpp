#include "app/command_run.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "app/program.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"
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
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  DisplayServices& displays = state.platform.displays;
  const DisplayEventSource events = displays.EventSource();
  while (!reply && !displays.IsBroken()) {
    if (events.before_sleep) events.before_sleep();
    if (reply || events.fd < 0 || !events.on_readable) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{events.fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) return;
    events.on_readable();
  }
}

}  // namespace

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(LanguageFromEnvironment()));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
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
    SetModeCommand(state, line.display, line.mode, replied);
  } else {
    RestoreCommand(state, replied);
  }
  WaitForTheAnswer(state, reply);
  UnlockRecentModesFile(state);
  ReleaseDisplayList(state);
  if (!reply) return {CommandStatus::kRefused, "the display system did not answer"};
  return std::move(*reply);
}

}  // namespace qozvar
