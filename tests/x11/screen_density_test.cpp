// The screen's millimetres after a resize: the X11 back end's arithmetic, without an X server.
#include "platform/x11/screen_density.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace qozvar {
namespace {

struct DensityCase {
  const char* what;
  ScreenExtent reference;
  std::int64_t width, height;
  std::int64_t width_mm, height_mm;
};

class AtDensityOfTest : public ::testing::TestWithParam<DensityCase> {};

TEST_P(AtDensityOfTest, RoundsEachAxisToTheNearestMillimetre) {
  const DensityCase& c = GetParam();
  EXPECT_EQ(AtDensityOf(c.reference, c.width, c.height),
            (ScreenExtent{c.width, c.height, c.width_mm, c.height_mm}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AtDensityOfTest,
    ::testing::Values(
        // 2560 * 844 / 3200 = 675.2 and 720 * 285 / 1080 = 190.
        DensityCase{"smaller", {3200, 1080, 844, 285}, 2560, 720, 675, 190},
        // 3200 * 675 / 2560 = 843.75, which truncating made 843.
        DensityCase{"larger_rounds_up", {2560, 720, 675, 190}, 3200, 1080, 844, 285},
        DensityCase{"half_rounds_up", {2, 2, 1, 1}, 3, 5, 2, 3},
        DensityCase{"the_same_size", {1920, 1080, 508, 286}, 1920, 1080, 508, 286},
        DensityCase{"never_below_one", {1000, 1000, 10, 10}, 40, 1, 1, 1},
        DensityCase{"no_millimetres_is_96_dpi", {1920, 1080, 0, 0}, 1920, 1080, 508, 286},
        DensityCase{"no_pixels_is_96_dpi", {0, 1080, 500, 285}, 960, 1080, 254, 285}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(DensityReference, IsKeptWhileTheScreenIsAtItAndTheScreenOnceSomeoneElseSetIt) {
  const ScreenExtent kept{3200, 1080, 844, 285};
  const ScreenExtent resized_by_us = AtDensityOf(kept, 2304, 768);
  EXPECT_EQ(DensityReference(kept, resized_by_us), kept);
  EXPECT_EQ(DensityReference(std::nullopt, resized_by_us), resized_by_us);
  // xrandr --fbmm, or a resize that truncates.
  const ScreenExtent set_by_another{2304, 768, 600, 200};
  EXPECT_EQ(DensityReference(kept, set_by_another), set_by_another);
  const ScreenExtent truncated{2304, 768, 607, 202};
  EXPECT_EQ(DensityReference(kept, truncated), truncated);
}

double Density(std::int64_t pixels, std::int64_t mm) {
  return static_cast<double>(pixels) / static_cast<double>(mm);
}

// A run of resizes, each computed as ResizeScreen does from the reference and the screen the
// one before left, through arrangements of one and two displays, at densities from 72 to 200
// dots per inch: the density stays within 1 % on both axes, whatever the order. Computed from
// the size before instead, it leaves 1 % within a few hundred resizes.
TEST(ScreenDensity, StaysWithinOnePercentOverAnyRunOfResizes) {
  constexpr std::array<std::array<std::int64_t, 2>, 10> kSizes = {{{3200, 1080},
                                                                   {2560, 720},
                                                                   {2304, 768},
                                                                   {2944, 1080},
                                                                   {800, 600},
                                                                   {1920, 1080},
                                                                   {5120, 1440},
                                                                   {1024, 768},
                                                                   {3840, 1440},
                                                                   {1600, 900}}};
  for (int dpi = 72; dpi <= 200; dpi += 8) {
    const auto mm = [dpi](std::int64_t pixels) {
      return static_cast<std::int64_t>(std::lround(static_cast<double>(pixels) * 25.4 / dpi));
    };
    const ScreenExtent start{1920, 1080, mm(1920), mm(1080)};
    std::optional<ScreenExtent> kept;
    ScreenExtent screen = start;
    unsigned step = 12345;
    for (int resize = 0; resize < 5000; ++resize) {
      step = step * 1103515245u + 12345u;
      const auto& size = kSizes[(step >> 16) % kSizes.size()];
      const ScreenExtent reference = DensityReference(kept, screen);
      kept = reference;
      screen = AtDensityOf(reference, size[0], size[1]);
      const double width_ratio =
          Density(screen.width, screen.width_mm) / Density(start.width, start.width_mm);
      const double height_ratio =
          Density(screen.height, screen.height_mm) / Density(start.height, start.height_mm);
      ASSERT_NEAR(width_ratio, 1.0, 0.01) << dpi << " dpi, resize " << resize;
      ASSERT_NEAR(height_ratio, 1.0, 0.01) << dpi << " dpi, resize " << resize;
    }
  }
}

}  // namespace
}  // namespace qozvar
