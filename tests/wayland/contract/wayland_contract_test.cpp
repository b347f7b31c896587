// What the Wayland display services answer whichever protocol manages the outputs: the same
// programmed outputs served over KDE's output devices and over wlr-output-management by the
// project's test compositor, and every test run on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_rules/display_identity.h"
#include "platform/kde/kde_output_devices.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_display_services.h"
#include "platform/wlroots/output_manager_client.h"
#include "support/edid_bytes.h"
#include "support/scratch_folder.h"
#include "support/wayland/test_compositor_process.h"
#include "wayland/services_fixture.h"

namespace qozvar {
namespace {

using testing::ScratchFolder;
using testing::TestCompositorProcess;

struct Protocol {
  const char* name;
  std::unique_ptr<DisplayServices> (*create)(
      std::unique_ptr<wayland::WaylandConnection> connection);
};

const std::string kPanel =
    "output eDP-1 modes=2560x1600@60000*,1920x1200@60000,1280x800@59910 current=0 scale=1.25 "
    "make=Acme model=Panel";
const std::string kMonitor =
    "output DP-2 modes=1920x1080@60000*,1920x1080@144000,1280x720@60000,1024x768@60000 "
    "current=0 at=2048,0 make=Dell model=U2720Q serial=CN123";
const std::string kSwitchedOff = "output HDMI-A-1 modes=1920x1080@60000 disabled at=4000,0";

class WaylandContractTest : public testing::WaylandServicesFixture,
                            public ::testing::WithParamInterface<Protocol> {
 protected:
  void Start(const std::vector<std::string>& lines) {
    services_.reset();
    compositor_.reset();  // a compositor of an earlier start gives up the socket first
    compositor_ =
        std::make_unique<TestCompositorProcess>(QOZVAR_TEST_COMPOSITOR, folder_.Path(), lines);
    ASSERT_TRUE(compositor_->Started());
    Connect(GetParam().create(wayland::WaylandConnection::Open(compositor_->Socket().c_str())));
  }

  std::optional<ChangeAnswer> Change(DisplayId display, ModeHandle mode) {
    return WaylandServicesFixture::Change({{display, std::move(mode)}});
  }

  ScratchFolder folder_{"wayland-contract"};
  std::unique_ptr<TestCompositorProcess> compositor_;
};

TEST_P(WaylandContractTest, ListsEnabledOutputsInOrderWithIdsNamesAndKinds) {
  Start({kPanel, kMonitor, kSwitchedOff});
  const auto ids = Ids();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(services_->ConnectorName(ids[0]), "eDP-1");
  EXPECT_EQ(services_->ScreenName(ids[0]), "Acme Panel");
  EXPECT_TRUE(services_->IsBuiltin(ids[0]));
  EXPECT_EQ(services_->ConnectorName(ids[1]), "DP-2");
  EXPECT_EQ(services_->ScreenName(ids[1]), "Dell U2720Q");
  EXPECT_FALSE(services_->IsBuiltin(ids[1]));
  // Without an EDID, make, model, serial number and connector make the id, in every back end.
  EXPECT_EQ(ids[1], DisplayIdFor({"Dell", "U2720Q", "CN123", "DP-2"}));
  EXPECT_EQ(services_->ScreenName(12345), "");
  EXPECT_EQ(services_->CopyDisplayMode(12345), nullptr);
  EXPECT_EQ(services_->CopyAllDisplayModes(12345, nullptr), std::nullopt);
}

// KWin hands over the EDID, wlroots its make, model and serial as read from it: one monitor,
// one id and one name, which the X11 back end gives it too.
TEST_P(WaylandContractTest, AMonitorGetsTheIdAndNameOfItsEdidOverEitherProtocol) {
  const std::vector<std::uint8_t> edid =
      MakeEdid({.manufacturer_id = 0x1E6D, .serial_number = 0x01010101, .name = "LG TV"});
  Start({"output HDMI-A-1 modes=3840x2160@60000 make=GSM model=LG_TV serial=0x01010101 edid=" +
         HexOf(edid)});
  const auto ids = Ids();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], DisplayIdFor(IdentityFromEdid(edid, "HDMI-A-1")));
  EXPECT_EQ(services_->ScreenName(ids[0]), "LG TV");
}

