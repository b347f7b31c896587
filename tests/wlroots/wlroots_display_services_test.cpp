// The wlroots display services against a private sway 1.7, checked against what swaymsg reports
// for the same compositor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_rules/display_identity.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_display_services.h"
#include "platform/wlroots/output_manager_client.h"
#include "wayland/services_fixture.h"
#include "wlroots/wlroots_rig.h"

namespace qozvar {
namespace {

using testing::WlrootsOutput;
using testing::WlrootsRig;
using testing::WlrootsRigOptions;

// Puts the back end under test and swaymsg side by side on one private sway. Tests change outputs
// through either side and compare the two views; a change made outside reaches services_ through
// the connection's events, so a test pumps before it reads one there.
class WlrootsDisplayServicesTest : public testing::WaylandServicesFixture {
 protected:
  // Each test calls this first, because the rig options differ between tests. A failed start names
  // the rig's folder, a failed connection prints sway's log.
  void Start(const WlrootsRigOptions& options = {}) {
    rig_ = std::make_unique<WlrootsRig>(options);
    ASSERT_TRUE(rig_->started()) << "sway did not start; see " << rig_->folder();
    ASSERT_NO_FATAL_FAILURE(Reconnect()) << rig_->Log();
  }

  // Builds new services on a new connection to the running sway. Unlike pumping, this makes the
  // back end read the whole state from nothing, so a test can check the first read by itself.
  void Reconnect() {
    Connect(wayland::CreateDisplayServices<wlroots::OutputManagerClient>(
        wayland::WaylandConnection::Open(rig_->SocketPath().c_str())));
  }

  // Every call asks swaymsg again and returns a copy, so a result kept across a change is stale
  // and has to be fetched anew. An unknown name gives nullopt.
  std::optional<WlrootsOutput> SwayOutputNamed(const std::string& name) {
    for (const WlrootsOutput& output : rig_->Outputs()) {
      if (output.name == name) return output;
    }
    return std::nullopt;
  }

