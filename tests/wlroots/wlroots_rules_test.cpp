// sway's disabled heads resolved through wl_output, and the whole configuration a change sends.
#include <gtest/gtest.h>

#include "platform/wlroots/head_configuration.h"
#include "platform/wlroots/output_heads.h"

namespace qozvar::wlroots {
namespace {

// The head counts as enabled exactly when a current mode index is given, so `{}` makes a head that
// is off. `y` and `transform` keep their defaults, and a test that needs others sets them on the
// result.
OutputHead Head(std::string name, std::vector<HeadMode> modes, std::optional<std::size_t> current,
                std::int32_t x = 0, double scale = 1) {
  OutputHead head;
  head.name = std::move(name);
  head.enabled = current.has_value();
  head.modes = std::move(modes);
  head.current_mode = current;
  head.x = x;
  head.scale = scale;
  return head;
}

// What sway 1.7 reports for an output that runs a custom size.
OutputHead SwayCustomHead(std::string name) { return Head(std::move(name), {{0, 0, 0}}, {}); }

// Each output runs at 60000 mHz, which is 60 Hz. `logical_y`, `transform` and `integer_scale` keep
// their defaults unless a test sets them on the result.
NamedOutput Output(std::string name, std::int32_t width, std::int32_t height,
                   std::int32_t logical_x, std::int32_t logical_width) {
  NamedOutput output;
  output.name = std::move(name);
  output.pixel_width = width;
  output.pixel_height = height;
  output.refresh_mhz = 60000;
  output.logical_x = logical_x;
  output.logical_width = logical_width;
  return output;
}

// The head itself reports neither a usable mode nor a position, so each value expected here has to
// come from the output of the same name.
TEST(ResolveHeadsTest, SwaysDisabledHeadWithAnOutputRunsTheOutputsSize) {
  NamedOutput output = Output("HEADLESS-1", 1280, 720, 640, 640);
  output.logical_y = 10;
  output.transform = 2;
  const auto heads = ResolveHeads({SwayCustomHead("HEADLESS-1")}, {output});
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_TRUE(heads[0].enabled);
  ASSERT_EQ(heads[0].modes.size(), 1u);  // the 0x0 mode is gone
  EXPECT_EQ(heads[0].modes[0], (HeadMode{1280, 720, 60000, false, true}));
  EXPECT_EQ(heads[0].current_mode, 0u);
  EXPECT_EQ(heads[0].x, 640);
  EXPECT_EQ(heads[0].y, 10);
  // The scale is the pixel width over the logical width: 1280 / 640 = 2.
  EXPECT_DOUBLE_EQ(heads[0].scale, 2);
  EXPECT_EQ(heads[0].transform, 2);
}

// The output contradicts the head on purpose: it sits at x 0 and its scale would come out as 1280
// / 853, about 1.5006. Getting exactly 1.5 and 1920 back shows that nothing of an enabled head is
// overwritten.
TEST(ResolveHeadsTest, HeadsReportedWholeAreKept) {
  const OutputHead reported =
      Head("DP-1", {{1920, 1080, 60000, true}, {1280, 720, 60000}}, 1, 1920, 1.5);
  const auto heads = ResolveHeads({reported}, {Output("DP-1", 1280, 720, 0, 853)});
  EXPECT_TRUE(heads[0].enabled);
  EXPECT_EQ(heads[0].modes, reported.modes);
  EXPECT_EQ(heads[0].current_mode, 1u);
  EXPECT_EQ(heads[0].x, 1920);
  EXPECT_DOUBLE_EQ(heads[0].scale, 1.5);
}

// Heads and outputs are paired by name, so a running DP-1 must not switch HDMI-A-1 on. A head
// without a current mode gives a null CurrentMode, which callers have to check for.
TEST(ResolveHeadsTest, ADisabledHeadWithoutAnOutputStaysDisabled) {
  const auto heads = ResolveHeads({SwayCustomHead("HDMI-A-1")}, {Output("DP-1", 800, 600, 0, 800)});
  EXPECT_FALSE(heads[0].enabled);
  EXPECT_EQ(CurrentMode(heads[0]), nullptr);
}

// The output's 1280x720 at 60000 mHz equals the entry at index 1, so the head points at that entry
// and the list stays at two modes instead of growing by a duplicate.
TEST(ResolveHeadsTest, ARunningSizeThatIsListedIsThatModeNotACustomOne) {
  OutputHead head = Head("DP-2", {{1920, 1080, 60000}, {1280, 720, 60000}}, {});
  const auto heads = ResolveHeads({head}, {Output("DP-2", 1280, 720, 0, 1280)});
  ASSERT_EQ(heads[0].modes.size(), 2u);
  EXPECT_EQ(heads[0].current_mode, 1u);
  EXPECT_FALSE(heads[0].modes[1].custom);
}

// A quarter turn swaps the sides, so the logical width spans the 720 pixel rows: 720 / 360 = 2.
// Dividing the unturned width would give 1280 / 360, about 3.56.
TEST(ResolveHeadsTest, TheScaleOfARotatedOutputComesFromItsPixelHeight) {
  NamedOutput output = Output("HEADLESS-2", 1280, 720, 0, 360);
  output.transform = 1;  // 90 degrees: 720 pixels across
  EXPECT_DOUBLE_EQ(ResolveHeads({SwayCustomHead("HEADLESS-2")}, {output})[0].scale, 2);
  // A logical width of zero cannot be divided by, so the integer scale is taken as it is.
  output.logical_width = 0;  // no xdg_output: wl_output's integer scale
  output.integer_scale = 3;
  EXPECT_DOUBLE_EQ(ResolveHeads({SwayCustomHead("HEADLESS-2")}, {output})[0].scale, 3);
}

const HeadMode k720{1280, 720, 60000};
const HeadMode k1080{1920, 1080, 60000};

// A change is a head index, a mode and a scale. A grows from 1280 to 1920 wide, so B, which began
// at A's right edge, moves from 1280 to 1920. The plan holds one entry for each head in the order
// given, with the off head among them, so indexes match on both sides.
TEST(PlanConfigurationTest, NeighboursMoveWithTheSwitchedEdgeAndOffHeadsStayOff) {
  const std::vector<OutputHead> heads = {Head("A", {k720, k1080}, 0, 0), Head("OFF", {k720}, {}),
                                         Head("B", {k720}, 0, 1280)};
  const auto settings = PlanConfiguration(heads, {{0, k1080, 1}});
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->size(), 3u);
  EXPECT_TRUE((*settings)[0].enabled);
  EXPECT_EQ((*settings)[0].mode, k1080);
  EXPECT_FALSE((*settings)[1].enabled);
  EXPECT_TRUE((*settings)[2].enabled);
  EXPECT_EQ((*settings)[2].mode, k720);
  EXPECT_EQ((*settings)[2].x, 1920);
}

// The mode stays the same and the scale alone changes, yet the layout shifts: A covers 1920 / 2 =
// 960 logical units, so B moves from 1920 to 960.
TEST(PlanConfigurationTest, AScaleTwoChoiceTakesHalfTheRoom) {
  const std::vector<OutputHead> heads = {Head("A", {k1080}, 0, 0), Head("B", {k720}, 0, 1920)};
  const auto settings = PlanConfiguration(heads, {{0, k1080, 2}});
  ASSERT_TRUE(settings);
  EXPECT_DOUBLE_EQ((*settings)[0].scale, 2);
  EXPECT_EQ((*settings)[1].x, 960);
}

// The first change widens A by 640, which puts B at 1920 and C at 3200. The second sees that
// layout: B is then 1920 / 2 = 960 wide, so C follows its edge to 2880. Planned on the starting
// layout, B's edge would be looked for at 2560, where C no longer is.
TEST(PlanConfigurationTest, EveryChangeOfARestoreIsPlannedOnTheLayoutBeforeIt) {
  const std::vector<OutputHead> heads = {Head("A", {k720, k1080}, 0, 0),
                                         Head("B", {k720, k1080}, 0, 1280),
                                         Head("C", {k720}, 0, 2560)};
  const auto settings = PlanConfiguration(heads, {{0, k1080, 1}, {1, k1080, 2}});
  ASSERT_TRUE(settings);
  EXPECT_EQ((*settings)[1].x, 1920);
  EXPECT_EQ((*settings)[2].x, 1920 + 960);
}

// Turned by 270 degrees, A is 720 wide in its old mode and 1080 in the new one, so B moves from
// 720 to 1080. The plan carries the transform along unchanged.
TEST(PlanConfigurationTest, ARotatedHeadTakesItsSizeTurned) {
  std::vector<OutputHead> heads = {Head("A", {k720, k1080}, 0, 0), Head("B", {k720}, 0, 720)};
  heads[0].transform = 3;  // 270 degrees
  const auto settings = PlanConfiguration(heads, {{0, k1080, 1}});
  ASSERT_TRUE(settings);
  EXPECT_EQ((*settings)[1].x, 1080);
  EXPECT_EQ((*settings)[0].transform, 3);
}

TEST(PlanConfigurationTest, ChangesThatCannotBeSentArePlannedAsNothing) {
  const std::vector<OutputHead> heads = {Head("A", {k720}, 0), Head("OFF", {k720}, {})};
  EXPECT_FALSE(PlanConfiguration(heads, {{1, k720, 1}}));       // a head that is off
  EXPECT_FALSE(PlanConfiguration(heads, {{2, k720, 1}}));       // no such head
  EXPECT_FALSE(PlanConfiguration(heads, {{0, {0, 0, 0}, 1}}));  // no size
  // Head() ties `enabled` to the current mode, so this combination has to be set by hand. It
  // yields no plan even with an empty list of changes, because a plan also states the mode of
  // heads that are not being changed.
  OutputHead no_current = Head("X", {k720}, {});
  no_current.enabled = true;  // on, but running nothing we could keep
  EXPECT_FALSE(PlanConfiguration({no_current}, {}));
}

}  // namespace
}  // namespace qozvar::wlroots
