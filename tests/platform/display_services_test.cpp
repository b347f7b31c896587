// The one rule that turns pixels into points.
#include "platform/display_services.h"

#include <gtest/gtest.h>

#include <limits>

namespace qozvar {
namespace {

TEST(PointsFromPixels, RoundsToTheNearestPoint) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::int64_t pixels;
    double scale;
    std::int64_t points;
  } cases[] = {
      {1920, 1.0, 1920},
      {3024, 2.0, 1512},
      {1920, 1.25, 1536},
      {1920, 1.5, 1280},
      {1080, 1.739, 621},  // 621.04
      {1366, 2.0, 683},
      {1367, 2.0, 684},  // 683.5 rounds up
      {1920, 3.0, 640},
      {0, 2.0, 0},
      // A scale that is not a positive finite number counts as 1.
      {1920, 0.0, 1920},
      {1920, -2.0, 1920},
      {1920, infinity, 1920},
      {1920, std::numeric_limits<double>::quiet_NaN(), 1920},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointsFromPixels(c.pixels, c.scale), c.points) << c.pixels << " at " << c.scale;
  }
}

}  // namespace
}  // namespace qozvar