// A turned display lists its modes as a person sees them (portrait: taller than wide) and is
// switched by them; the key names the mode as the compositor lists it.
TEST_P(WaylandContractTest, ListsATurnedOutputsModesTurned) {
  const struct {
    int transform;
    std::vector<std::string> modes;  // Width x Height (pixel width x pixel height) key
  } cases[] = {
      {0, {"1920x1080 (1920x1080) 1920x1080@60000/1", "1280x720 (1280x720) 1280x720@60000/1"}},
      {1, {"1080x1920 (1080x1920) 1920x1080@60000/1", "720x1280 (720x1280) 1280x720@60000/1"}},
      {2, {"1920x1080 (1920x1080) 1920x1080@60000/1", "1280x720 (1280x720) 1280x720@60000/1"}},
      {3, {"1080x1920 (1080x1920) 1920x1080@60000/1", "720x1280 (720x1280) 1280x720@60000/1"}},
      {5, {"1080x1920 (1080x1920) 1920x1080@60000/1", "720x1280 (720x1280) 1280x720@60000/1"}},
      {6, {"1920x1080 (1920x1080) 1920x1080@60000/1", "1280x720 (1280x720) 1280x720@60000/1"}},
  };
  for (const auto& c : cases) {
    Start({"output DP-1 modes=1920x1080@60000,1280x720@60000 transform=" +
               std::to_string(c.transform),
           "output DP-2 modes=1920x1080@60000 at=" +
               std::string(c.transform % 2 == 1 ? "1080" : "1920") + ",0"});
    const auto ids = Ids();
    ASSERT_EQ(ids.size(), 2u);
    const auto modes = services_->CopyAllDisplayModes(ids[0], nullptr);
    ASSERT_TRUE(modes);
    std::vector<std::string> listed;
    ModeHandle smaller;
    for (const ModeHandle& mode : *modes) {
      if (mode->Scale() != 1) continue;
      listed.push_back(std::to_string(mode->Width()) + "x" + std::to_string(mode->Height()) + " (" +
                       std::to_string(mode->PixelWidth()) + "x" +
                       std::to_string(mode->PixelHeight()) + ") " + mode->Key());
      if (mode->PixelWidth() < 1080 || mode->PixelHeight() < 1080) smaller = mode;
    }
    EXPECT_EQ(listed, c.modes) << c.transform;
    const ModeHandle current = services_->CopyDisplayMode(ids[0]);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Width(), c.transform % 2 == 1 ? 1080 : 1920) << c.transform;
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(Change(ids[0], smaller), ChangeAnswer::kApplied) << c.transform;
    EXPECT_EQ(services_->CopyDisplayMode(ids[0])->Width(), smaller->Width()) << c.transform;
    // The neighbour follows the turned width.
    EXPECT_NE(compositor_->Command("state").find("DP-2 enabled 1920x1080@60000 scale=1 at=" +
                                                 std::to_string(smaller->Width()) + ",0"),
              std::string::npos)
        << c.transform << "\n"
        << compositor_->Command("state");
  }
}

// At a fractional scale (150 %), the running mode is listed with the very scale the compositor
// reports, so that the catalogue classifies it as it classifies the entry seeded from it.
TEST_P(WaylandContractTest, ListsTheRunningModeAtTheScaleTheCompositorReports) {
  const char* sizes[] = {"1366x768",  "1920x1080", "1920x1200", "2256x1504", "2560x1440",
                         "2560x1600", "2880x1800", "3000x2000", "3456x2234", "3840x2160"};
  for (const char* scale : {"1.25", "1.5", "1.75", "2", "2.25", "2.5", "3"}) {
    // Five outputs at a time: the services' lists are read eight displays at most.
    for (std::size_t first = 0; first < std::size(sizes); first += 5) {
      std::vector<std::string> lines;
      for (std::size_t i = first; i < first + 5; ++i) {
        lines.push_back("output DP-" + std::to_string(i + 1) + " modes=" + sizes[i] +
                        "@60000 scale=" + scale + " at=" + std::to_string(4000 * i) + ",0");
      }
      Start(lines);
      const auto ids = Ids();
      ASSERT_EQ(ids.size(), 5u) << scale;
      for (const DisplayId id : ids) {
        const ModeHandle current = services_->CopyDisplayMode(id);
        ASSERT_NE(current, nullptr);
        EXPECT_DOUBLE_EQ(current->Scale(), std::stod(scale)) << current->Key();
        const auto modes = services_->CopyAllDisplayModes(id, nullptr);
        ASSERT_TRUE(modes);
        EXPECT_EQ(
            std::count_if(modes->begin(), modes->end(),
                          [&](const ModeHandle& mode) { return mode->Key() == current->Key(); }),
            1)
            << current->Key();
      }
    }
  }
}

