// What only wlr-output-management has, against the project's test compositor: a configuration
// cancelled because the outputs changed is planned again on the new state once, and then
// answered "try again". The rest of the contract is held for both protocols in tests/wayland.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_display_services.h"
#include "platform/wlroots/output_manager_client.h"
#include "support/scratch_folder.h"
#include "support/wayland/test_compositor_process.h"
#include "wayland/services_fixture.h"

namespace qozvar {
namespace {

using testing::ScratchFolder;
using testing::TestCompositorProcess;

class WlrootsTestCompositorTest : public testing::WaylandServicesFixture {
 protected:
  void SetUp() override {
    compositor_ = std::make_unique<TestCompositorProcess>(
        QOZVAR_TEST_COMPOSITOR, folder_.Path(),
        std::vector<std::string>{"output DP-1 modes=1920x1080@60000,1280x720@60000",
                                 "output HDMI-A-1 modes=1024x768@60000 disabled"});
    ASSERT_TRUE(compositor_->Started());
    Connect(wayland::CreateDisplayServices<wlroots::OutputManagerClient>(
        wayland::WaylandConnection::Open(compositor_->Socket().c_str())));
  }

  // Declared before the compositor so that it is built first and destroyed last: the process is
  // given this folder's path and may use it for as long as it lives.
  ScratchFolder folder_{"wlroots-compositor"};
  std::unique_ptr<TestCompositorProcess> compositor_;
};

TEST_F(WlrootsTestCompositorTest, ACancelledConfigurationIsSentOnceMoreThenAnsweredTryAgain) {
  const DisplayId id = IdOf("DP-1").value_or(0);
  ASSERT_EQ(compositor_->Command("answer cancelled"), "");
  EXPECT_EQ(Change({{id, FindMode(id, 1280, 60, 1)}}), ChangeAnswer::kTryAgain);
  EXPECT_NE(compositor_->Command("state").find("applied 0 failed 0 cancelled 2\n"),
            std::string::npos);
  // Once the compositor applies again, the same request goes through, the head that is off
  // named as off.
  ASSERT_EQ(compositor_->Command("answer applied"), "");
  EXPECT_EQ(Change({{id, FindMode(id, 1280, 60, 1)}}), ChangeAnswer::kApplied);
  EXPECT_NE(compositor_->Command("state").find("DP-1 enabled 1280x720@60000 scale=1 at=0,0\n"
                                               "HDMI-A-1 disabled 1024x768@60000"),
            std::string::npos);
}

}  // namespace
}  // namespace qozvar
