// `qoz-var set DISPLAY MODE` with any bytes for DISPLAY and MODE (split at the input's first
// NUL). The command line keeps both arguments as given; MODE is read exactly when it has the
// documented form, which a reading of the grammar written here decides, and a pattern read
// back from its own spelling is the same pattern.
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_line.h"
#include "commands/command_texts.h"
#include "commands/mode_pattern.h"
#include "fuzz_support.h"

namespace qozvar::fuzz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && IsDigit(text[length])) ++length;
  const std::string_view digits = text.substr(0, length);
  text.remove_prefix(length);
  return digits;
}

// The size of a WIDTH or HEIGHT: its digits' value when it is 1 to 2^63 - 1.
std::optional<std::int64_t> SizeOf(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<ModeKind> KindNamed(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (lower == "native") return ModeKind::kNative;
  if (lower == "hidpi") return ModeKind::kHiDpi;
  if (lower == "scaled") return ModeKind::kScaled;
  return std::nullopt;
}

// WIDTH "x" HEIGHT [ "@" DIGITS [ "." DIGITS ] ] [ ":" LABEL ], read one part at a time. A rate
// beyond the range of a double (or so near 0 that it loses precision) may be read or refused:
// `unsure` is then set.
std::optional<ModePattern> ReadByTheGrammar(std::string_view text, bool& unsure) {
  ModePattern pattern;
  const std::optional<std::int64_t> width = SizeOf(TakeDigits(text));
  if (!width || text.empty() || text.front() != 'x') return std::nullopt;
  text.remove_prefix(1);
  const std::optional<std::int64_t> height = SizeOf(TakeDigits(text));
  if (!height) return std::nullopt;
  pattern.width = *width;
  pattern.height = *height;
  if (!text.empty() && text.front() == '@') {
    text.remove_prefix(1);
    std::string rate(TakeDigits(text));
    if (rate.empty()) return std::nullopt;
    if (!text.empty() && text.front() == '.') {
      text.remove_prefix(1);
      const std::string_view fraction = TakeDigits(text);
      if (fraction.empty()) return std::nullopt;
      rate += "." + std::string(fraction);
    }
    errno = 0;
    pattern.refresh_hz = std::strtod(rate.c_str(), nullptr);
    unsure = errno == ERANGE;
  }
  if (!text.empty() && text.front() == ':') {
    pattern.kind = KindNamed(text.substr(1));
    if (!pattern.kind) return std::nullopt;
    text = {};
  }
  if (!text.empty()) return std::nullopt;
  return pattern;
}

bool Same(const std::optional<ModePattern>& a, const std::optional<ModePattern>& b) {
  if (!a || !b) return !a && !b;
  return a->width == b->width && a->height == b->height && a->refresh_hz == b->refresh_hz &&
         a->kind == b->kind;
}

// The pattern spelled in the grammar: the rate in the shortest fixed form that reads back.
std::string Spelling(const ModePattern& pattern) {
  std::string text = std::to_string(pattern.width) + "x" + std::to_string(pattern.height);
  if (pattern.refresh_hz) {
    char digits[1100];  // the longest: a subnormal rate's 0.000...1
    const auto written = std::to_chars(digits, digits + sizeof digits, *pattern.refresh_hz,
                                       std::chars_format::fixed);
    if (written.ec != std::errc()) Fail("a rate has no fixed spelling");
    text += "@" + std::string(digits, written.ptr);
  }
  if (pattern.kind) {
    text += *pattern.kind == ModeKind::kHiDpi    ? ":hidpi"
            : *pattern.kind == ModeKind::kScaled ? ":SCALED"
                                                 : ":Native";
  }
  return text;
}

void CheckCommandLine(std::string_view display, std::string_view mode) {
  const std::vector<std::string_view> arguments = {"set", display, mode};
  const CommandLine line = ParseCommandLine(arguments, CommandTextsFor(u"en"));
  const bool asks_help = display == "--help" || mode == "--help";
  const bool asks_version = display == "--version" || mode == "--version";
  if (asks_help || asks_version) {
    if (line.kind != (asks_help ? CommandKind::kHelp : CommandKind::kVersion)) {
      Fail("--help or --version was not taken");
    }
    return;
  }
  if (line.kind == CommandKind::kUsageError) {
    // An argument may be refused, in one line of text.
    for (char c : line.error) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("an error shows a control byte");
    }
    return;
  }
  if (line.kind != CommandKind::kSet) Fail("set became another command");
  if (line.display != display || line.mode != mode) Fail("an argument changed");
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  const auto [display, mode] = OperandsOf(data, size);
  CheckCommandLine(display, mode);

  const std::optional<ModePattern> pattern = ParseModePattern(mode);
  bool unsure = false;
  const std::optional<ModePattern> by_the_grammar = ReadByTheGrammar(mode, unsure);
  if (!unsure && !Same(pattern, by_the_grammar)) Fail("MODE read otherwise than the grammar says");
  if (!pattern) return 0;
  if (!Same(ParseModePattern(Spelling(*pattern)), pattern)) {
    Fail("a pattern does not read back from its spelling");
  }
  return 0;
}
