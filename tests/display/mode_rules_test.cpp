// Classification, titles and keys of modes, and the words of a shortcut.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/display_catalogue.h"
#include "display/status_menu.h"
#include "services/text.h"

namespace qozvar {
namespace {

// One row of the scale table: the scale given to ClassifyScale and the kind and HiDPI flag it must
// return.
struct ClassifyCase {
  double scale;
  ModeKind kind;
  bool hidpi;
};

class ClassifyScaleTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyScaleTest, GivesKindAndHiDpiFlag) {
  const ClassifyCase& c = GetParam();
  const ModeClass result = ClassifyScale(c.scale);
  EXPECT_EQ(result.kind, c.kind) << c.scale;
  EXPECT_EQ(result.hidpi, c.hidpi) << c.scale;
}

// HiDPI starts at exactly 1.5, so 1.4999 is still Scaled. Around 1 there is a tolerance: 0.96 and
// 1.04 count as Native, 0.94 and 1.06 as Scaled. Zero, negative, NaN and infinite scales fall back
// to Native without the flag.
INSTANTIATE_TEST_SUITE_P(
    ScaleBoundaries, ClassifyScaleTest,
    ::testing::Values(
        ClassifyCase{1, ModeKind::kNative, false}, ClassifyCase{2, ModeKind::kHiDpi, true},
        ClassifyCase{1.5, ModeKind::kHiDpi, true}, ClassifyCase{1.4999, ModeKind::kScaled, false},
        ClassifyCase{1.25, ModeKind::kScaled, false}, ClassifyCase{1.04, ModeKind::kNative, false},
        ClassifyCase{1.06, ModeKind::kScaled, false}, ClassifyCase{0.96, ModeKind::kNative, false},
        ClassifyCase{0.94, ModeKind::kScaled, false}, ClassifyCase{0, ModeKind::kNative, false},
        ClassifyCase{-2, ModeKind::kNative, false},
        ClassifyCase{std::numeric_limits<double>::quiet_NaN(), ModeKind::kNative, false},
        ClassifyCase{std::numeric_limits<double>::infinity(), ModeKind::kNative, false}));

// 74.5 must give 75, which rounding half to even would turn into 74. A rate that rounds to
// nothing, such as 0.4, is treated like an unknown one and gives 60, while positive infinity
// saturates at the largest 64-bit value.
TEST(RoundedRefreshRate, RoundsHalfAwayFromZeroAndShowsUnknownRatesAsSixty) {
  const struct {
    double hz;
    std::int64_t expected;
  } cases[] = {{59.94, 60},
               {119.88, 120},
               {74.5, 75},
               {0.0, 60},
               {0.4, 60},
               {59.5, 60},
               {59.49, 59},
               {144.0, 144},
               {-3.0, 60},
               {std::nan(""), 60},
               {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
               {-std::numeric_limits<double>::infinity(), 60}};
  for (const auto& c : cases) EXPECT_EQ(RoundedRefreshRate(c.hz), c.expected) << c.hz;
}

TEST(FormatModeTitle, ShowsSizeLabelAndRoundedRate) {
  EXPECT_EQ(ToUtf8(FormatModeTitle(1512, 982, u"HiDPI", 120.0)), "1512x982 - HiDPI @ 120 Hz");
  EXPECT_EQ(ToUtf8(FormatModeTitle(1440, 900, u"Native", 0.0)), "1440x900 - Native @ 60 Hz");
}

// A pixel height of 0 stays in the key as it is, but a rate of 0 is written as 60.
TEST(MakeModeKey, JoinsSizesPixelSizesLabelAndRoundedRate) {
  EXPECT_EQ(ToUtf8(MakeModeKey(1512, 982, 3024, 1964, u"HiDPI", 120.0)),
            "1512x982@3024x1964:HiDPI:120");
  EXPECT_EQ(ToUtf8(MakeModeKey(1440, 900, 2880, 0, u"HiDPI", 0.0)), "1440x900@2880x0:HiDPI:60");
}

// Ids from 2147483648 up wrap to negative numbers: 2147483648 becomes -2147483648, and 4294967295
// becomes -1.
TEST(DisplayKey, ReadsTheIdAsSigned32Bit) {
  EXPECT_EQ(ToUtf8(DisplayKey(1)), "1");
  EXPECT_EQ(ToUtf8(DisplayKey(2147483647u)), "2147483647");
  EXPECT_EQ(ToUtf8(DisplayKey(2147483648u)), "-2147483648");
  EXPECT_EQ(ToUtf8(DisplayKey(4294967295u)), "-1");
}

// Up to four glyphs are joined with plus signs. With five, the modifiers are still spelled out but
// run together.
TEST(ShortcutGlyphsToText, SeparatesGlyphsAndSpellsOutModifiers) {
  const struct {
    std::u16string_view glyphs;
    const char* expected;
  } cases[] = {
      {u"⌘Q", "Cmd+Q"}, {u"⇧⌘Q", "Shift+Cmd+Q"},       {u"⌃⌥⇧Q", "Ctrl+Alt+Shift+Q"}, {u"Q", "Q"},
      {u"", ""},        {u"⌃⌥⇧⌘Q", "CtrlAltShiftCmdQ"}};  // five glyphs: no separators
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(ShortcutGlyphsToText(c.glyphs)), c.expected);
}

}  // namespace
}  // namespace qozvar
