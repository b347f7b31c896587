// The KDE back end against the test compositor: outputs with several modes, EDID names,
// switches that move neighbours, refused configurations, outputs that come and go, and a
// compositor that dies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compositor_session.h"
#include "platform/kde/kde_display_services.h"
#include "support/edid_bytes.h"
#include "support/event_pump.h"
#include "support/scratch_folder.h"
#include "test_compositor_process.h"

namespace qozvar {
namespace {

using testing::CompositorSession;
using testing::PumpFor;
using testing::PumpUntil;
using testing::SwitchAndWait;
using testing::TestCompositorProcess;

// Writes the high half of each byte first, so 0x0A becomes "0a".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

const std::string kPanel =
    "output eDP-1 modes=2560x1600@60000*,1920x1200@60000,1280x800@59910 current=0 scale=1.25 "
    "make=Acme model=Panel edid=" +
    Hex(MakeEdid({.name = "Acme Retina"}));
// Placed at 2048,0, it touches the panel's right edge, so a change of the panel's width in points
// has to move it.
const std::string kMonitor =
    "output DP-2 modes=1920x1080@60000*,1920x1080@144000,1280x720@60000,1024x768@60000 "
    "current=0 at=2048,0 make=Dell model=U2720Q serial=CN123";
const std::string kSwitchedOff = "output HDMI-A-1 modes=1920x1080@60000 disabled at=4000,0";

// Runs the back end against a live test compositor. A test calls Start before anything else, as
// the services are null until then; it then finds displays by their place in Displays() and modes
// by their values, and changes modes through Switch or RequestChange.
class KdeCompositorTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& lines) {
    ASSERT_TRUE(session_.Start(lines));
    services_->RegisterReconfigurationCallback(
        [this](DisplayId, std::uint32_t) { ++reconfigurations_; });
  }

  std::vector<DisplayId> Displays() {
    std::vector<DisplayId> ids;
    EXPECT_EQ(services_->GetActiveDisplayList(8, ids), 0);
    return ids;
  }

  // The listed mode with this pixel size, refresh rate and scale, or null.
  ModeHandle ModeOf(DisplayId display, std::int64_t width, std::int64_t height, double hz,
                    double scale) {
    const auto modes = services_->CopyAllDisplayModes(display, nullptr);
    // A display without a mode list counts as having an empty one, so the lookup ends in null.
    for (const ModeHandle& mode : modes.value_or(ModeArray{})) {
      // Rates and scales are compared exactly, so a caller must pass the very value the mode
      // reports, such as 59.91 or 1.25.
      if (mode->PixelWidth() == width && mode->PixelHeight() == height &&
          mode->RefreshRate() == hz && mode->Scale() == scale) {
        return mode;
      }
    }
    return nullptr;
  }

  std::optional<ChangeAnswer> Switch(DisplayId display, const ModeHandle& mode) {
    return SwitchAndWait(*services_, source_, display, mode);
  }

  // Must stay above the references below, which bind to its members during construction. They
  // refer to the pointers themselves and so see what Start puts there later.
  CompositorSession session_;
  std::unique_ptr<TestCompositorProcess>& compositor_ = session_.compositor;
  std::unique_ptr<KdeDisplayServices>& services_ = session_.services;
  DisplayEventSource& source_ = session_.source;
  // Counts callbacks since Start registered the counter, whichever display they are for.
  int reconfigurations_ = 0;
};

TEST_F(KdeCompositorTest, ListsEnabledOutputsInOrderWithNamesAndKinds) {
  Start({kPanel, kMonitor, kSwitchedOff});
  const auto ids = Displays();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(services_->ConnectorName(ids[0]), "eDP-1");
  EXPECT_EQ(services_->ScreenName(ids[0]), "Acme Retina");  // the EDID's name wins
  EXPECT_TRUE(services_->IsBuiltin(ids[0]));
  EXPECT_EQ(services_->ConnectorName(ids[1]), "DP-2");
  // This output has no EDID, so the name is its make and model joined by a space.
  EXPECT_EQ(services_->ScreenName(ids[1]), "Dell U2720Q");
  EXPECT_FALSE(services_->IsBuiltin(ids[1]));
  EXPECT_NE(ids[0], ids[1]);
  // An id that belongs to no display gives an empty name and a null mode, not a failure.
  EXPECT_EQ(services_->ScreenName(12345), "");
  EXPECT_EQ(services_->CopyDisplayMode(12345), nullptr);
}

