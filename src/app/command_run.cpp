#include "app/command_run.h"

#include "app/texts.h"
#include "display/display_catalogue.h"
#include "display/recent_modes.h"

namespace qozvar {

void LoadCommandTexts(ProgramState& state) {
  LoadLanguageTable(state, LanguageTableFor(ChooseLanguage(state)));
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
