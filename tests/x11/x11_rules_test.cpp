// Display ids, refresh rates and the arrangement after a switch: the X11 back end's arithmetic,
// without an X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/x11/connector_names.h"
#include "platform/x11/crtc_layout.h"
#include "platform/x11/display_ids.h"
#include "platform/x11/mode_timing.h"

namespace qozvar {
namespace {

// The returned text becomes part of the test's name, so GoogleTest needs it non-empty, unique
// within its suite and made only of letters, digits and underscores; hence spellings such as
// double_scan.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
  return test.param.what;
}

// The built-in names come with and without a hyphen or number, as in eDP1 and LVDS, so a match
// must rest on the leading letters alone.
TEST(ConnectorNames, TellBuiltinPanelsByTheirPrefix) {
  for (const char* builtin : {"eDP-1", "eDP1", "LVDS-1", "LVDS", "DSI-1"}) {
    EXPECT_TRUE(IsBuiltinConnectorName(builtin)) << builtin;
  }
  // The lower-case edp-1 pins the match as case-sensitive, and the empty string must count as
  // external.
  for (const char* external : {"HDMI-1", "DP-1", "DVI-I-1", "VGA-1", "DUMMY0", "edp-1", ""}) {
    EXPECT_FALSE(IsBuiltinConnectorName(external)) << external;
  }
}

// The 32-bit hash starts at 0x811C9DC5 and, for each byte, XORs it in and then multiplies by
// 0x01000193 modulo 2^32. For "a" that is 0x811C9DA4 * 0x01000193, which leaves 0xE40C292C.
// Multiplying first would be plain FNV-1 and give other values.
TEST(DisplayIds, AreFnv1aOfTheConnectorNameWithoutEdid) {
  // Published FNV-1a test values.
  EXPECT_EQ(DisplayIdFor(std::nullopt, "a"), 0xE40C292Cu);
  EXPECT_EQ(DisplayIdFor(std::nullopt, "foobar"), 0xBF9CF968u);
}

TEST(DisplayIds, TellMonitorsAndConnectorsApart) {
  const EdidIdentity monitor{0x10AC, 0xA0C4, 1234};
  const EdidIdentity same_model_other_serial{0x10AC, 0xA0C4, 1235};
  // Each later entry differs from the first in one input: the connector, the serial number or the
  // presence of an EDID. An id that ignored one of them would make two entries equal.
  const std::vector<DisplayId> ids = {DisplayIdFor(monitor, "DP-1"), DisplayIdFor(monitor, "DP-2"),
                                      DisplayIdFor(same_model_other_serial, "DP-1"),
                                      DisplayIdFor(std::nullopt, "DP-1")};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]) << i << " and " << j;
  }
  EXPECT_EQ(DisplayIdFor(monitor, "DP-1"), ids[0]);
}

TEST(DisplayIds, RepeatedIdsBecomeDistinctTheSameWayEveryTime) {
  std::vector<DisplayId> ids = {7, 9, 7, 7, 9};
  std::vector<DisplayId> again = ids;
  // Indexes 2, 3 and 4 repeat 7, 7 and 9, so those three must get new values that clash neither
  // with each other nor with the kept 7 and 9. Which values they get is left open, as long as
  // equal input gives equal output.
  MakeDisplayIdsDistinct(ids);
  MakeDisplayIdsDistinct(again);
  EXPECT_EQ(ids, again);
  EXPECT_EQ(ids[0], 7u);  // the first keeps its id
  EXPECT_EQ(ids[1], 9u);
  std::vector<DisplayId> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
}

struct RefreshCase {
  const char* what;
  ModeTiming timing;
  double refresh_hz;
};

class RefreshRateTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshRateTest, IsTheDotClockOverTheTotals) {
  // The tolerance lets expected rates be written with two decimals: 20000000 / (528 * 314 * 2) is
  // about 60.3165, which lies within 0.005 of 60.32.
  EXPECT_NEAR(RefreshRateOf(GetParam().timing), GetParam().refresh_hz, 0.005);
}

// Interlacing doubles the rate: 74250000 / (2200 * 1125) is 30, reported as 60. Double scan halves
// it, as each line is sent twice. A zero total must give 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Modes, RefreshRateTest,
    ::testing::Values(RefreshCase{"progressive", {148500000, 2200, 1125, false, false}, 60.0},
                      RefreshCase{"fast", {451720000, 2672, 1174, false, false}, 144.0},
                      RefreshCase{"interlaced", {74250000, 2200, 1125, false, true}, 60.0},
                      RefreshCase{"double_scan", {20000000, 528, 314, true, false}, 60.32},
                      RefreshCase{"no_h_total", {148500000, 0, 1125, false, false}, 0.0},
                      RefreshCase{"no_v_total", {148500000, 2200, 0, false, false}, 0.0},
                      RefreshCase{"no_clock", {0, 2200, 1125, false, false}, 0.0}),
    CaseName<RefreshCase>);

// Minimum width and height, then maximum width and height.
constexpr ScreenSizeRange kRange{320, 200, 8192, 8192};

// Rectangles are x, y, width, height. The switched field is the index in before of the CRTC that
// gets the new size, and after keeps the same order. The screen size counts only when
// resize_screen is true, so clone_inside_larger can leave it at zero.
struct LayoutCase {
  const char* what;
  std::vector<ScreenRect> before;
  std::size_t switched;
  std::int64_t new_width, new_height;
  std::vector<ScreenRect> after;
  bool resize_screen;
  std::int64_t screen_width, screen_height;
};

class PlanModeSwitchTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PlanModeSwitchTest, MovesTheNeighboursWithTheEdge) {
  const LayoutCase& c = GetParam();
  const std::optional<ModeSwitchLayout> layout =
      PlanModeSwitch(c.before, c.switched, c.new_width, c.new_height, kRange);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->crtcs, c.after);
  EXPECT_EQ(layout->resize_screen, c.resize_screen);
  if (c.resize_screen) {
    EXPECT_EQ(layout->screen_width, c.screen_width);
    EXPECT_EQ(layout->screen_height, c.screen_height);
  }
}

// In left_smaller_pulls_right the right edge goes from 1920 to 1024, so the neighbour moves by
// -896 to 1024, and the screen becomes 1024 + 1280 = 2304 wide and max(768, 720) = 768 high. In
// chain_of_three the shift of 640 also reaches the CRTC that does not touch the switched one: 2560
// becomes 3200. In clone_inside_larger the other CRTC starts before the old edge and stays put, so
// the screen remains 1920x1080.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, PlanModeSwitchTest,
    ::testing::Values(LayoutCase{"alone_smaller",
                                 {{0, 0, 1920, 1080}},
                                 0,
                                 1280,
                                 720,
                                 {{0, 0, 1280, 720}},
                                 true,
                                 1280,
                                 720},
                      LayoutCase{"left_smaller_pulls_right",
                                 {{0, 0, 1920, 1080}, {1920, 0, 1280, 720}},
                                 0,
                                 1024,
                                 768,
                                 {{0, 0, 1024, 768}, {1024, 0, 1280, 720}},
                                 true,
                                 2304,
                                 768},
                      LayoutCase{"left_larger_pushes_right",
                                 {{0, 0, 1920, 1080}, {1920, 0, 1280, 720}},
                                 0,
                                 2560,
                                 1440,
                                 {{0, 0, 2560, 1440}, {2560, 0, 1280, 720}},
                                 true,
                                 3840,
                                 1440},
                      LayoutCase{"right_switch_leaves_left",
                                 {{0, 0, 1920, 1080}, {1920, 0, 1280, 720}},
                                 1,
                                 1920,
                                 1080,
                                 {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
                                 true,
                                 3840,
                                 1080},
                      LayoutCase{"top_taller_pushes_bottom",
                                 {{0, 0, 1280, 720}, {0, 720, 1920, 1080}},
                                 0,
                                 1920,
                                 1080,
                                 {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
                                 true,
                                 1920,
                                 2160},
                      LayoutCase{"chain_of_three",
                                 {{0, 0, 1280, 720}, {1280, 0, 1280, 720}, {2560, 0, 1280, 720}},
                                 0,
                                 1920,
                                 1080,
                                 {{0, 0, 1920, 1080}, {1920, 0, 1280, 720}, {3200, 0, 1280, 720}},
                                 true,
                                 4480,
                                 1080},
                      LayoutCase{"clone_inside_larger",
                                 {{0, 0, 1920, 1080}, {0, 0, 1280, 720}},
                                 1,
                                 1024,
                                 768,
                                 {{0, 0, 1920, 1080}, {0, 0, 1024, 768}},
                                 false,
                                 0,
                                 0},
                      LayoutCase{"never_below_the_minimum",
                                 {{0, 0, 640, 480}},
                                 0,
                                 200,
                                 100,
                                 {{0, 0, 200, 100}},
                                 true,
                                 320,
                                 200}),
    CaseName<LayoutCase>);

TEST(PlanModeSwitch, RefusesAnArrangementLargerThanTheScreenCanBe) {
  const std::vector<ScreenRect> crtcs = {{0, 0, 4096, 2160}, {4096, 0, 3840, 2160}};
  // The second CRTC would be pushed to 5120 and end at 8960, past the 8192 limit, while the height
  // of 2880 fits.
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 5120, 2880, kRange).has_value());
}

// The screen may be exactly as large as its maximum, not one pixel more, in either direction.
TEST(PlanModeSwitch, TakesTheMaximumScreenSizeAndNothingBeyond) {
  const std::vector<ScreenRect> crtcs = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  // The new width of 6272 pushes the neighbour to 6272, where its 1920 pixels end at exactly 8192.
  const auto at_most = PlanModeSwitch(crtcs, 0, 8192 - 1920, 8192, kRange);
  ASSERT_TRUE(at_most.has_value());
  EXPECT_EQ(at_most->screen_width, 8192);
  EXPECT_EQ(at_most->screen_height, 8192);
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 8192 - 1920 + 1, 1080, kRange).has_value());
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 1920, 8192 + 1, kRange).has_value());
}

TEST(PlanModeSwitch, RefusesAnUnknownCrtcOrAnEmptySize) {
  const std::vector<ScreenRect> crtcs = {{0, 0, 1920, 1080}};
  // Index 1 is one past the only CRTC, so it has to be turned down before it is used to look one
  // up.
  EXPECT_FALSE(PlanModeSwitch(crtcs, 1, 1280, 720, kRange).has_value());
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 0, 720, kRange).has_value());
}

}  // namespace
}  // namespace qozvar
