// The wlroots display services against the project's test compositor, which lists several
// modes per head (no sway rig can) and answers configurations as the test programs it.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wlroots/wlroots_display_services.h"
#include "support/wayland/test_compositor_process.h"

namespace qozvar {
namespace {

using testing::TestCompositorProcess;

class WlrootsTestCompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compositor_ = std::make_unique<TestCompositorProcess>(
        QOZVAR_TEST_COMPOSITOR,
        std::vector<std::string>{
            "output DP-1 modes=2560x1440@59951*,1920x1080@60000,1920x1080@144000,1280x720@60000 "
            "make=Dell model=U2720Q serial=CN0ABC",
            "output eDP-1 modes=1920x1200@60000 at=2560,0 scale=1.5",
            "output HDMI-A-1 modes=1024x768@60000 disabled"});
    ASSERT_TRUE(compositor_->started());
    services_ =
        WlrootsDisplayServices::Create(WaylandConnection::Open(compositor_->SocketPath().c_str()));
    ASSERT_NE(services_, nullptr);
    events_ = services_->EventSource();
  }

  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      events_.before_sleep();
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd watched{events_.fd, POLLIN, 0};
      if (poll(&watched, 1, static_cast<int>(left.count())) > 0) events_.on_readable();
    }
  }

  DisplayId IdOf(const std::string& connector) {
    std::vector<DisplayId> ids;
    services_->GetActiveDisplayList(8, ids);
    for (const DisplayId id : ids) {
      if (services_->ConnectorName(id) == connector) return id;
    }
    return 0;
  }

  ModeHandle FindMode(DisplayId display, std::int64_t pixel_width, double refresh_hz,
                      double scale) {
    const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(display, nullptr);
    for (const ModeHandle& mode : modes.value_or(ModeArray{})) {
      if (mode->PixelWidth() == pixel_width && std::abs(mode->RefreshRate() - refresh_hz) < 0.01 &&
          mode->Scale() == scale) {
        return mode;
      }
    }
    return nullptr;
  }

  std::optional<ChangeAnswer> Change(DisplayId display, ModeHandle mode) {
    std::optional<ChangeAnswer> answer;
    services_->RequestChange({{{display, std::move(mode)}}},
                             [&answer](ChangeAnswer given) { answer = given; });
    PumpUntil([&] { return answer.has_value(); });
    return answer;
  }

  std::unique_ptr<TestCompositorProcess> compositor_;
  std::unique_ptr<WlrootsDisplayServices> services_;
  DisplayEventSource events_;
};

TEST_F(WlrootsTestCompositorTest, EveryListedModeAtEachOfferedScale) {
  std::vector<DisplayId> ids;
  ASSERT_EQ(services_->GetActiveDisplayList(8, ids), 0);
  ASSERT_EQ(ids.size(), 2u);  // HDMI-A-1 is off
  const DisplayId dell = IdOf("DP-1");
  EXPECT_EQ(services_->ScreenName(dell), "Dell U2720Q");
  EXPECT_FALSE(services_->IsBuiltin(dell));
  EXPECT_TRUE(services_->IsBuiltin(IdOf("eDP-1")));
  std::vector<std::string> listed;
  const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(dell, nullptr);
  ASSERT_TRUE(modes);
  for (const ModeHandle& mode : *modes) {
    listed.push_back(std::to_string(mode->Width()) + "x" + std::to_string(mode->Height()) + "@" +
                     std::to_string(mode->PixelWidth()) + "/" +
                     std::to_string(static_cast<int>(mode->RefreshRate() + 0.5)));
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"2560x1440@2560/60", "1280x720@2560/60", "1920x1080@1920/60",
                                      "960x540@1920/60", "1920x1080@1920/144", "960x540@1920/144",
                                      "1280x720@1280/60"}));
  // The built-in panel runs at 1.5: that scale is offered beside 1 and 2.
  const ModeHandle current = services_->CopyDisplayMode(IdOf("eDP-1"));
  EXPECT_DOUBLE_EQ(current->Scale(), 1.5);
  EXPECT_EQ(current->Width(), 1280);
  EXPECT_EQ(services_->CopyAllDisplayModes(IdOf("eDP-1"), nullptr)->size(), 3u);
}

TEST_F(WlrootsTestCompositorTest, SwitchingBetweenListedModesMovesTheNeighbourAndKeepsTheOffHead) {
  const DisplayId dell = IdOf("DP-1");
  EXPECT_EQ(Change(dell, FindMode(dell, 1920, 144, 1)), ChangeAnswer::kApplied);
  EXPECT_EQ(compositor_->Send("state"),
            "DP-1 enabled 1920x1080@144000 scale=1 at=0,0\n"
            "eDP-1 enabled 1920x1200@60000 scale=1.5 at=1920,0\n"
            "HDMI-A-1 disabled 1024x768@60000 scale=1 at=0,0\n"
            "applied 1 failed 0 cancelled 0\n");
  const ModeHandle current = services_->CopyDisplayMode(dell);
  EXPECT_NEAR(current->RefreshRate(), 144, 0.01);

  EXPECT_EQ(Change(dell, FindMode(dell, 2560, 59.951, 2)), ChangeAnswer::kApplied);
  EXPECT_NE(compositor_->Send("state").find("DP-1 enabled 2560x1440@59951 scale=2 at=0,0\n"
                                            "eDP-1 enabled 1920x1200@60000 scale=1.5 at=1280,0"),
            std::string::npos);
}

TEST_F(WlrootsTestCompositorTest, TheCompositorsAnswersBecomeTheChangesAnswers) {
  const DisplayId dell = IdOf("DP-1");
  ASSERT_EQ(compositor_->Send("answer failed"), "");
  EXPECT_EQ(Change(dell, FindMode(dell, 1280, 60, 1)), ChangeAnswer::kRefused);
  // Cancelled again after the one retry on the re-read state: try again.
  ASSERT_EQ(compositor_->Send("answer cancelled"), "");
  EXPECT_EQ(Change(dell, FindMode(dell, 1280, 60, 1)), ChangeAnswer::kTryAgain);
  EXPECT_NE(compositor_->Send("state").find("applied 0 failed 1 cancelled 2\n"), std::string::npos);
  // A display that went meanwhile.
  const ModeHandle mode = FindMode(dell, 1280, 60, 1);
  ASSERT_EQ(compositor_->Send("answer applied"), "");
  ASSERT_EQ(compositor_->Send("remove DP-1"), "");
  ASSERT_TRUE(PumpUntil([&] { return IdOf("DP-1") == 0; }));
  EXPECT_EQ(Change(dell, mode), ChangeAnswer::kDisplayGone);
}

TEST_F(WlrootsTestCompositorTest, AnOutputThatComesAndGoesFiresOneCallbackEach) {
  int reconfigurations = 0;
  services_->RegisterReconfigurationCallback([&](DisplayId, std::uint32_t) { ++reconfigurations; });
  ASSERT_EQ(compositor_->Send("output DP-2 modes=3840x2160@60000,1920x1080@60000 at=3840,0"), "");
  ASSERT_TRUE(PumpUntil([&] { return IdOf("DP-2") != 0; }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));  // nothing more comes
  EXPECT_EQ(reconfigurations, 1);
  EXPECT_EQ(services_->CopyAllDisplayModes(IdOf("DP-2"), nullptr)->size(), 4u);
  ASSERT_EQ(compositor_->Send("remove DP-2"), "");
  ASSERT_TRUE(PumpUntil([&] { return IdOf("DP-2") == 0; }));
  EXPECT_EQ(reconfigurations, 2);
}

}  // namespace
}  // namespace qozvar
