// Switches run at once, without a tray: what they leave of the X screen.

#include <cstdio>
#include <future>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// What every X client takes its dots per inch from.
struct ScreenDimensions {
  long width = 0;  // pixels
  long height = 0;
  long width_mm = 0;
  long height_mm = 0;
};

class ConcurrentSwitches : public EndToEnd {
 protected:
  CommandResult Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{ProgramUnderTest()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, desktop_->environment());
  }

  // As a client connecting now is told: "dimensions:    3200x1080 pixels (844x285 millimeters)".
  ScreenDimensions Dimensions() const {
    const CommandResult info = RunCommand({"xdpyinfo"}, desktop_->environment());
    ScreenDimensions read;
    const auto at = info.output.find("dimensions:");
    EXPECT_NE(at, std::string::npos) << info.output;
    if (at == std::string::npos) return read;
    EXPECT_EQ(std::sscanf(info.output.c_str() + at, "dimensions: %ldx%ld pixels (%ldx%ld",
                          &read.width, &read.height, &read.width_mm, &read.height_mm),
              4)
        << info.output;
    return read;
  }
};

double Density(long pixels, long mm) {
  return static_cast<double>(pixels) / static_cast<double>(mm);
}

// Each switch resizes the screen; truncated millimetres wore the density down by 1.3 % a
// storm, until the server refuses every resize.
TEST_F(ConcurrentSwitches, AStormOfParallelSetsKeepsTheScreensDensity) {
  StartDesktop({.watcher = false});
  const ScreenDimensions before = Dimensions();
  ASSERT_GT(before.width_mm, 0);
  const std::vector<std::vector<std::string>> round = {{"set", "DUMMY0", "1280x720"},
                                                       {"set", "DUMMY1", "1024x768"},
                                                       {"set", "DUMMY0", "1920x1080@60"},
                                                       {"set", "DUMMY1", "1280x720"}};
  for (int rounds = 0; rounds < 30; ++rounds) {
    std::vector<std::future<CommandResult>> sets;
    for (const std::vector<std::string>& arguments : round) {
      sets.push_back(std::async(std::launch::async, [this, arguments] { return Run(arguments); }));
    }
    for (std::future<CommandResult>& set : sets) {
      const CommandResult result = set.get();
      EXPECT_EQ(result.exit_status, 0) << result.output;
    }
  }
  const ScreenDimensions after = Dimensions();
  EXPECT_NEAR(Density(after.width, after.width_mm) / Density(before.width, before.width_mm), 1.0,
              0.01)
      << after.width << " px, " << after.width_mm << " mm";
  EXPECT_NEAR(Density(after.height, after.height_mm) / Density(before.height, before.height_mm),
              1.0, 0.01)
      << after.height << " px, " << after.height_mm << " mm";
}

}  // namespace
}  // namespace qozvar::e2e
