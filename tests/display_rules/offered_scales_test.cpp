// The scales offered for a mode where the display system takes any.
#include "platform/display_rules/offered_scales.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qozvar {
namespace {

struct ScalesCase {
  std::int64_t pixel_width, pixel_height;
  double current_scale;
  bool runs_now;
  std::vector<double> scales;
};

TEST(OfferedScales, AreOneTwoWhenRoomyAndTheCurrentOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ScalesCase cases[] = {
      {3840, 2160, 1.0, false, {1.0, 2.0}},
      {1920, 1080, 2.0, false, {1.0, 2.0}},
      {1920, 1080, 1.25, false, {1.0, 2.0, 1.25}},
      {1600, 960, 1.0, false, {1.0, 2.0}},  // exactly 800x480 at scale 2
      {1598, 960, 1.0, false, {1.0}},       // 799 points wide
      {1600, 958, 1.0, false, {1.0}},       // 479 points high
      {1599, 959, 1.0, false, {1.0, 2.0}},  // rounds to 800x480
      {1280, 720, 1.5, false, {1.0, 1.5}},  // too small for 2, the current scale stays
      {1024, 768, 0.0, false, {1.0}},       // no scale known
      {1024, 768, -2.0, false, {1.0}},
      {1024, 768, nan, false, {1.0}},
      {0, 0, 1.0, false, {1.0}},
      {1024, 768, 2.0, true, {1.0, 2.0}},  // runs at 2 though too small for it
      {1024, 768, 2.0, false, {1.0}},      // another mode of that display
      {1280, 720, 1.5, true, {1.0, 1.5}},
  };
  for (const ScalesCase& c : cases) {
    EXPECT_EQ(OfferedScales(c.pixel_width, c.pixel_height, c.current_scale, c.runs_now), c.scales)
        << c.pixel_width << "x" << c.pixel_height << " at " << c.current_scale;
  }
}

}  // namespace
}  // namespace qozvar
