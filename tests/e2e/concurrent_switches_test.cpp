// Switches run at once or cut short, without a tray: what they leave of the X screen.

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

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

  int LitOutputs() const {
    int lit = 0;
    for (const XrandrOutput& output : Outputs()) lit += output.active ? 1 : 0;
    return lit;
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

// A switch killed 4 to 9 ms after its start, as it works, leaves every display lit. One that a
// switch cut short left dark (in xrandr's order, CRTCs off, resize, on) is lit again in its last
// chosen mode by `restore` and by a tray that starts.
TEST_F(ConcurrentSwitches, KilledSwitchesLeaveNoDisplayDarkAndTheRestoreLightsADarkOne) {
  StartDesktop();
  desktop_->Xrandr({});  // the probe after which the server sees its lit outputs connected
  ASSERT_EQ(Run({"set", "DUMMY1", "1280x720"}).exit_status, 0);
  int kills_leaving_a_display_dark = 0;
  for (int kill = 0; kill < 30; ++kill) {
    {
      const TrayProgram cut_short(
          {ProgramUnderTest(), "set", "DUMMY0", kill % 2 == 0 ? "1280x720" : "1920x1080@60"},
          desktop_->folder(), desktop_->environment());
      std::this_thread::sleep_for(std::chrono::milliseconds(4 + kill % 6));
    }
    if (LitOutputs() < 2) {
      ++kills_leaving_a_display_dark;
      desktop_->Xrandr({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--output",
                        "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"});
    }
  }
  EXPECT_EQ(kills_leaving_a_display_dark, 0);

  desktop_->Xrandr({"--output", "DUMMY1", "--off"});
  const CommandResult restored = Run({"restore"});
  EXPECT_EQ(restored.exit_status, 0) << restored.output;
  EXPECT_EQ(LitOutputs(), 2) << desktop_->Xrandr({"--current"});
  const XrandrOutput* dummy1 = FindOutput(Outputs(), "DUMMY1");
  ASSERT_NE(dummy1, nullptr);
  EXPECT_EQ(dummy1->width, 1280);

  desktop_->Xrandr({"--output", "DUMMY1", "--off"});
  Launch();
  EXPECT_TRUE(WaitUntil([&] { return SubmenuOf("DUMMY1").has_value(); })) << MenuDump();
  EXPECT_EQ(LitOutputs(), 2) << desktop_->Xrandr({"--current"});
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
