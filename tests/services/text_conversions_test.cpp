#include "services/text_conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "services/text.h"

namespace qozvar {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// kMin has no positive counterpart in 64 bits, so negating it or subtracting 1 from it overflows;
// the tests below use it to probe such arithmetic.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(IntToText, WritesPlainDecimalOverTheWholeRange) {
  const struct {
    std::int64_t value;
    std::u16string_view text;
  } cases[] = {
      {0, u"0"},
      {7, u"7"},
      {-1, u"-1"},
      {1920, u"1920"},
      {kMax, u"9223372036854775807"},
      {kMin, u"-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToText(c.value), c.text) << c.value;
}

// Rounding comes before the choice of sign: -0.004 at two decimals becomes zero and loses its
// minus, while -0.006 becomes -0.01 and keeps it. Infinities and NaN ignore the number of
// decimals.
TEST(FloatToText, RoundsTheExactValueToTheGivenDecimals) {
  const struct {
    double value;
    int decimals;
    std::u16string_view text;
  } cases[] = {
      {60.0, 2, u"60.00"},
      {59.94005994005994, 2, u"59.94"},
      {0.0, 2, u"0.00"},
      {-0.0, 2, u"0.00"},
      // A value that rounds to zero is zero, written as negative zero is: without a sign.
      {-3.1e-30, 2, u"0.00"},
      {-0.004, 2, u"0.00"},
      {-0.5, 0, u"0"},
      {-0.006, 2, u"-0.01"},
      {119.88, 2, u"119.88"},
      {-59.5, 0, u"-60"},
      {2.5, 0, u"2"},  // an exact tie goes to the even digit
      {0.125, 2, u"0.12"},
      {1.005, 2, u"1.00"},  // the double lies just below 1.005
      {0.1, 20, u"0.10000000000000000555"},
      {1e21, 1, u"1000000000000000000000.0"},
      {1.25, -3, u"1"},  // decimals clamp to 0
      {kInfinity, 0, u"+Infinity"},
      {kInfinity, 7, u"+Infinity"},
      {-kInfinity, 2, u"-Infinity"},
      {std::nan(""), 2, u"NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(FloatToText(c.value, c.decimals)), ToUtf8(c.text))
        << c.value << " with " << c.decimals;
  }
}

// 1.0 is exact, so the 100000 requested decimals shrink to 512 zeros after the point.
TEST(FloatToText, ClampsDecimalsAt512) {
  EXPECT_EQ(FloatToText(1.0, 100000), u"1." + Text(512, u'0'));
}

// The sign comes first, then an optional base mark, $ for 16 or % for 2, then digits valid in that
// base: "%1021" reads 1 and 0, stops at the 2 and gives 2. Too many digits wrap:
// 18446744073709551617 is 2^64 + 1 and gives 1.
TEST(TextToInt, ReadsSignBaseAndDigitsUpToTheFirstOtherCharacter) {
  const struct {
    std::u16string_view text;
    std::int64_t value;
  } cases[] = {
      {u"  -12ab", -12},
      {u"\t+7", 7},
      {u"$ff", 255},
      {u"$FFx", 255},
      {u"-$10", -16},
      {u"%101", 5},
      {u"%1021", 2},
      {u"abc", 0},
      {u"-", 0},
      {u"+", 0},
      {u"$", 0},
      {u"%", 0},
      {u"", 0},
      {u"\n5", 0},  // only spaces and tabs are skipped
      {u"- 5", 0},
      {u"9223372036854775807", kMax},
      {u"9223372036854775808", kMin},  // wraps modulo 2^64
      {u"-9223372036854775808", kMin},
      {u"18446744073709551617", 1},
      {u"$FFFFFFFFFFFFFFFF", -1},
      {u"1\u0661", 1},  // other scripts' digits are not digits
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << ToUtf8(c.text);
}

// The decimal mark is a point, so "1,5" stops at the comma and gives 1.0. A value beyond the range
// of double, such as 1e999, becomes infinity.
TEST(TextToFloat, ReadsAsStrtodInTheCLocale) {
  const struct {
    std::u16string_view text;
    double value;
  } cases[] = {
      {u"", 0.0},
      {u"59.94", 59.94},
      {u"  \n1.5e3x", 1500.0},
      {u"-.5", -0.5},
      {u"1,5", 1.0},
      {u"abc", 0.0},
      {u"0x10", 16.0},
      {u"1\u4E005", 15.0},  // characters above U+00FF are dropped before reading
      {u"+Infinity", kInfinity},
      {u"-INFINITY", -kInfinity},
      {u"inf", kInfinity},
      {u"1e999", kInfinity},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToFloat(c.text), c.value) << ToUtf8(c.text);
  // NaN compares unequal even to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(TextToFloat(u"nAn")));
  // -0.0 == 0.0 holds, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(TextToFloat(u"-0.0")));
}

TEST(TextToFloat, ReadsOnlyTheFirst1023CharactersKept) {
  const Text blanks(1022, u' ');
  // The 5 is character 1023, the last one read. One more blank makes it number 1024 and leaves
  // only blanks, which read as 0. The two characters above U+00FF in the last case are dropped
  // before counting, so the 5 is number 1023 again.
  EXPECT_EQ(TextToFloat(blanks + u"5"), 5.0);
  EXPECT_EQ(TextToFloat(blanks + u" 5"), 0.0);
  EXPECT_EQ(TextToFloat(blanks + u"\u4E00\u4E005"), 5.0);
}

TEST(TextToFloat, ReadsBackWhatFloatToTextWrote) {
  for (double value : {59.94005994005994, 60.0, 0.0, 119.88, 74.973, -23.456}) {
    // Exact equality works because a whole number divided by 100 gives the double nearest to the
    // two-decimal value, the same one that reading the text gives: -23.456 becomes -2346 / 100, as
    // "-23.46" does.
    EXPECT_EQ(TextToFloat(FloatToText(value, 2)), std::round(value * 100) / 100) << value;
  }
  for (double value : {kInfinity, -kInfinity}) {
    EXPECT_EQ(TextToFloat(FloatToText(value, 2)), value);
  }
  EXPECT_TRUE(std::isnan(TextToFloat(FloatToText(std::nan(""), 2))));
}

// The tray toolkit sets the process locale from the environment; stored numbers must not
// follow it. Runs where a locale with a decimal comma is installed.
TEST(TextConversions, IgnoreTheProcessNumericLocale) {
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const Text written = FloatToText(59.94, 2);
  const double read = TextToFloat(u"59.94");
  // Restored before the checks, so that the expectations and later tests run in the earlier
  // locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(written, u"59.94");
  EXPECT_EQ(read, 59.94);
}

// Fields count from 1, and an index outside the pieces gives empty text. Separators match from the
// left without overlap: "a---b" cut at "--" leaves "-b" as field 2. An empty separator makes the
// whole text field 1.
TEST(TextField, CutsAtEverySeparatorAndGivesEmptyPiecesAsEmpty) {
  const struct {
    std::u16string_view text;
    std::int64_t index;
    std::u16string_view separator;
    std::u16string_view field;
  } cases[] = {
      {u"1512|982|3024|1964|HiDPI|120.00", 2, u"|", u"982"},
      {u"1512|982|3024|1964|HiDPI|120.00", 6, u"|", u"120.00"},
      {u"1512|982|3024|1964|HiDPI|120.00", 7, u"|", u""},
      {u"a||c", 2, u"|", u""},
      {u"a||c", 3, u"|", u"c"},
      {u"|a", 1, u"|", u""},
      {u"a|", 2, u"|", u""},
      {u"a|b", 0, u"|", u""},
      {u"a|b", kMin, u"|", u""},
      {u"a|b", kMax, u"|", u""},
      {u"", 1, u"|", u""},
      {u"abc", 1, u"", u"abc"},
      {u"abc", 2, u"", u""},
      {u"a--b--c", 3, u"--", u"c"},
      {u"a---b", 2, u"--", u"-b"},
      {u"aXb", 2, u"x", u""},  // letter case counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextField(c.text, c.index, c.separator), c.field)
        << ToUtf8(c.text) << " #" << c.index;
  }
}

TEST(TextOperations, ClampPositionsAndCountsToTheText) {
  EXPECT_EQ(TextLeft(u"abc", 7), u"abc");
  EXPECT_EQ(TextLeft(u"abc", 2), u"ab");
  EXPECT_EQ(TextLeft(u"abc", 0), u"");
  EXPECT_EQ(TextLeft(u"abc", kMin), u"");
  // Positions count from 1: "Recent_" takes 1 to 7, so 8 is the first digit, and in the next line
  // it is just past the end.
  EXPECT_EQ(TextMid(u"Recent_123", 8), u"123");
  EXPECT_EQ(TextMid(u"Recent_", 8), u"");
  EXPECT_EQ(TextMid(u"abc", kMin), u"abc");
  EXPECT_EQ(TextMid(u"abc", kMax), u"");
  // U+1F600 is a surrogate pair, two units, plus one for the "a".
  EXPECT_EQ(TextLength(u"a\U0001F600"), 3);  // code units, not characters
  // The new text goes before the unit at the given position, here the tab at 5. Length + 1 or more
  // appends.
  EXPECT_EQ(TextInsert(u"Quit\tQ", u"x", 5), u"Quitx\tQ");
  EXPECT_EQ(TextInsert(u"abc", u"x", kMin), u"xabc");
  EXPECT_EQ(TextInsert(u"abc", u"x", 4), u"abcx");
  EXPECT_EQ(TextInsert(u"abc", u"x", kMax), u"abcx");
  EXPECT_EQ(TextInsert(u"abc", u"", 2), u"abc");
}

// Each match is consumed before the search goes on: in "aaa" the first two letters become "b" and
// the single "a" left stays. An empty search text changes nothing.
TEST(TextReplace, ReplacesEveryOccurrenceFromTheLeftOnce) {
  const struct {
    std::u16string_view text, search, replacement, result;
  } cases[] = {
      {u"aaaa", u"aa", u"b", u"bb"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abab", u"ab", u"", u""},
      {u"abc", u"", u"x", u"abc"},
      {u"aXa", u"x", u"y", u"aXa"},
      {u"a", u"a", u"aa", u"aa"},  // replacements are not searched again
      {u"<key>$PATH</key>", u"$PATH", u"/a b", u"<key>/a b</key>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextReplace(c.text, c.search, c.replacement), c.result) << ToUtf8(c.text);
  }
}

// What a terminal would act on never reaches it raw: an error line names what the user typed or
// what a display reports, and either may hold escape sequences or bytes outside UTF-8.
TEST(EscapeControls, EscapesControlsAndBytesOutsideUtf8AndKeepsEveryOtherCharacter) {
  struct Case {
    std::string_view bytes;
    bool utf8;
    std::string_view shown;
  };
  const Case cases[] = {
      {"DP-1", true, "DP-1"},
      {"B\xC3\xBCro \xE3\x83\x87\xF0\x9F\x96\xA5", true,
       "B\xC3\xBCro \xE3\x83\x87\xF0\x9F\x96\xA5"},
      {"\x1B[31mred\x1B[0m", true, "\\x1B[31mred\\x1B[0m"},
      {"a\nb\tc\rd", true, "a\\x0Ab\\x09c\\x0Dd"},
      {"\x7F", true, "\\x7F"},
      {std::string_view("nul\0x", 5), true, "nul\\x00x"},
      {"\xC2\x9B"
       "2J",
       true, "\\u009B2J"},                 // the C1 CSI, which terminals also obey
      {"\xC2\xA0", true, "\xC2\xA0"},      // the first character after C1
      {"back\\x1B", true, "back\\\\x1B"},  // not to be read as an escape
      {"\xFF\xFE", false, "\\xFF\\xFE"},
      {"1280x720\xFF", false, "1280x720\\xFF"},
      {"\x9B"
       "2J",
       false, "\\x9B2J"},
      {"\xC0\xAF", false, "\\xC0\\xAF"},                    // an overlong '/'
      {"\xED\xA0\x80", false, "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xE2\x82", false, "\\xE2\\x82"},                    // cut short
      {"\xEF\xBF\xBE", true, "\xEF\xBF\xBE"},               // a noncharacter is still UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.shown;
    EXPECT_EQ(EscapeControls(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace qozvar
