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

// The program's language, chosen from the state's user defaults as the tray chooses it; before
// anything is listed or matched.
void LoadCommandTexts(ProgramState& state);
// list, set or restore; the texts loaded.
CommandReply RunCommandHere(ProgramState& state, const CommandLine& line);

}  // namespace qozvar
