// A command of the command line run in this process, when no tray runs to ask: the same work
// against the display services, with the recent-modes file loaded and saved, and no menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/display_commands.h"
#include "core/program_state.h"

namespace qozvar {

// The user's languages as the tray's toolkit reads them from the locale's variables: the
// entries of LANGUAGE, else the first of LC_ALL, LC_MESSAGES and LANG that is set, in BCP 47
// form ("pt_BR.UTF-8" is "pt-BR"). For the command's stand-in of the user defaults.
std::vector<std::optional<std::string>> PreferredLanguagesFromEnvironment();
// The program's language, chosen from the state's user defaults as the tray chooses it; before
// anything is listed or matched.
void LoadCommandTexts(ProgramState& state);
// list, set or restore; the texts loaded.
CommandReply RunCommandHere(ProgramState& state, const CommandLine& line);

}  // namespace qozvar