TEST_P(WaylandContractTest, OffersEachModeAtNativeHiDpiAndTheCurrentScale) {
  Start({kPanel, kMonitor});
  const auto ids = Ids();
  std::vector<std::string> panel;
  const auto modes = services_->CopyAllDisplayModes(ids[0], nullptr);
  ASSERT_TRUE(modes);
  for (const ModeHandle& mode : *modes) {
    panel.push_back(mode->Key() + " " + std::to_string(mode->Width()) + "x" +
                    std::to_string(mode->Height()));
  }
  EXPECT_EQ(panel, (std::vector<std::string>{
                       "2560x1600@60000/1 2560x1600", "2560x1600@60000/2 1280x800",
                       "2560x1600@60000/1.25 2048x1280", "1920x1200@60000/1 1920x1200",
                       "1920x1200@60000/2 960x600", "1920x1200@60000/1.25 1536x960",
                       "1280x800@59910/1 1280x800", "1280x800@59910/1.25 1024x640"}));
  const ModeHandle current = services_->CopyDisplayMode(ids[0]);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Key(), "2560x1600@60000/1.25");
  EXPECT_DOUBLE_EQ(FindMode(ids[0], 1280, 59.91, 1)->RefreshRate(), 59.91);
  // At scale 2, 1024x768 would be 512x384 points: Native only.
  EXPECT_NE(FindMode(ids[1], 1024, 60, 1), nullptr);
  EXPECT_EQ(FindMode(ids[1], 1024, 60, 2), nullptr);
}

TEST_P(WaylandContractTest, SwitchesBetweenSeveralModesAndMovesTheNeighbour) {
  Start({kPanel, kMonitor});
  const auto ids = Ids();
  struct Step {
    DisplayId display;
    ModeHandle mode;
    std::string state;
  };
  const std::vector<Step> steps = {
      {ids[0], FindMode(ids[0], 1920, 60, 1),
       "eDP-1 enabled 1920x1200@60000 scale=1 at=0,0\n"
       "DP-2 enabled 1920x1080@60000 scale=1 at=1920,0\n"},
      {ids[0], FindMode(ids[0], 2560, 60, 2),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1920x1080@60000 scale=1 at=1280,0\n"},
      {ids[1], FindMode(ids[1], 1920, 144, 1),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1920x1080@144000 scale=1 at=1280,0\n"},
      {ids[1], FindMode(ids[1], 1280, 60, 1),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1280x720@60000 scale=1 at=1280,0\n"},
  };
  int applied = 0;
  for (const Step& step : steps) {
    ASSERT_NE(step.mode, nullptr);
    EXPECT_EQ(Change(step.display, step.mode), ChangeAnswer::kApplied) << step.mode->Key();
    EXPECT_EQ(compositor_->Command("state"),
              step.state + "applied " + std::to_string(++applied) + " failed 0\n");
    // The answer came after the new state was read.
    EXPECT_EQ(services_->CopyDisplayMode(step.display)->Key(), step.mode->Key());
  }
}

// A refusal, and a success that changed nothing (Wayfire answers so), both leave the state as
// it was and answer kRefused; the next switch goes through once the compositor applies again.
TEST_P(WaylandContractTest, ARefusalOrASuccessThatChangedNothingIsRefused) {
  for (const std::string answer : {"failed", "unchanged"}) {
    SCOPED_TRACE(answer);
    Start({kPanel, kMonitor, "answer " + answer});
    const auto ids = Ids();
    EXPECT_EQ(Change(ids[1], FindMode(ids[1], 1280, 60, 1)), ChangeAnswer::kRefused);
    const std::string state = compositor_->Command("state");
    EXPECT_NE(state.find("eDP-1 enabled 2560x1600@60000 scale=1.25 at=0,0\n"
                         "DP-2 enabled 1920x1080@60000 scale=1 at=2048,0\n"),
              std::string::npos);
    EXPECT_NE(state.find(answer == "failed" ? "failed 1" : "unchanged 1"), std::string::npos);
    compositor_->Command("answer applied");
    EXPECT_EQ(Change(ids[1], FindMode(ids[1], 1280, 60, 1)), ChangeAnswer::kApplied);
  }
}

TEST_P(WaylandContractTest, ASecondRequestWhileOneIsPendingIsNotAllowed) {
  Start({kPanel, kMonitor});
  const auto ids = Ids();
  std::vector<ChangeAnswer> answers;
  const auto record = [&answers](ChangeAnswer answer) { answers.push_back(answer); };
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], FindMode(ids[1], 1280, 60, 1)}}},
                           record);
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], FindMode(ids[1], 1024, 60, 1)}}},
                           record);
  ASSERT_TRUE(PumpUntil([&answers] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector{ChangeAnswer::kNotAllowed, ChangeAnswer::kApplied}));
  EXPECT_EQ(Change(ids[1], FindMode(ids[1], 1024, 60, 1)), ChangeAnswer::kApplied);
}

