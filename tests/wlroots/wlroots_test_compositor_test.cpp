// The wlroots display services against the project's test compositor, which lists several
// modes per head (no sway rig can) and answers configurations as the test programs it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/wayland/test_compositor_process.h"
#include "wlroots/services_fixture.h"

namespace qozvar {
namespace {

using testing::ScratchFolder;
using testing::TestCompositorProcess;

// Each test gets its own compositor with three outputs. eDP-1 starts at 2560, the right edge of
// DP-1, so it is the neighbour that has to move when DP-1 changes width, and HDMI-A-1 is there to
// stay off.
class WlrootsTestCompositorTest : public testing::WlrootsServicesFixture {
 protected:
  // The socket is asked for once the compositor is known to run; a failed assertion here also
  // keeps the test body from running without services.
  void SetUp() override {
    compositor_ = std::make_unique<TestCompositorProcess>(
        QOZVAR_TEST_COMPOSITOR, folder_.Path(),
        std::vector<std::string>{
            "output DP-1 modes=2560x1440@59951*,1920x1080@60000,1920x1080@144000,1280x720@60000 "
            "make=Dell model=U2720Q serial=CN0ABC",
            "output eDP-1 modes=1920x1200@60000 at=2560,0 scale=1.5",
            "output HDMI-A-1 modes=1024x768@60000 disabled"});
    ASSERT_TRUE(compositor_->Started());
    Connect(compositor_->Socket());
  }

  // This one-display form hides the inherited Change, which takes a list. The call has to name the
  // base class, or it would look up this function again.
  std::optional<ChangeAnswer> Change(DisplayId display, ModeHandle mode) {
    return WlrootsServicesFixture::Change({{display, std::move(mode)}});
  }

  // Declared before the compositor so that it is built first and destroyed last: the process is
  // given this folder's path and may use it for as long as it lives.
  ScratchFolder folder_{"wlroots-compositor"};
  std::unique_ptr<TestCompositorProcess> compositor_;
};

// The larger modes appear at scale 1 and again at scale 2, while 1280x720 appears once: at scale 2
// it would be 640x360, and that is not offered.
TEST_F(WlrootsTestCompositorTest, EveryListedModeAtEachOfferedScale) {
  std::vector<DisplayId> ids;
  ASSERT_EQ(services_->GetActiveDisplayList(8, ids), 0);
  ASSERT_EQ(ids.size(), 2u);  // HDMI-A-1 is off
  const DisplayId dell = IdOf("DP-1").value_or(0);
  EXPECT_EQ(services_->ScreenName(dell), "Dell U2720Q");
  EXPECT_FALSE(services_->IsBuiltin(dell));
  EXPECT_TRUE(services_->IsBuiltin(IdOf("eDP-1").value_or(0)));
  std::vector<std::string> listed;
  const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(dell, nullptr);
  ASSERT_TRUE(modes);
  for (const ModeHandle& mode : *modes) {
    // Written as logical size, pixel width and whole hertz, so both scales of one mode stay
    // distinct: 2560x1440 at scale 2 reads "1280x720@2560/60". Adding 0.5 before the cast rounds,
    // which turns 59.951 into 60.
    listed.push_back(std::to_string(mode->Width()) + "x" + std::to_string(mode->Height()) + "@" +
                     std::to_string(mode->PixelWidth()) + "/" +
                     std::to_string(static_cast<int>(mode->RefreshRate() + 0.5)));
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"2560x1440@2560/60", "1280x720@2560/60", "1920x1080@1920/60",
                                      "960x540@1920/60", "1920x1080@1920/144", "960x540@1920/144",
                                      "1280x720@1280/60"}));
  // The built-in panel runs at 1.5: that scale is offered beside 1 and 2.
  const ModeHandle current = services_->CopyDisplayMode(IdOf("eDP-1").value_or(0));
  EXPECT_DOUBLE_EQ(current->Scale(), 1.5);
  // 1920 pixels at scale 1.5 are 1280 logical units across.
  EXPECT_EQ(current->Width(), 1280);
  EXPECT_EQ(services_->CopyAllDisplayModes(IdOf("eDP-1").value_or(0), nullptr)->size(), 3u);
}

