#include "app/command_run.h"

#include <cstdlib>

#include "app/texts.h"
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

}  // namespace

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(LanguageFromEnvironment()));
}

CommandReply RunCommandHere(ProgramState& state, const CommandLine& line) {
  state.has_status_menu = false;
  LoadRecentModes(state);
  state.mode_list_options = std::make_unique<ModeListOptions>(
      ModeListOptions{.show_duplicate_low_resolution_modes = true});
  BuildDisplayList(state);
  CommandReply reply;
  if (line.kind == CommandKind::kList) {
    reply = ListDisplaysCommand(state, line.json);
  } else if (line.kind == CommandKind::kSet) {
    reply = SetModeCommand(state, line.display, line.mode);
  } else {
    reply = RestoreCommand(state);
  }
  ReleaseDisplayList(state);
  return reply;
}

}  // namespace qozvar
