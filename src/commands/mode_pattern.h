// The MODE operand of `qoz-var set`, and finding the mode it names among a display's entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/display_catalogue.h"

namespace qozvar {

struct ModePattern {
  std::int64_t width = 0;  // points
  std::int64_t height = 0;
  std::optional<double> refresh_hz;
  std::optional<ModeKind> kind;
};

// WIDTH "x" HEIGHT [ "@" RATE ] [ ":" LABEL ]
//   WIDTH, HEIGHT: decimal digits, at least 1; RATE: digits [ "." digits ], in hertz;
//   LABEL: Native, HiDPI or Scaled, in any letter case, whatever the program's language.
// nullopt for anything else.
std::optional<ModePattern> ParseModePattern(std::string_view text);

// The kind whose English word this is, in any letter case (Native, HiDPI, Scaled).
std::optional<ModeKind> KindFromEnglishName(std::string_view name);

// The label as scripts see it: the English word of its kind, or the label itself for a label
// of another language.
std::string EnglishLabel(const ProgramState& state, const Text& label);

// Rates within this many hertz of the one asked for count as asked for.
inline constexpr double kRateTolerance = 0.5;

// The entry of `display` the pattern names, in menu order: among the entries of that size (and
// kind, when given) the first, or with a rate the one nearest to it within kRateTolerance (the
// first of equally near ones). Null when none.
const DisplayModeEntry* FindPatternMode(const ProgramState& state, const DisplayEntry& display,
                                        const ModePattern& pattern);

// The pattern that names this entry exactly: "1280x720@59.94:Native".
std::string PatternOf(const ProgramState& state, const DisplayModeEntry& entry);

}  // namespace qozvar
