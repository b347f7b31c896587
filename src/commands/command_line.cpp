#include "commands/command_line.h"

#include <algorithm>
#include <vector>

namespace qozvar {
namespace {

constexpr std::string_view kUsage =
    "usage: qoz-var                      the tray program\n"
    "       qoz-var list [--json]        every active display and its modes\n"
    "       qoz-var set [--confirm] DISPLAY MODE\n"
    "                                   switch one display; --confirm: the tray asks whether\n"
    "                                   to keep a new mode and reverts it after 15 s\n"
    "       qoz-var restore              every display back into its last chosen mode\n"
    "       qoz-var --help | --version\n"
    "DISPLAY: the display's name as the menu shows it, its connector or its id\n"
    "MODE: WIDTHxHEIGHT[@RATE][:LABEL], e.g. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n";

CommandLine OfKind(CommandKind kind) {
  CommandLine line;
  line.kind = kind;
  return line;
}

CommandLine UsageError(std::string error) {
  CommandLine line = OfKind(CommandKind::kUsageError);
  line.error = std::move(error);
  return line;
}

CommandLine WithOperands(CommandKind kind, std::span<const std::string_view> given) {
  const std::string_view name = kind == CommandKind::kList  ? "list"
                                : kind == CommandKind::kSet ? "set"
                                                            : "restore";
  const std::size_t wanted = kind == CommandKind::kSet ? 2 : 0;
  CommandLine line = OfKind(kind);
  std::vector<std::string_view> all(given.begin(), given.end());
  if (kind == CommandKind::kSet) line.confirm = std::erase(all, "--confirm") > 0;
  std::span<const std::string_view> operands = all;
  if (kind == CommandKind::kList && !operands.empty() && operands.front() == "--json") {
    line.json = true;
    operands = operands.subspan(1);
  }
  if (operands.size() != wanted) {
    const std::string_view form = kind == CommandKind::kList  ? "list [--json]"
                                  : kind == CommandKind::kSet ? "set [--confirm] DISPLAY MODE"
                                                              : "restore";
    if (operands.size() > wanted) {
      return UsageError("unexpected argument '" + std::string(operands[wanted]) + "' after " +
                        std::string(name) + " (usage: qoz-var " + std::string(form) + ")");
    }
    return UsageError(std::string(name) + " needs DISPLAY and MODE (usage: qoz-var " +
                      std::string(form) + ")");
  }
  if (kind == CommandKind::kSet) {
    line.display = operands[0];
    line.mode = operands[1];
  }
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  if (std::ranges::find(arguments, "--help") != arguments.end()) {
    return OfKind(CommandKind::kHelp);
  }
  if (std::ranges::find(arguments, "--version") != arguments.end()) {
    return OfKind(CommandKind::kVersion);
  }
  if (arguments.empty()) return OfKind(CommandKind::kTray);
  const std::string_view command = arguments.front();
  const std::span<const std::string_view> operands = arguments.subspan(1);
  if (command == "list") return WithOperands(CommandKind::kList, operands);
  if (command == "set") return WithOperands(CommandKind::kSet, operands);
  if (command == "restore") return WithOperands(CommandKind::kRestore, operands);
  return UsageError("unknown command '" + std::string(command) +
                    "' (commands: list, set, restore; see qoz-var --help)");
}

std::string_view UsageText() { return kUsage; }

}  // namespace qozvar
