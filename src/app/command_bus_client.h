// The command line's side of the D-Bus interface: the command asked of the running tray.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/display_commands.h"
#include "commands/display_listing.h"

namespace qozvar {

// The tray's answer; nullopt when no tray runs in this session (or there is no session bus),
// so that the command runs in this process. For list, the text is the tray's JSON.
std::optional<CommandReply> AskRunningTray(const CommandLine& line);

// The tray's List() answer read back, for the text listing; recent modes get their titles in
// this program's language. Empty for a text that is not such an answer.
std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json);

}  // namespace qozvar
