// The commands of the command line and of the D-Bus interface: list, set and restore, over the
// catalogue of the last menu build, with the switch and the restore the menu and the launch use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "commands/keep_or_revert.h"
#include "core/program_state.h"

namespace qozvar {

struct CommandReply {
  CommandStatus status = CommandStatus::kDone;
  // list: the listing; otherwise one line without a newline: what was done, or what was not
  // found and what there is.
  std::string text;
};

// Hears a command's reply once: at once, or when the display system has answered.
using CommandReplyCallback = std::function<void(CommandReply)>;

CommandReply ListDisplaysCommand(ProgramState& state, bool json);
// DISPLAY: the menu's name of the display, its connector or its id in decimal (as the
// recent-modes file names it); MODE as ParseModePattern reads it. With kForNewModes a new mode
// is asked about as a menu choice is, and the reply waits for the answer.
void SetModeCommand(ProgramState& state, std::string_view display, std::string_view mode,
                    KeepQuestion ask, CommandReplyCallback replied);
void RestoreCommand(ProgramState& state, CommandReplyCallback replied);

// What set's operands alone show to be wrong, before any display is looked at: a MODE that is
// no pattern (kUsage), a DISPLAY that is not UTF-8 text, as no display's name is (kNoSuchDisplay);
// nullopt when neither. The command line checks them so before it asks the tray over the bus,
// which carries UTF-8 text only.
std::optional<CommandReply> CheckSetOperands(ProgramState& state, std::string_view display,
                                             std::string_view mode);

// The display that `wanted` names; null, with what was asked and what there is in `error`.
const DisplayEntry* FindNamedDisplay(ProgramState& state, std::string_view wanted,
                                     std::string& error);

}  // namespace qozvar
