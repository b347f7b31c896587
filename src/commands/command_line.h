// The program's command line: the tray, or one command that lists or switches displays.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/command_texts.h"

namespace qozvar {

// The exit statuses of the commands.
enum class CommandStatus {
  kDone = 0,
  kRefused = 1,  // the display system said no
  kUsage = 2,    // the command line is wrong
  kNoSuchDisplay = 3,
  kNoSuchMode = 4,
  kNoDisplaySystem = 5,  // nothing the program can drive
  kNotKept = 7,          // set --confirm: the new mode was not kept, the previous one is back
};

enum class CommandKind { kTray, kList, kSet, kRestore, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandKind kind = CommandKind::kTray;
  bool json = false;     // list --json
  bool confirm = false;  // set --confirm: the tray asks whether to keep a new mode
  std::string display;   // set DISPLAY MODE
  std::string mode;
  std::string error;  // kUsageError: what is wrong, one line without a newline, in `texts`
};

// arguments: argv[1..]. The grammar:
//   (nothing) | --help | --version | list [--json] | set [--confirm] DISPLAY MODE | restore
// (--confirm may stand anywhere after set)
// --help and --version also follow a command ("qoz-var set --help").
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const CommandTexts& texts);

}  // namespace qozvar