  std::unique_ptr<WlrootsRig> rig_;
};

// HEADLESS-2 gets a custom mode at scale 2 and HEADLESS-1 stays as sway started it, so the loop
// meets a scaled and an unscaled output. Equal counts, plus an id for every name swaymsg gives,
// show that the two lists match.
TEST_F(WlrootsDisplayServicesTest, TheCatalogueIsWhatSwaymsgReports) {
  Start();
  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-2 mode --custom 1024x768@30Hz scale 2"));
  Reconnect();  // the first state read already has the custom mode

  const std::vector<WlrootsOutput> outputs = rig_->Outputs();
  const std::vector<DisplayId> ids = Ids();
  ASSERT_EQ(ids.size(), outputs.size());
  for (const WlrootsOutput& output : outputs) {
    SCOPED_TRACE(output.name);
    const std::optional<DisplayId> id = IdOf(output.name);
    ASSERT_TRUE(id);
    // The expected id is computed from swaymsg's strings, so the back end has to have read the
    // same four from the protocol.
    EXPECT_EQ(*id, DisplayIdFor({output.make, output.model, output.serial, output.name}));
    EXPECT_EQ(services_->ScreenName(*id), output.make + " " + output.model);
    EXPECT_FALSE(services_->IsBuiltin(*id));
    const ModeHandle current = services_->CopyDisplayMode(*id);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PixelWidth(), output.pixel_width);
    EXPECT_EQ(current->PixelHeight(), output.pixel_height);
    // swaymsg counts in millihertz and the mode in hertz: 30000 has to come out as 30.
    EXPECT_NEAR(current->RefreshRate(), static_cast<double>(output.refresh_millihertz) / 1000,
                0.001);
    EXPECT_DOUBLE_EQ(current->Scale(), output.scale);
    // Width and Height are in desktop units: 1024x768 at scale 2 gives 512x384.
    EXPECT_EQ(current->Width(), output.width);
    EXPECT_EQ(current->Height(), output.height);
    // sway's one size at scale 1, and at the scale it runs at: 1024x768 has no room for a
    // desktop at scale 2, but runs at 2 here.
    const auto modes = services_->CopyAllDisplayModes(*id, nullptr);
    ASSERT_TRUE(modes);
    std::vector<double> scales;
    for (const ModeHandle& mode : *modes) {
      EXPECT_EQ(mode->PixelWidth(), output.pixel_width);
      scales.push_back(mode->Scale());
    }
    // The order counts too: HEADLESS-2 has to list scale 1 before scale 2.
    const std::vector<double> expected =
        output.scale == 2 ? std::vector<double>{1, 2} : std::vector<double>{1};
    EXPECT_EQ(scales, expected);
  }
  // An id that no output has gives an empty name and a null mode.
  EXPECT_EQ(services_->ScreenName(12345), "");
  EXPECT_EQ(services_->CopyDisplayMode(12345), nullptr);
}

TEST_F(WlrootsDisplayServicesTest, AHiDpiChoiceAndBackAsSwaymsgSeesThem) {
  Start();
  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-1 mode --custom 1920x1080@60Hz"));
  // The change came from outside, so its events must be pumped before the new modes can be looked
  // up. The null checks cover a pass where the output has no id or no mode.
  ASSERT_TRUE(PumpUntil([&] {
    const auto id = IdOf("HEADLESS-1");
    const ModeHandle current = id ? services_->CopyDisplayMode(*id) : nullptr;
    return current && current->PixelWidth() == 1920;
  }));
  const DisplayId id = *IdOf("HEADLESS-1");

  // 1920 is the width in pixels: scale 2 keeps the mode and halves the desktop to 960.
  const ModeHandle hidpi = FindMode(id, 1920, 60, 2);
  ASSERT_NE(hidpi, nullptr);
  EXPECT_EQ(hidpi->Width(), 960);
  EXPECT_EQ(Change({{id, hidpi}}), ChangeAnswer::kApplied);
  // The answer comes once the new state has been read.
  EXPECT_DOUBLE_EQ(services_->CopyDisplayMode(id)->Scale(), 2);
  auto sway = SwayOutputNamed("HEADLESS-1");
  ASSERT_TRUE(sway);
  EXPECT_DOUBLE_EQ(sway->scale, 2);
  EXPECT_EQ(sway->width, 960);
  EXPECT_EQ(sway->pixel_width, 1920);
  EXPECT_EQ(SwayOutputNamed("HEADLESS-2")->x, 960);  // moved with the right edge

  // The same pixel width at scale 1 is the way back, and the neighbour at 960 has to return to
  // 1920.
  const ModeHandle native = FindMode(id, 1920, 60, 1);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(Change({{id, native}}), ChangeAnswer::kApplied);
  sway = SwayOutputNamed("HEADLESS-1");
  EXPECT_DOUBLE_EQ(sway->scale, 1);
  EXPECT_EQ(sway->width, 1920);
  EXPECT_EQ(SwayOutputNamed("HEADLESS-2")->x, 1920);
  EXPECT_TRUE(SwayOutputNamed("HEADLESS-2")->active);  // never disabled on the way
}

TEST_F(WlrootsDisplayServicesTest, ACustomModeSetFromOutsideIsTheCurrentModeAfterTheCallback) {
  Start();
  // Counting starts here so that callbacks from connecting stay out of the result.
  const int before = reconfigurations_;
  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-2 mode --custom 1600x900@30Hz"));
  ASSERT_TRUE(PumpUntil([&] { return reconfigurations_ > before; }));
  PumpFor(200);  // nothing more comes
  // The wait above ends at the first callback. Taking the count after the extra 200 ms includes
  // late ones, so the difference checked below has to be 1 or 2.
  const int after_burst = reconfigurations_;
  const ModeHandle current = services_->CopyDisplayMode(*IdOf("HEADLESS-2"));
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->PixelWidth(), 1600);
  EXPECT_EQ(current->PixelHeight(), 900);
  EXPECT_NEAR(current->RefreshRate(), 30, 0.01);
  EXPECT_LE(after_burst - before, 2) << "one change should not fire a callback per event";
}

TEST_F(WlrootsDisplayServicesTest, AnOutputCreatedAtRunTimeJoinsTheList) {
  Start();
  ASSERT_EQ(Ids().size(), 2u);
  ASSERT_TRUE(rig_->Swaymsg("create_output"));
  ASSERT_TRUE(PumpUntil([&] { return IdOf("HEADLESS-3").has_value(); })) << rig_->Log();
  EXPECT_EQ(Ids().size(), 3u);
  EXPECT_NE(services_->CopyDisplayMode(*IdOf("HEADLESS-3")), nullptr);
  EXPECT_GT(reconfigurations_, 0);
}

