/*
 * Translates between a mode written as text and an entry of a display's mode list.
 * ParseModePattern reads from the front, and TakeNumber and TakeRate cut what they accept off the
 * view, so that each next check sees only the rest. FindPatternMode then searches the entries in
 * menu order. Text uses the English kind words, while entries carry labels in the program's
 * language, so labels are converted on the way in and out.
 */
#include "commands/mode_pattern.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/texts.h"
#include "display/mode_match.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// KindFromEnglishName tries only these kinds, so a new kind needs a place here and a word in
// EnglishKindName.
constexpr std::array<ModeKind, 3> kKinds = {ModeKind::kNative, ModeKind::kHiDpi, ModeKind::kScaled};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes a run of digits off the front of `text`; nullopt when there is none or it overflows.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && IsDigit(text[length])) ++length;
  std::int64_t value = 0;
  // The digits are counted first because from_chars would also accept a leading minus sign.
  const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
  // A value above 9223372036854775807 ends here as an error. The view is shortened only on
  // success.
  if (length == 0 || error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// digits [ "." digits ]: from_chars alone would also take signs, exponents and "inf".
std::optional<double> TakeRate(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && IsDigit(text[length])) ++length;
  if (length == 0) return std::nullopt;
  if (length < text.size() && text[length] == '.') {
    const std::size_t fraction = ++length;
    while (length < text.size() && IsDigit(text[length])) ++length;
    // A point needs a digit after it: "60." is refused, while "60.5" is read whole.
    if (length == fraction) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, independent of the locale; 32 is the distance from 'A' to 'a'.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The English word of a kind, as scripts see it.
std::string_view EnglishKindName(ModeKind kind) {
  switch (kind) {
    case ModeKind::kHiDpi:
      return "HiDPI";
    case ModeKind::kScaled:
      return "Scaled";
    case ModeKind::kNative:
      break;
  }
  return "Native";
}

// The kind a label text stands for in the program's language (or in English); nullopt for a
// label of another language.
std::optional<ModeKind> KindOfLabel(const ProgramState& state, const Text& label) {
  // The program's own language is tried first, so it decides when a word could be read either way.
  if (const std::optional<ModeKind> kind = RecordedLabelKind(state, label)) return kind;
  return KindFromEnglishName(ToUtf8(label));
}

}  // namespace

std::optional<ModePattern> ParseModePattern(std::string_view text) {
  ModePattern pattern;
  const std::optional<std::int64_t> width = TakeNumber(text);
  // The empty check has to come before front(), which is undefined on an empty view.
  if (!width || text.empty() || text.front() != 'x') return std::nullopt;
  text.remove_prefix(1);
  const std::optional<std::int64_t> height = TakeNumber(text);
  if (!height || *width < 1 || *height < 1) return std::nullopt;
  pattern.width = *width;
  pattern.height = *height;
  if (!text.empty() && text.front() == '@') {
    text.remove_prefix(1);
    pattern.refresh_hz = TakeRate(text);
    if (!pattern.refresh_hz) return std::nullopt;
  }
  if (!text.empty() && text.front() == ':') {
    text.remove_prefix(1);
    pattern.kind = KindFromEnglishName(text);
    if (!pattern.kind) return std::nullopt;
    // The label took the whole rest, so the view is emptied to pass the final check.
    text = {};
  }
  if (!text.empty()) return std::nullopt;
  return pattern;
}

std::optional<ModeKind> KindFromEnglishName(std::string_view name) {
  for (const ModeKind kind : kKinds) {
    if (SameWordIgnoringCase(name, EnglishKindName(kind))) return kind;
  }
  return std::nullopt;
}

std::string EnglishLabel(const ProgramState& state, const Text& label) {
  const std::optional<ModeKind> kind = KindOfLabel(state, label);
  return kind ? std::string(EnglishKindName(*kind)) : ToUtf8(label);
}

const DisplayModeEntry* FindPatternMode(const ProgramState& state, const DisplayEntry& display,
                                        const ModePattern& pattern) {
  const Text label = pattern.kind ? Localized(state, ModeKindTextId(*pattern.kind)) : Text();
  const DisplayModeEntry* best = nullptr;
  // The 0.0 is never compared: without a rate the loop returns the first entry that fits.
  NearestRate nearest(pattern.refresh_hz.value_or(0.0));
  for (const DisplayModeEntry& entry : display.modes) {
    if (entry.width != pattern.width || entry.height != pattern.height) continue;
    if (pattern.kind && entry.label != label) continue;
    if (!pattern.refresh_hz) return &entry;
    // A mode of unknown rate is asked for by the rate the menu and the list show it with.
    const double shown_hz = ShownRefreshRate(entry.refresh_hz);
    // A difference of exactly 0.5 Hz still counts. For "@60" both 59.94 and 60 are within reach,
    // and a later 60 replaces an earlier 59.94 because it is nearer.
    const bool within = std::fabs(shown_hz - *pattern.refresh_hz) <= kRateTolerance;
    if (within && nearest.Improves(shown_hz)) best = &entry;
  }
  return best;
}

std::string PatternOf(const ProgramState& state, const DisplayModeEntry& entry) {
  // Rounding to two decimals moves the rate far less than kRateTolerance, so FindPatternMode still
  // reaches the entry from this text.
  return ToUtf8(IntToText(entry.width) + u"x" + IntToText(entry.height) + u"@" +
                FloatToText(ShownRefreshRate(entry.refresh_hz), 2)) +
         ":" + EnglishLabel(state, entry.label);
}

}  // namespace qozvar
