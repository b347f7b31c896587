// Where the neighbours of a display go when it changes size.
#include "platform/display_rules/layout_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qozvar {
namespace {

// In order: the least width and height, then the greatest width and height, that the planned
// screen may have.
constexpr ScreenSizeRange kRange{320, 200, 8192, 8192};

// One switch of the display at index `switched` to the new size. `before` and `after` list the
// displays in the same order, so an index means the same display in both.
struct LayoutCase {
  const char* what;
  std::vector<ScreenRect> before;
  std::size_t switched;
  std::int64_t new_width, new_height;
  std::vector<ScreenRect> after;
  // When false, the two sizes below are not compared and are left at 0.
  bool resize_screen;
  std::int64_t screen_width, screen_height;
};

class PlanModeSwitchTest : public ::testing::TestWithParam<LayoutCase> {};

// The planner is given no current screen size, only the rectangles, so whether to resize has to
// follow from the arrangement before and after the switch.
TEST_P(PlanModeSwitchTest, MovesTheNeighboursWithTheEdge) {
  const LayoutCase& c = GetParam();
  const std::optional<ModeSwitchLayout> layout =
      PlanModeSwitch(c.before, c.switched, c.new_width, c.new_height, kRange);
  // Stops the test here on a refusal, as the lines below dereference the optional.
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->displays, c.after);
  EXPECT_EQ(layout->resize_screen, c.resize_screen);
  if (c.resize_screen) {
    EXPECT_EQ(layout->screen_width, c.screen_width);
    EXPECT_EQ(layout->screen_height, c.screen_height);
  }
}

// A display beginning at the switched one's old right or bottom edge shifts by the change in that
// direction. In "chain_of_three" the width grows by 640, so x goes from 1280 to 1920 and from 2560
// to 3200, and the screen ends at 3200 + 1280 = 4480. In "top_taller_pushes_bottom" the width
// grows too, but the lower display starts at x 0 and moves only down, by 360. The clone case
// leaves the outer bounds at 1920x1080, hence no resize. In the last case only the screen is
// raised to 320x200; the display keeps its 200x100.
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
    [](const ::testing::TestParamInfo<LayoutCase>& test) { return test.param.what; });

// The right neighbour would be pushed to x 5120 and end at 5120 + 3840 = 8960, past the 8192
// limit. The plan is refused as a whole rather than returned with displays overlapping or cut off.
TEST(PlanModeSwitch, RefusesAnArrangementLargerThanTheScreenCanBe) {
  const std::vector<ScreenRect> displays = {{0, 0, 4096, 2160}, {4096, 0, 3840, 2160}};
  EXPECT_FALSE(PlanModeSwitch(displays, 0, 5120, 2880, kRange).has_value());
}

// The screen may be exactly as large as its maximum, not one pixel more, in either direction.
TEST(PlanModeSwitch, TakesTheMaximumScreenSizeAndNothingBeyond) {
  const std::vector<ScreenRect> crtcs = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  // The first display becomes 6272 wide, which moves the second to x 6272, so that it ends at
  // exactly 8192.
  const auto at_most = PlanModeSwitch(crtcs, 0, 8192 - 1920, 8192, kRange);
  ASSERT_TRUE(at_most.has_value());
  EXPECT_EQ(at_most->screen_width, 8192);
  EXPECT_EQ(at_most->screen_height, 8192);
  // Each of these two calls breaks one limit only: the first needs a screen of 8193x1080, the
  // second one of 3840x8193. A check missing in either direction therefore shows up.
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 8192 - 1920 + 1, 1080, kRange).has_value());
  EXPECT_FALSE(PlanModeSwitch(crtcs, 0, 1920, 8192 + 1, kRange).has_value());
}

TEST(PlanModeSwitch, RefusesAnUnknownCrtcOrAnEmptySize) {
  const std::vector<ScreenRect> displays = {{0, 0, 1920, 1080}};
  // Index 1 is one past the end of a list of one, so the index must be checked before the list is
  // read.
  EXPECT_FALSE(PlanModeSwitch(displays, 1, 1280, 720, kRange).has_value());
  EXPECT_FALSE(PlanModeSwitch(displays, 0, 0, 720, kRange).has_value());
}

// A display of the given size is added to those already lit. `placed` is where it should land, and
// the screen size covers all of them together.
struct AddedCase {
  const char* what;
  std::vector<ScreenRect> lit;
  std::int64_t width, height;
  ScreenRect placed;
  std::int64_t screen_width, screen_height;
};

class PlanAddedDisplayTest : public ::testing::TestWithParam<AddedCase> {};

TEST_P(PlanAddedDisplayTest, TakesTheLeftmostFreePlaceAtTheTopElseBelow) {
  const AddedCase& c = GetParam();
  const std::optional<ModeSwitchLayout> layout = PlanAddedDisplay(c.lit, c.width, c.height, kRange);
  ASSERT_TRUE(layout.has_value());
  // The lit displays must keep their places and order, with the new one appended last, so its
  // index is the old count.
  std::vector<ScreenRect> expected = c.lit;
  expected.push_back(c.placed);
  EXPECT_EQ(layout->displays, expected);
  // Holds for all the cases because each one enlarges the bounds of the lit displays in at least
  // one direction.
  EXPECT_TRUE(layout->resize_screen);
  EXPECT_EQ(layout->screen_width, c.screen_width);
  EXPECT_EQ(layout->screen_height, c.screen_height);
}

// Places along the top row are tried first. The gap in "back_into_the_place_left_free" is exactly
// 1920 wide, so touching edges do not count as overlap. In "past_a_gap_too_narrow" the gap from
// 1280 to 2000 has 720 pixels for a width of 1024, so the display goes to x 3280 and the screen
// grows to 4304. In "below_when_the_row_is_full" the row would reach 7936 + 1920 = 9856, over the
// maximum of 8192, so the display goes under the row at y 2160 and the height becomes 3240.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, PlanAddedDisplayTest,
    ::testing::Values(AddedCase{"alone", {}, 1280, 720, {0, 0, 1280, 720}, 1280, 720},
                      AddedCase{"right_of_the_lit_one",
                                {{0, 0, 1280, 720}},
                                1024,
                                768,
                                {1280, 0, 1024, 768},
                                2304,
                                768},
                      AddedCase{"back_into_the_place_left_free",
                                {{1920, 0, 1280, 720}},
                                1920,
                                1080,
                                {0, 0, 1920, 1080},
                                3200,
                                1080},
                      AddedCase{"past_a_gap_too_narrow",
                                {{0, 0, 1280, 720}, {2000, 0, 1280, 720}},
                                1024,
                                768,
                                {3280, 0, 1024, 768},
                                4304,
                                768},
                      AddedCase{"below_when_the_row_is_full",
                                {{0, 0, 4096, 2160}, {4096, 0, 3840, 2160}},
                                1920,
                                1080,
                                {0, 2160, 1920, 1080},
                                7936,
                                3240}),
    [](const ::testing::TestParamInfo<AddedCase>& test) { return test.param.what; });

TEST(PlanAddedDisplay, RefusesWhatFitsNowhereAndAnEmptySize) {
  // Fills the whole permitted width and leaves 192 pixels below, too few for a height of 720, so
  // both the row and the place beneath fail.
  const std::vector<ScreenRect> full = {{0, 0, 8192, 8000}};
  EXPECT_FALSE(PlanAddedDisplay(full, 1280, 720, kRange).has_value());
  // With nothing lit, the origin is free, so only the zero width can cause this refusal.
  EXPECT_FALSE(PlanAddedDisplay({}, 0, 720, kRange).has_value());
}

}  // namespace
}  // namespace qozvar