TEST_P(WaylandContractTest, AModeFromNoListOrOfAnotherOrAGoneDisplayIsNotSent) {
  Start({kPanel, kMonitor});
  const auto ids = Ids();
  const auto foreign = std::make_shared<DisplayMode>(1280, 720, 60.0, 1.0, "1280x720");
  EXPECT_EQ(Change(ids[1], foreign), ChangeAnswer::kRefused);
  EXPECT_EQ(Change(777, FindMode(ids[1], 1280, 60, 1)), ChangeAnswer::kDisplayGone);
  EXPECT_EQ(Change(ids[1], FindMode(ids[0], 1920, 60, 1)), ChangeAnswer::kRefused);
  // A display that went after its modes were listed.
  const ModeHandle listed = FindMode(ids[1], 1280, 60, 1);
  ASSERT_EQ(compositor_->Command("remove DP-2"), "");
  ASSERT_TRUE(PumpUntil([&] { return !IdOf("DP-2"); }));
  EXPECT_EQ(Change(ids[1], listed), ChangeAnswer::kDisplayGone);
  EXPECT_NE(compositor_->Command("state").find("applied 0 failed 0"), std::string::npos);
}

TEST_P(WaylandContractTest, OutputsThatComeAndGoGiveOneReconfigurationEachAndKeepTheirIds) {
  Start({kPanel, kMonitor});
  const auto before = Ids();
  ASSERT_EQ(compositor_->Command("remove DP-2"), "");
  ASSERT_TRUE(PumpUntil([&] { return Ids().size() == 1; }));
  PumpFor(100);  // nothing more comes
  EXPECT_EQ(reconfigurations_, 1);
  EXPECT_EQ(Ids(), std::vector{before[0]});

  ASSERT_EQ(compositor_->Command(kMonitor), "");
  ASSERT_TRUE(PumpUntil([&] { return Ids().size() == 2; }));
  PumpFor(100);
  EXPECT_EQ(reconfigurations_, 2);
  EXPECT_EQ(Ids(), before);  // the same monitor on the same connector keeps its id
  EXPECT_EQ(services_->CopyAllDisplayModes(before[1], nullptr)->size(), 6u);
}

// Once the compositor is gone the services are broken: the display list fails instead of
// giving what was last known, and a change pending then or asked later is answered
// kDisplayGone, as the X11 and GNOME back ends answer when their display system is gone.
TEST_P(WaylandContractTest, ALostCompositorBreaksTheServices) {
  Start({kPanel, kMonitor});
  const auto ids = Ids();
  const ModeHandle later_mode = FindMode(ids[1], 1024, 60, 1);
  std::optional<ChangeAnswer> pending;
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], FindMode(ids[1], 1280, 60, 1)}}},
                           [&pending](ChangeAnswer given) { pending = given; });
  compositor_->Kill();  // before the services read its answer
  ASSERT_TRUE(PumpUntil([&] { return services_->IsBroken(); }));
  EXPECT_EQ(pending, ChangeAnswer::kDisplayGone);
  std::vector<DisplayId> listed{1};
  EXPECT_NE(services_->GetActiveDisplayList(8, listed), 0);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(services_->CopyDisplayMode(ids[0]), nullptr);
  std::optional<ChangeAnswer> later;
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], later_mode}}},
                           [&later](ChangeAnswer given) { later = given; });
  EXPECT_EQ(later, ChangeAnswer::kDisplayGone);
}

TEST_P(WaylandContractTest, ConnectsToNothingWithoutACompositor) {
  EXPECT_EQ(GetParam().create(wayland::WaylandConnection::Open("/nonexistent/wayland-0")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, WaylandContractTest,
    ::testing::Values(Protocol{"kde", &wayland::CreateDisplayServices<kde::OutputDevices>},
                      Protocol{"wlroots",
                               &wayland::CreateDisplayServices<wlroots::OutputManagerClient>}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace qozvar
