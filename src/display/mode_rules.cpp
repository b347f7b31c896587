// Classification, titles and keys of display modes.
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "services/text_conversions.h"

namespace qozvar {

TextId ModeKindTextId(ModeKind kind) {
  switch (kind) {
    case ModeKind::kHiDpi:
      return TextId::kHiDpiLabel;
    case ModeKind::kScaled:
      return TextId::kScaledLabel;
    // Native shares the final return, so a value outside the enum gets the native label too.
    case ModeKind::kNative:
      break;
  }
  return TextId::kNativeLabel;
}

std::optional<ModeKind> RecordedLabelKind(const ProgramState& state, std::u16string_view label) {
  constexpr ModeKind kKinds[] = {ModeKind::kNative, ModeKind::kHiDpi, ModeKind::kScaled};
  // The language loaded first: the labels of almost every file are in it.
  for (const ModeKind kind : kKinds) {
    if (label == Localized(state, ModeKindTextId(kind))) return kind;
  }
  // Reached only when no label of the loaded language fits, so a text that names different kinds
  // in two languages is read by the loaded one.
  for (const ModeKind kind : kKinds) {
    if (IsTextOfId(state, ModeKindTextId(kind), label)) return kind;
  }
  return std::nullopt;
}

ModeClass ClassifyScale(double scale) {
  // Without this check infinity would pass as HiDPI, and zero or a negative scale as Scaled.
  if (!std::isfinite(scale) || scale <= 0) return {ModeKind::kNative, 0};
  // Tested before the distance from 1, which 2.0 would pass as well. Of the rest, 1.25 and 0.5 are
  // Scaled, 1.03 is Native.
  if (scale >= 1.5) return {ModeKind::kHiDpi, 1};
  if (std::fabs(scale - 1.0) > 0.05) return {ModeKind::kScaled, 0};
  return {ModeKind::kNative, 0};
}

namespace {
constexpr std::int64_t kUnknownRateHz = 60;
}  // namespace

double ShownRefreshRate(double refresh_hz) {
  return std::isfinite(refresh_hz) && refresh_hz > 0 ? refresh_hz
                                                     : static_cast<double>(kUnknownRateHz);
}

std::int64_t RoundedRefreshRate(double refresh_hz) {
  // Halves round away from zero: 59.94 gives floor(60.44) = 60. A rate of 0.4 gives 0 and ends as
  // 60 below, and NaN stays NaN.
  const double rounded =
      refresh_hz > 0 ? std::floor(refresh_hz + 0.5) : std::ceil(refresh_hz - 0.5);
  // NaN and rates beyond 64 bits must not reach the (undefined) conversion to an integer.
  if (!(rounded >= 1.0)) return kUnknownRateHz;
  // 2^63 is exact as a double while the largest 64-bit integer is not, so the bound is tested with
  // >=.
  constexpr double kLimit = 0x1p63;
  if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(rounded);
}

Text FormatModeTitle(std::int64_t width, std::int64_t height, std::u16string_view label,
                     double refresh_hz, bool rate_decimals) {
  Text title;
  title.reserve(32);
  title += IntToText(width);
  title += u"x";
  title += IntToText(height);
  title += u" - ";
  title += label;
  title += u" @ ";
  // Keeps a rate of 0 from being written as "0.00 Hz" when decimals are asked for; it becomes "60
  // Hz".
  const bool known_rate = std::isfinite(refresh_hz) && refresh_hz > 0;
  title += rate_decimals && known_rate ? FloatToText(refresh_hz, 2)
                                       : IntToText(RoundedRefreshRate(refresh_hz));
  title += u" Hz";
  return title;
}

// Gives for example "1707x960@2560x1440:HiDPI:60". The rate is rounded, so 59.94 and 60.00 Hz
// twins share a key, and the label is kept as shown, so the same mode has another key in another
// language; SameRecentMode allows for that.
Text MakeModeKey(std::int64_t width, std::int64_t height, std::int64_t pixel_width,
                 std::int64_t pixel_height, std::u16string_view label, double refresh_hz) {
  Text key;
  key.reserve(40);
  key += IntToText(width);
  key += u"x";
  key += IntToText(height);
  key += u"@";
  key += IntToText(pixel_width);
  key += u"x";
  key += IntToText(pixel_height);
  key += u":";
  key += label;
  key += u":";
  key += IntToText(RoundedRefreshRate(refresh_hz));
  return key;
}

// RecordRecentMode builds its list key from a signed 32-bit id, so the cast must stay for both to
// reach the same list.
Text DisplayKey(DisplayId display) { return IntToText(static_cast<std::int32_t>(display)); }

}  // namespace qozvar
