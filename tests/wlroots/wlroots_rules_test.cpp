// sway's disabled heads resolved through wl_output.
#include <gtest/gtest.h>

#include "platform/wlroots/output_heads.h"

namespace qozvar::wlroots {
namespace {

using wayland::CurrentMode;
using wayland::Output;
using wayland::OutputMode;

// A head is enabled exactly when `current` holds an index into `modes`; the disabled heads of
// these tests are the ones built with an empty `current`.
Output Head(std::string name, std::vector<OutputMode> modes, std::optional<std::size_t> current,
            std::int32_t x = 0, double scale = 1) {
  Output head;
  head.connector = std::move(name);
  head.enabled = current.has_value();
  head.modes = std::move(modes);
  head.current_mode = current;
  head.x = x;
  head.scale = scale;
  return head;
}

// What sway 1.7 reports for an output that runs a custom size.
Output SwayCustomHead(std::string name) { return Head(std::move(name), {{0, 0, 0}}, {}); }

// The refresh rate is fixed at 60000 mHz. The logical y, the transform and the integer scale keep
// their defaults unless a test sets them.
NamedOutput Named(std::string name, std::int32_t width, std::int32_t height, std::int32_t logical_x,
                  std::int32_t logical_width) {
  NamedOutput output;
  output.name = std::move(name);
  output.pixel_width = width;
  output.pixel_height = height;
  output.refresh_millihertz = 60000;
  output.logical_x = logical_x;
  output.logical_width = logical_width;
  return output;
}

TEST(ResolveHeadsTest, SwaysDisabledHeadWithAnOutputRunsTheOutputsSize) {
  NamedOutput output = Named("HEADLESS-1", 1280, 720, 640, 640);
  output.logical_y = 10;
  output.transform = 2;
  const auto heads = ResolveHeads({SwayCustomHead("HEADLESS-1")}, {output});
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_TRUE(heads[0].enabled);
  ASSERT_EQ(heads[0].modes.size(), 1u);  // the 0x0 mode is gone
  // The size was not in the head's list, so it comes in as a custom mode, the `true` at the end.
  EXPECT_EQ(heads[0].modes[0], (OutputMode{1280, 720, 60000, true}));
  EXPECT_EQ(heads[0].current_mode, 0u);
  EXPECT_EQ(heads[0].x, 640);
  EXPECT_EQ(heads[0].y, 10);
  // 1280 pixels over 640 logical ones. A transform of 2 turns by 180 degrees, which does not swap
  // width and height.
  EXPECT_DOUBLE_EQ(heads[0].scale, 2);
  EXPECT_EQ(heads[0].transform, 2);
}

TEST(ResolveHeadsTest, HeadsReportedWholeAreKept) {
  const Output reported = Head("DP-1", {{1920, 1080, 60000}, {1280, 720, 60000}}, 1, 1920, 1.5);
  // The output differs from the head in x (0 against 1920) and scale (1280 / 853 is about 1.5006,
  // not 1.5), so a value taken from it would show below.
  const auto heads = ResolveHeads({reported}, {Named("DP-1", 1280, 720, 0, 853)});
  EXPECT_TRUE(heads[0].enabled);
  EXPECT_EQ(heads[0].modes, reported.modes);
  EXPECT_EQ(heads[0].current_mode, 1u);
  EXPECT_EQ(heads[0].x, 1920);
  EXPECT_DOUBLE_EQ(heads[0].scale, 1.5);
}

TEST(ResolveHeadsTest, ADisabledHeadWithoutAnOutputStaysDisabled) {
  // The names differ, so DP-1's running size must not light HDMI-A-1.
  const auto heads = ResolveHeads({SwayCustomHead("HDMI-A-1")}, {Named("DP-1", 800, 600, 0, 800)});
  EXPECT_FALSE(heads[0].enabled);
  EXPECT_EQ(CurrentMode(heads[0]), nullptr);
}

TEST(ResolveHeadsTest, ARunningSizeThatIsListedIsThatModeNotACustomOne) {
  Output head = Head("DP-2", {{1920, 1080, 60000}, {1280, 720, 60000}}, {});
  // 1280x720 at 60000 mHz equals the entry at index 1, which must be picked instead of a third
  // being added.
  const auto heads = ResolveHeads({head}, {Named("DP-2", 1280, 720, 0, 1280)});
  ASSERT_EQ(heads[0].modes.size(), 2u);
  EXPECT_EQ(heads[0].current_mode, 1u);
  EXPECT_FALSE(heads[0].modes[1].custom);
}

TEST(ResolveHeadsTest, TheScaleOfARotatedOutputComesFromItsPixelHeight) {
  NamedOutput output = Named("HEADLESS-2", 1280, 720, 0, 360);
  output.transform = 1;  // 90 degrees: 720 pixels across
  // 720 / 360 is 2; dividing the unrotated width would give 1280 / 360, about 3.56.
  EXPECT_DOUBLE_EQ(ResolveHeads({SwayCustomHead("HEADLESS-2")}, {output})[0].scale, 2);
  output.logical_width = 0;  // no xdg_output: wl_output's integer scale
  output.integer_scale = 3;
  EXPECT_DOUBLE_EQ(ResolveHeads({SwayCustomHead("HEADLESS-2")}, {output})[0].scale, 3);
}

}  // namespace
}  // namespace qozvar::wlroots
