// The refresh rate of a RandR mode from its timings: the X11 back end's arithmetic, without
// an X server.
#include "platform/x11/mode_timing.h"

#include <gtest/gtest.h>

#include <string>

namespace qozvar {
namespace {

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// hence spellings such as "double_scan".
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
  return test.param.what;
}

// `timing` holds the dot clock in hertz, the horizontal and vertical totals, then the double-scan
// and interlace flags.
struct RefreshCase {
  const char* what;
  ModeTiming timing;
  double refresh_hz;
};

class RefreshRateTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshRateTest, IsTheDotClockOverTheTotals) {
  EXPECT_NEAR(RefreshRateOf(GetParam().timing), GetParam().refresh_hz, 0.005);
}

// Progressive: 148500000 / (2200 * 1125) = 60. Interlaced: half that clock gives 30, doubled to
// 60. Double scan: 20000000 / (528 * 314) is about 120.63, halved to 60.32. A zero total must give
// 0 instead of a division by zero.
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

}  // namespace
}  // namespace qozvar