// The size in points is the pixel size divided by the scale: 2560x1600 at 1.25 gives 2048x1280.
// The smallest panel mode has no entry at scale 2, where it would be just 640x400 points.
TEST_F(KdeCompositorTest, OffersEachModeAtNativeHiDpiAndTheCurrentScale) {
  Start({kPanel, kMonitor});
  const auto ids = Displays();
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
  EXPECT_DOUBLE_EQ(ModeOf(ids[0], 1280, 800, 59.91, 1)->RefreshRate(), 59.91);
  // At scale 2, 1024x768 would be 512x384 points: Native only.
  EXPECT_NE(ModeOf(ids[1], 1024, 768, 60, 1), nullptr);
  EXPECT_EQ(ModeOf(ids[1], 1024, 768, 60, 2), nullptr);
}

TEST_F(KdeCompositorTest, SwitchesBetweenSeveralModesAndMovesTheNeighbour) {
  Start({kPanel, kMonitor});
  const auto ids = Displays();
  struct Step {
    DisplayId display;
    ModeHandle mode;
    std::string state;
  };
  // All handles are fetched before the first switch, so the later steps also show that a handle
  // from an earlier list still works. The expected states build on one another, so the steps can't
  // be reordered: the monitor's x follows the panel's width in points, 1920 / 1 = 1920 and then
  // 2560 / 2 = 1280, and stays put when the monitor itself switches.
  const std::vector<Step> steps = {
      {ids[0], ModeOf(ids[0], 1920, 1200, 60, 1),
       "eDP-1 enabled 1920x1200@60000 scale=1 at=0,0\n"
       "DP-2 enabled 1920x1080@60000 scale=1 at=1920,0\n"},
      {ids[0], ModeOf(ids[0], 2560, 1600, 60, 2),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1920x1080@60000 scale=1 at=1280,0\n"},
      {ids[1], ModeOf(ids[1], 1920, 1080, 144, 1),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1920x1080@144000 scale=1 at=1280,0\n"},
      {ids[1], ModeOf(ids[1], 1280, 720, 60, 1),
       "eDP-1 enabled 2560x1600@60000 scale=2 at=0,0\n"
       "DP-2 enabled 1280x720@60000 scale=1 at=1280,0\n"},
  };
  int applied = 0;
  for (const Step& step : steps) {
    ASSERT_NE(step.mode, nullptr);
    EXPECT_EQ(Switch(step.display, step.mode), ChangeAnswer::kApplied) << step.mode->Key();
    // The running total shows that each switch led to exactly one applied configuration and no
    // failed one.
    EXPECT_EQ(compositor_->Command("state"),
              step.state + "applied " + std::to_string(++applied) + " failed 0\n");
    // An applied answer need not mean that the services already report the new mode, so the test
    // pumps until they do before it takes the next step.
    ASSERT_TRUE(PumpUntil(source_, [&] {
      return services_->CopyDisplayMode(step.display)->Key() == step.mode->Key();
    }));
  }
}

TEST_F(KdeCompositorTest, AFailedConfigurationIsRefusedAndChangesNothing) {
  // With this line the compositor fails configurations until the command further down tells it to
  // accept them.
  Start({kPanel, kMonitor, "answer failed"});
  const auto ids = Displays();
  EXPECT_EQ(Switch(ids[1], ModeOf(ids[1], 1280, 720, 60, 1)), ChangeAnswer::kRefused);
  // "failed 1" shows that the request did reach the compositor and was refused there, not turned
  // down beforehand.
  EXPECT_EQ(compositor_->Command("state"),
            "eDP-1 enabled 2560x1600@60000 scale=1.25 at=0,0\n"
            "DP-2 enabled 1920x1080@60000 scale=1 at=2048,0\n"
            "applied 0 failed 1\n");
  // The next one goes through once the compositor accepts again.
  compositor_->Command("answer applied");
  EXPECT_EQ(Switch(ids[1], ModeOf(ids[1], 1280, 720, 60, 1)), ChangeAnswer::kApplied);
}

TEST_F(KdeCompositorTest, ASecondRequestWhileOneIsPendingIsNotAllowed) {
  Start({kPanel, kMonitor});
  const auto ids = Displays();
  std::vector<ChangeAnswer> answers;
  const auto record = [&answers](ChangeAnswer answer) { answers.push_back(answer); };
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], ModeOf(ids[1], 1280, 720, 60, 1)}}},
                           record);
  services_->RequestChange(ChangeRequest{{DisplayChange{ids[1], ModeOf(ids[1], 1024, 768, 60, 1)}}},
                           record);
  ASSERT_TRUE(PumpUntil(source_, [&answers] { return answers.size() == 2; }));
  // The refusal comes first although it belongs to the later request: that one is turned down
  // while the earlier one still waits for the compositor.
  EXPECT_EQ(answers, (std::vector{ChangeAnswer::kNotAllowed, ChangeAnswer::kApplied}));
  // Once the pending request has its answer, the same change that was just turned down goes
  // through.
  EXPECT_EQ(Switch(ids[1], ModeOf(ids[1], 1024, 768, 60, 1)), ChangeAnswer::kApplied);
}

