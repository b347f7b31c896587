// The command line's side of the D-Bus interface: the command asked of the running tray.
#pragma once

#include <optional>

#include "commands/command_line.h"
#include "commands/display_commands.h"
#include "commands/display_listing.h"

namespace qozvar {

// The tray's answer; nullopt when no tray runs in this session (or there is no session bus),
// so that the command runs in this process. Needs a Qt core application.
std::optional<CommandReply> AskRunningTray(const CommandLine& line);

// The tray's List() answer read back, for the text listing; recent modes get their titles in
// this program's language.
std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json);

}  // namespace qozvar