// The neighbour's place depends on the logical width, so the second switch checks a scale as well
// as a size.
TEST_F(WlrootsTestCompositorTest, SwitchingBetweenListedModesMovesTheNeighbourAndKeepsTheOffHead) {
  const DisplayId dell = IdOf("DP-1").value_or(0);
  EXPECT_EQ(Change(dell, FindMode(dell, 1920, 144, 1)), ChangeAnswer::kApplied);
  // The whole state is compared, so a stray change to another output would fail too. eDP-1 has
  // moved from 2560 to 1920 with its scale kept, and "applied 1" shows that a single configuration
  // was sent.
  EXPECT_EQ(compositor_->Command("state"),
            "DP-1 enabled 1920x1080@144000 scale=1 at=0,0\n"
            "eDP-1 enabled 1920x1200@60000 scale=1.5 at=1920,0\n"
            "HDMI-A-1 disabled 1024x768@60000 scale=1 at=0,0\n"
            "applied 1 failed 0\n");
  const ModeHandle current = services_->CopyDisplayMode(dell);
  EXPECT_NEAR(current->RefreshRate(), 144, 0.01);

  // FindMode takes the width in pixels. At scale 2 the 2560 pixels cover 1280 logical units, so
  // eDP-1 is expected at 1280.
  EXPECT_EQ(Change(dell, FindMode(dell, 2560, 59.951, 2)), ChangeAnswer::kApplied);
  EXPECT_NE(compositor_->Command("state").find("DP-1 enabled 2560x1440@59951 scale=2 at=0,0\n"
                                               "eDP-1 enabled 1920x1200@60000 scale=1.5 at=1280,0"),
            std::string::npos);
}

// The programmed answer stays in force until the next "answer" command, so one command covers a
// request and its retry.
TEST_F(WlrootsTestCompositorTest, TheCompositorsAnswersBecomeTheChangesAnswers) {
  const DisplayId dell = IdOf("DP-1").value_or(0);
  ASSERT_EQ(compositor_->Command("answer failed"), "");
  EXPECT_EQ(Change(dell, FindMode(dell, 1280, 60, 1)), ChangeAnswer::kRefused);
  // Cancelled again after the one retry on the re-read state: try again.
  ASSERT_EQ(compositor_->Command("answer cancelled"), "");
  EXPECT_EQ(Change(dell, FindMode(dell, 1280, 60, 1)), ChangeAnswer::kTryAgain);
  // The counts tell the two cases apart: the failed configuration was sent once and not repeated,
  // the cancelled one twice.
  EXPECT_NE(compositor_->Command("state").find("applied 0 failed 1 cancelled 2\n"),
            std::string::npos);
  // A display that went meanwhile.
  const ModeHandle mode = FindMode(dell, 1280, 60, 1);
  // The mode was fetched while DP-1 was still listed, since it could not be found afterwards.
  // Answering "applied" again rules out the earlier cancellation as the reason for the result
  // below.
  ASSERT_EQ(compositor_->Command("answer applied"), "");
  ASSERT_EQ(compositor_->Command("remove DP-1"), "");
  // The command reaches the compositor, not this client, so events are pumped until the services
  // have noticed the removal.
  ASSERT_TRUE(PumpUntil([&] { return !IdOf("DP-1"); }));
  EXPECT_EQ(Change(dell, mode), ChangeAnswer::kDisplayGone);
}

// Callbacks are counted from `before`, so those that came while connecting do not matter.
TEST_F(WlrootsTestCompositorTest, AnOutputThatComesAndGoesFiresOneCallbackEach) {
  const int before = reconfigurations_;
  ASSERT_EQ(compositor_->Command("output DP-2 modes=3840x2160@60000,1920x1080@60000 at=3840,0"),
            "");
  ASSERT_TRUE(PumpUntil([&] { return IdOf("DP-2").has_value(); }));
  // A second callback for the same output would arrive after the first one has ended the wait
  // above; this pause gives it time to be counted.
  PumpFor(200);  // nothing more comes
  EXPECT_EQ(reconfigurations_ - before, 1);
  // Two modes, each at scale 1 and 2, make four.
  EXPECT_EQ(services_->CopyAllDisplayModes(IdOf("DP-2").value_or(0), nullptr)->size(), 4u);
  ASSERT_EQ(compositor_->Command("remove DP-2"), "");
  ASSERT_TRUE(PumpUntil([&] { return !IdOf("DP-2"); }));
  EXPECT_EQ(reconfigurations_ - before, 2);
}

}  // namespace
}  // namespace qozvar