// Nested on X11 each output is a window, and closing the window takes the output away while sway
// runs on.
TEST_F(WlrootsDisplayServicesTest, AnOutputWhoseWindowClosesLeavesTheList) {
  Start({.outputs = 2, .on_x11 = true});
  ASSERT_TRUE(IdOf("X11-2").has_value()) << rig_->Log();
  // Kept before the window closes: afterwards the name finds no id, and the old one is needed for
  // the last check.
  const DisplayId gone = *IdOf("X11-2");
  ASSERT_TRUE(rig_->CloseOutput("X11-2"));
  ASSERT_TRUE(PumpUntil([&] { return !IdOf("X11-2").has_value(); }));
  EXPECT_EQ(Ids().size(), 1u);
  EXPECT_TRUE(IdOf("X11-1").has_value());
  EXPECT_EQ(services_->CopyDisplayMode(gone), nullptr);
}

// The configuration goes out made from a state that sway has changed meanwhile: sway cancels
// it, and the back end sends it again made from the new state, which keeps the outside change.
TEST_F(WlrootsDisplayServicesTest, ACancelledConfigurationIsRetriedOnTheNewState) {
  Start();
  const DisplayId id = *IdOf("HEADLESS-1");
  // Looked up before the outside changes, so the request below starts from the old state.
  const ModeHandle scaled = FindMode(id, 1280, 60, 1);
  ASSERT_NE(scaled, nullptr);
  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-1 mode --custom 1600x900@60Hz"));
  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-2 scale 2"));  // not read yet by the back end
  EXPECT_EQ(Change({{id, scaled}}), ChangeAnswer::kApplied);
  const auto first = SwayOutputNamed("HEADLESS-1");
  const auto second = SwayOutputNamed("HEADLESS-2");
  ASSERT_TRUE(first && second);
  // For HEADLESS-1 the request wins over the outside 1600. HEADLESS-2 then has to start at the new
  // right edge, 1280 / 1 = 1280.
  EXPECT_EQ(first->pixel_width, 1280);
  EXPECT_DOUBLE_EQ(second->scale, 2);  // a stale configuration would have set it back to 1
  EXPECT_EQ(second->x, 1280);
}

// Both requests ask for the same mode, so the refusal can't be about the mode itself.
TEST_F(WlrootsDisplayServicesTest, ASecondRequestWhileOneIsPendingIsNotAllowed) {
  Start();
  const DisplayId id = *IdOf("HEADLESS-1");
  const ModeHandle mode = FindMode(id, 1280, 60, 1);
  std::optional<ChangeAnswer> first;
  std::optional<ChangeAnswer> second;
  services_->RequestChange({{{id, mode}}}, [&](ChangeAnswer answer) { first = answer; });
  services_->RequestChange({{{id, mode}}}, [&](ChangeAnswer answer) { second = answer; });
  // Nothing has been pumped yet: the refusal comes inside the call, while the first answer has to
  // wait for the loop.
  EXPECT_EQ(second, ChangeAnswer::kNotAllowed);
  EXPECT_FALSE(first.has_value());
  ASSERT_TRUE(PumpUntil([&] { return first.has_value(); }));
  EXPECT_EQ(first, ChangeAnswer::kApplied);
}

TEST_F(WlrootsDisplayServicesTest, ALostCompositorIsBrokenAndAnswersThePendingChange) {
  Start();
  const DisplayId id = *IdOf("HEADLESS-1");
  const ModeHandle mode = FindMode(id, 1280, 60, 1);
  std::optional<ChangeAnswer> answer;
  // The id and the mode are looked up while sway still runs. The request then goes out before the
  // loop has had a chance to notice the end.
  rig_->Stop();
  services_->RequestChange({{{id, mode}}}, [&](ChangeAnswer given) { answer = given; });
  ASSERT_TRUE(PumpUntil([&] { return services_->IsBroken(); }));
  // There is no pumping in between: once IsBroken is true, the callback must already have run.
  EXPECT_EQ(answer, ChangeAnswer::kDisplayGone);
  std::vector<DisplayId> ids;
  // A nonzero result is an error, which keeps a lost compositor apart from one that has no
  // outputs.
  EXPECT_NE(services_->GetActiveDisplayList(8, ids), 0);
}

}  // namespace
}  // namespace qozvar