TEST_F(KdeCompositorTest, AModeFromNoListOrAGoneDisplayIsNotSent) {
  Start({kPanel, kMonitor});
  const auto ids = Displays();
  // Matches a mode of the monitor in size, rate and scale, but was made here and has a key without
  // rate and scale, unlike listed keys such as "1920x1200@60000/1".
  const auto foreign = std::make_shared<DisplayMode>(1280, 720, 60.0, 1.0, "1280x720");
  EXPECT_EQ(Switch(ids[1], foreign), ChangeAnswer::kRefused);
  EXPECT_EQ(Switch(777, ModeOf(ids[1], 1280, 720, 60, 1)), ChangeAnswer::kDisplayGone);
  // A mode of another display, which this one does not run.
  EXPECT_EQ(Switch(ids[1], ModeOf(ids[0], 1920, 1200, 60, 1)), ChangeAnswer::kRefused);
  // Both counters at zero show that none of the three requests reached the compositor, whatever
  // answer the caller got.
  EXPECT_NE(compositor_->Command("state").find("applied 0 failed 0"), std::string::npos);
}

TEST_F(KdeCompositorTest, OutputsThatComeAndGoGiveOneReconfigurationEach) {
  Start({kPanel, kMonitor});
  const auto before = Displays();
  ASSERT_EQ(compositor_->Command("remove DP-2"), "");
  ASSERT_TRUE(PumpUntil(source_, [&] { return Displays().size() == 1; }));
  // The wait above ends as soon as the list is right. Pumping on gives a surplus callback time to
  // arrive, so that the count of one means something.
  PumpFor(source_, 100);
  EXPECT_EQ(reconfigurations_, 1);
  EXPECT_EQ(Displays(), std::vector{before[0]});

  // The line that described the output at the start also works as a command that plugs it in
  // again.
  ASSERT_EQ(compositor_->Command(kMonitor), "");
  ASSERT_TRUE(PumpUntil(source_, [&] { return Displays().size() == 2; }));
  PumpFor(source_, 100);
  EXPECT_EQ(reconfigurations_, 2);
  EXPECT_EQ(Displays(), before);  // the same monitor on the same connector keeps its id
}

TEST_F(KdeCompositorTest, ALostCompositorBreaksTheServices) {
  Start({kPanel});
  compositor_->Kill();
  EXPECT_TRUE(PumpUntil(source_, [&] { return services_->IsBroken(); }));
  // Read right after the call with no pumping in between, so the callback has to run inside
  // RequestChange once the services are broken.
  std::optional<ChangeAnswer> answer;
  services_->RequestChange(ChangeRequest{}, [&answer](ChangeAnswer given) { answer = given; });
  EXPECT_EQ(answer, ChangeAnswer::kDisplayGone);
}

// A failed connection shows as a null pointer, which CompositorSession::Start relies on.
TEST(KdeDisplayServices, ConnectsToNothingWithoutACompositor) {
  EXPECT_EQ(KdeDisplayServices::Connect("/nonexistent/wayland-0"), nullptr);
}

}  // namespace
}  // namespace qozvar
