/*
 * Turns the words after the program's name into one CommandLine, without printing or switching a
 * display. ParseCommandLine settles --help, --version and the empty line, then hands what follows
 * a known command to WithOperands, which takes out the options and counts the operands. A mistake
 * comes back as kUsageError, its text already in the language of `texts`.
 */
#include "commands/command_line.h"

#include <algorithm>
#include <vector>

namespace qozvar {
namespace {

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

CommandLine WithOperands(CommandKind kind, std::span<const std::string_view> given,
                         const CommandTexts& texts) {
  const std::string_view name = kind == CommandKind::kList  ? "list"
                                : kind == CommandKind::kSet ? "set"
                                                            : "restore";
  const std::size_t wanted = kind == CommandKind::kSet ? 2 : 0;
  CommandLine line = OfKind(kind);
  std::vector<std::string_view> all(given.begin(), given.end());
  // std::erase takes out every --confirm and returns how many there were, so a repeated one is
  // accepted and none is counted as an operand.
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
    // operands[wanted] is the first word too many: C in `set A B C`, where wanted is 2, and x in
    // `list x --json`, where --json counts only in first place.
    if (operands.size() > wanted) {
      return UsageError(
          texts.Say(CommandText::kUnexpectedArgument, {operands[wanted], name, form}));
    }
    // Only set gets here, since the other commands want no operands.
    return UsageError(texts.Say(CommandText::kSetNeedsOperands));
  }
  if (kind == CommandKind::kSet) {
    line.display = operands[0];
    line.mode = operands[1];
  }
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const CommandTexts& texts) {
  // Looked for in every place first, so even an unknown command followed by --help gives the help.
  if (std::ranges::find(arguments, "--help") != arguments.end()) {
    return OfKind(CommandKind::kHelp);
  }
  if (std::ranges::find(arguments, "--version") != arguments.end()) {
    return OfKind(CommandKind::kVersion);
  }
  if (arguments.empty()) return OfKind(CommandKind::kTray);
  const std::string_view command = arguments.front();
  const std::span<const std::string_view> operands = arguments.subspan(1);
  if (command == "list") return WithOperands(CommandKind::kList, operands, texts);
  if (command == "set") return WithOperands(CommandKind::kSet, operands, texts);
  if (command == "restore") return WithOperands(CommandKind::kRestore, operands, texts);
  return UsageError(texts.Say(CommandText::kUnknownCommand, {command}));
}

}  // namespace qozvar
