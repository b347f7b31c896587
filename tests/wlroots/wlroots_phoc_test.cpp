// The wlroots display services against a private phoc (Phosh's compositor), headless and
// nested on Xvfb, checked against what wlr-randr reports for the same compositor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_display_services.h"
#include "platform/wlroots/output_manager_client.h"
#include "wayland/services_fixture.h"
#include "wlroots/wlroots_rig.h"

namespace qozvar {
namespace {

using testing::WlrootsCompositor;
using testing::WlrootsOutput;
using testing::WlrootsRig;

struct PhocCase {
  const char* what;
  bool on_x11;
  std::string left;  // phoc puts the output made last at 0,0
  std::string right;
  std::int64_t pixel_width;  // of each output as phoc starts it
  std::int64_t refresh_millihertz;
};

class WlrootsPhocTest : public testing::WaylandServicesFixture,
                        public ::testing::WithParamInterface<PhocCase> {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<WlrootsRig>(testing::WlrootsRigOptions{
        .outputs = 2, .on_x11 = GetParam().on_x11, .compositor = WlrootsCompositor::kPhoc});
    ASSERT_TRUE(rig_->started()) << "phoc did not start; see " << rig_->folder();
    Connect(wayland::CreateDisplayServices<wlroots::OutputManagerClient>(
        wayland::WaylandConnection::Open(rig_->SocketPath().c_str())));
  }

  std::optional<WlrootsOutput> Reported(const std::string& name) const {
    for (const WlrootsOutput& output : rig_->Outputs()) {
      if (output.name == name) return output;
    }
    return std::nullopt;
  }

  std::unique_ptr<WlrootsRig> rig_;
};

TEST_P(WlrootsPhocTest, ListsAndSwitchesTheScaleAsWlrRandrReports) {
  const PhocCase& c = GetParam();
  ASSERT_EQ(Ids().size(), 2u);
  for (const std::string& name : {c.left, c.right}) {
    SCOPED_TRACE(name);
    const std::optional<WlrootsOutput> reported = Reported(name);
    ASSERT_TRUE(reported);
    const std::optional<DisplayId> id = IdOf(name);
    ASSERT_TRUE(id);
    const ModeHandle current = services_->CopyDisplayMode(*id);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PixelWidth(), c.pixel_width);
    EXPECT_EQ(current->PixelWidth(), reported->pixel_width);
    EXPECT_NEAR(current->RefreshRate() * 1000, static_cast<double>(c.refresh_millihertz), 1);
  }

  // One mode per output: a larger one from outside gives room for a HiDPI choice (wlr-randr
  // leaves the neighbour where it was, so it is put beside it).
  ASSERT_EQ(rig_->Run("wlr-randr --output " + c.left + " --custom-mode 1920x1080 --output " +
                      c.right + " --pos 1920,0 && echo done"),
            "done\n");
  const DisplayId left = *IdOf(c.left);
  ASSERT_TRUE(PumpUntil([&] {
    const ModeHandle current = services_->CopyDisplayMode(left);
    return current && current->PixelWidth() == 1920 && Reported(c.right)->x == 1920;
  })) << rig_->Log();
  const double hz = services_->CopyDisplayMode(left)->RefreshRate();
  const ModeHandle hidpi = FindMode(left, 1920, hz, 2);
  ASSERT_NE(hidpi, nullptr);
  EXPECT_EQ(Change({{left, hidpi}}), ChangeAnswer::kApplied);
  EXPECT_DOUBLE_EQ(Reported(c.left)->scale, 2);
  EXPECT_EQ(Reported(c.right)->x, 960);  // moved with the right edge

  const ModeHandle native = FindMode(left, 1920, hz, 1);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(Change({{left, native}}), ChangeAnswer::kApplied);
  EXPECT_DOUBLE_EQ(Reported(c.left)->scale, 1);
  EXPECT_EQ(Reported(c.right)->x, 1920);
  EXPECT_TRUE(Reported(c.right)->active);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, WlrootsPhocTest,
    ::testing::Values(PhocCase{"headless", false, "HEADLESS-2", "HEADLESS-1", 1280, 60000},
                      // Nested outputs are windows without a refresh rate.
                      PhocCase{"nested", true, "X11-1", "X11-2", 1024, 0}),
    [](const ::testing::TestParamInfo<PhocCase>& tried) { return tried.param.what; });

}  // namespace
}  // namespace qozvar
