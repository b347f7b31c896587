// The GNOME back end against a real Mutter on a private rig, checked by an independent reader.
#include "platform/gnome/gnome_display_services.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "display/display_catalogue.h"
#include "gnome_rig.h"
#include "services/text_conversions.h"
#include "support/event_pump.h"

namespace qozvar {
namespace {

using testing::GnomeRig;
using testing::GnomeRigOptions;
using testing::PumpUntil;
using testing::ReportedState;

// Runs the GNOME back end in this process against a private Mutter and compares what it lists and
// changes with the state the rig reads by a separate route. After Start, a test usually finds a
// display by its connector, picks one of its modes with ModeOf and sends it through Request, which
// pumps the back end's event source until the answer comes. changes_ counts reconfiguration
// callbacks, so a test that waits for a later change sets it back to zero first.
constexpr const char* kModes = "1920x1080@60:1280x720@60:1024x768";
// How long Mutter may take to answer or to signal a change.
constexpr int kPumpLimitMs = 10000;

// The mode's menu title, as the catalogue makes it.
std::string Title(const DisplayMode& mode) {
  // The scale alone picks the label: the tests expect 1.0 to give Native, 2.0 HiDPI and 1.25
  // Scaled.
  const ModeClass kind = ClassifyScale(mode.Scale());
  const std::u16string label = kind.kind == ModeKind::kNative  ? u"Native"
                               : kind.kind == ModeKind::kHiDpi ? u"HiDPI"
                                                               : u"Scaled";
  // Width and Height are the size after scaling, so 1920x1080 pixels at scale 2 are titled
  // 960x540.
  return ToUtf8(FormatModeTitle(mode.Width(), mode.Height(), label, mode.RefreshRate()));
}

class GnomeBackEnd : public ::testing::Test {
 protected:
  void Start(const GnomeRigOptions& options) {
    rig_ = std::make_unique<GnomeRig>(options);
    // Must come before the back end is built, which would otherwise look for Mutter on the session
    // bus this process was started with.
    rig_->UseInThisProcess();
    displays_ = std::make_unique<GnomeDisplayServices>();
    displays_->RegisterReconfigurationCallback([this](DisplayId, std::uint32_t) { ++changes_; });
  }

  // The status must be 0 even when Mutter is away; an empty list is then the whole answer.
  std::vector<DisplayId> Displays() {
    std::vector<DisplayId> ids;
    EXPECT_EQ(displays_->GetActiveDisplayList(8, ids), 0);
    return ids;
  }

  // Asks the back end afresh on each call, so it follows monitors that come and go. 0 means that
  // no display has this connector.
  DisplayId DisplayOn(const std::string& connector) {
    for (const DisplayId id : Displays()) {
      if (displays_->ConnectorName(id) == connector) return id;
    }
    return 0;
  }

  // The key alone is not enough, because a mode is listed once for each of its scales. Comparing
  // doubles with == works here since 1.0, 1.25 and 2.0 are exact in binary. A list that cannot be
  // read counts as empty and gives nullptr.
  ModeHandle ModeOf(DisplayId display, const std::string& key, double scale) {
    const ModeArray modes = displays_->CopyAllDisplayModes(display, nullptr).value_or(ModeArray{});
    for (const ModeHandle& mode : modes) {
      if (mode && mode->Key() == key && mode->Scale() == scale) return mode;
    }
    return nullptr;
  }

  // Requests the change and runs the loop until it is answered.
  std::optional<ChangeAnswer> Request(DisplayId display, ModeHandle mode,
                                      ChangePurpose purpose = ChangePurpose::kUserChoice) {
    std::optional<ChangeAnswer> answer;
    displays_->RequestChange({{{display, std::move(mode)}}, purpose},
                             [&](ChangeAnswer given) { answer = given; });
    PumpUntil(
        displays_->EventSource(), [&] { return answer.has_value(); }, kPumpLimitMs);
    // Still empty after the time limit, which equals no ChangeAnswer, so the caller's comparison
    // fails.
    return answer;
  }

  // Declared before displays_ and therefore destroyed after it: the back end goes while its Mutter
  // and bus are still there.
  std::unique_ptr<GnomeRig> rig_;
  std::unique_ptr<GnomeDisplayServices> displays_;
  int changes_ = 0;
};

TEST_F(GnomeBackEnd, ListsEveryModeAtEveryScaleMutterOffers) {
  Start(testing::NestedRig(2, kModes));
  const ReportedState reported = rig_->State();
  const std::vector<DisplayId> ids = Displays();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Pairs the two lists by position; the connector check that follows fails if their orders
    // differ.
    const testing::ReportedMonitor& monitor = reported.monitors[i];
    EXPECT_EQ(displays_->ConnectorName(ids[i]), monitor.connector);
    EXPECT_EQ(displays_->ScreenName(ids[i]), "Built-in display");
    EXPECT_TRUE(displays_->IsBuiltin(ids[i]));

    // Multisets, so that a mode listed twice at one scale shows up as a difference instead of
    // merging with its twin.
    std::multiset<std::string> expected;
    for (const testing::ReportedMode& mode : monitor.modes) {
      for (const double scale : mode.scales) {
        expected.insert(mode.id + " " + std::to_string(mode.width) + "x" +
                        std::to_string(mode.height) + " " + std::to_string(scale));
      }
    }
    std::multiset<std::string> listed;
    std::set<std::string> titles;
    const std::optional<ModeArray> modes = displays_->CopyAllDisplayModes(ids[i], nullptr);
    ASSERT_TRUE(modes);
    for (const ModeHandle& mode : *modes) {
      ASSERT_TRUE(mode);
      // Pixel sizes, because Mutter reports a mode's size before scaling; Width and Height would
      // differ from it at scale 2.
      listed.insert(mode->Key() + " " + std::to_string(mode->PixelWidth()) + "x" +
                    std::to_string(mode->PixelHeight()) + " " + std::to_string(mode->Scale()));
      titles.insert(Title(*mode));
    }
    EXPECT_EQ(listed, expected) << monitor.connector;
    // Three modes give four titles: 1920x1080 is offered at scales 1 and 2, the smaller two at
    // scale 1 only.
    EXPECT_EQ(titles,
              (std::set<std::string>{"1920x1080 - Native @ 60 Hz", "960x540 - HiDPI @ 60 Hz",
                                     "1280x720 - Native @ 60 Hz", "1024x768 - Native @ 60 Hz"}));
    const ModeHandle current = displays_->CopyDisplayMode(ids[i]);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Key(), "1920x1080@60.000");
    EXPECT_EQ(current->Scale(), 1.0);
  }
}

struct SwitchCase {
  const char* name;
  bool fractional;
  const char* mode_id;
  double scale;
  // Without fractional scaling this is LVDS1's width in pixels, 1920 even at scale 2. With it,
  // positions count scaled units: 1920 / 1.25 = 1536.
  int second_x;  // where LVDS2 must then begin, adjacent to LVDS1
  const char* title;
};

class GnomeSwitch : public GnomeBackEnd, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GnomeSwitch, MutterRunsTheModeAndKeepsTheSecondMonitorAdjacent) {
  const SwitchCase& c = GetParam();
  GnomeRigOptions options = testing::NestedRig(2, kModes);
  // Set before Start, which builds the rig from these options.
  options.fractional = c.fractional;
  Start(options);
  const DisplayId first = DisplayOn("LVDS1");
  ModeHandle mode = ModeOf(first, c.mode_id, c.scale);
  ASSERT_TRUE(mode) << "no " << c.mode_id << " at " << c.scale;
  EXPECT_EQ(Title(*mode), c.title);

  EXPECT_EQ(Request(first, mode), ChangeAnswer::kApplied);
  // The answer and the change signal arrive separately. If the signal came while Request was
  // pumping, changes_ has already counted it and the condition holds.
  EXPECT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return changes_ > 0; }, kPumpLimitMs))
      << "no MonitorsChanged";

  const ReportedState after = rig_->State();
  ASSERT_TRUE(after.CurrentMode("LVDS1"));
  EXPECT_EQ(after.CurrentMode("LVDS1")->id, c.mode_id);
  EXPECT_EQ(after.LogicalMonitorOf("LVDS1")->scale, c.scale);
  EXPECT_EQ(after.LogicalMonitorOf("LVDS2")->x, c.second_x);
  EXPECT_EQ(after.LogicalMonitorOf("LVDS2")->y, 0);
  // The back end's own view must have moved on as well, not just Mutter's.
  const ModeHandle current = displays_->CopyDisplayMode(DisplayOn("LVDS1"));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->Key(), c.mode_id);
  EXPECT_EQ(current->Scale(), c.scale);
}

// Only the last case turns fractional scaling on: the plain rig lists no mode at 1.25. Its title
// comes from 1920 / 1.25 = 1536 and 1080 / 1.25 = 864.
INSTANTIATE_TEST_SUITE_P(Kinds, GnomeSwitch,
                         ::testing::Values(SwitchCase{"Native", false, "1280x720@60.000", 1.0, 1280,
                                                      "1280x720 - Native @ 60 Hz"},
                                           SwitchCase{"HiDPI", false, "1920x1080@60.000", 2.0, 1920,
                                                      "960x540 - HiDPI @ 60 Hz"},
                                           SwitchCase{"Scaled", true, "1920x1080@60.000", 1.25,
                                                      1536, "1536x864 - Scaled @ 60 Hz"}),
                         [](const ::testing::TestParamInfo<SwitchCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(GnomeBackEnd, RetriesOnceWhenTheSerialWentStale) {
  Start(testing::HeadlessRig({"1920x1080"}));
  const DisplayId display = DisplayOn("Meta-0");
  ModeHandle hidpi = ModeOf(display, "1920x1080@60.000", 2.0);
  ASSERT_TRUE(hidpi);
  const unsigned serial_read = rig_->State().serial;
  rig_->Plug("1280x720");  // a new monitor: Mutter's serial moves on
  // Makes sure the setup worked: with an unchanged serial the request below would prove nothing.
  ASSERT_GT(rig_->State().serial, serial_read);

  // Nothing has pumped the loop since Plug, so the back end has not yet handled the change signal.
  // Mutter turns down a configuration that carries an old serial, so kApplied needs one sent with
  // the new serial.
  EXPECT_EQ(Request(display, hidpi), ChangeAnswer::kApplied);
  EXPECT_EQ(rig_->State().LogicalMonitorOf("Meta-0")->scale, 2.0);
}

TEST_F(GnomeBackEnd, AnswersNotAllowedWhenMutterTakesNoChangesOverDBus) {
  GnomeRigOptions options = testing::NestedRig(1, kModes);
  options.no_dbus_config = true;
  Start(options);
  const DisplayId display = DisplayOn("LVDS1");
  EXPECT_EQ(Request(display, ModeOf(display, "1280x720@60.000", 1.0)), ChangeAnswer::kNotAllowed);
  // The refused request must leave the mode the rig started with.
  EXPECT_EQ(rig_->State().CurrentMode("LVDS1")->id, "1920x1080@60.000");
}

TEST_F(GnomeBackEnd, RefusesModesMutterDoesNotOfferAndASecondRequestInFlight) {
  Start(testing::NestedRig(1, kModes));
  const DisplayId display = DisplayOn("LVDS1");
  const auto foreign = std::make_shared<const DisplayMode>(640, 480, 60.0, 1.0, "640x480@60.000");
  EXPECT_EQ(Request(display, foreign), ChangeAnswer::kRefused);
  const auto unsupported_scale =
      std::make_shared<const DisplayMode>(1280, 720, 60.0, 3.0, "1280x720@60.000");
  // The key is one Mutter offers but the scale is not, so the back end has to match both.
  EXPECT_EQ(Request(display, unsupported_scale), ChangeAnswer::kRefused);
  // The mode is a real one from the other display; only the id is unknown, and that decides the
  // answer.
  EXPECT_EQ(Request(0x1234, ModeOf(display, "1280x720@60.000", 1.0)), ChangeAnswer::kDisplayGone);

  std::vector<ChangeAnswer> answers;
  const ModeHandle native = ModeOf(display, "1280x720@60.000", 1.0);
  // Both requests go out without pumping in between, so the second meets the first still
  // unanswered.
  for (int i = 0; i < 2; ++i) {
    displays_->RequestChange({{{display, native}}, ChangePurpose::kRestore},
                             [&](ChangeAnswer given) { answers.push_back(given); });
  }
  ASSERT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return answers.size() == 2; }, kPumpLimitMs));
  // Answers stand in the order they came, not the order of the requests: the second request is
  // turned away before the first is applied.
  EXPECT_EQ(answers,
            (std::vector<ChangeAnswer>{ChangeAnswer::kNotAllowed, ChangeAnswer::kApplied}));
  EXPECT_EQ(rig_->State().CurrentMode("LVDS1")->id, "1280x720@60.000");
}

TEST_F(GnomeBackEnd, FollowsMonitorsPluggedAndUnpluggedAtRunTime) {
  Start(testing::HeadlessRig({"1920x1080"}));
  ASSERT_EQ(Displays().size(), 1u);
  const int plugged = rig_->Plug("1280x720");
  EXPECT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return changes_ > 0 && Displays().size() == 2; },
      kPumpLimitMs));
  const DisplayId added = DisplayOn("Meta-1");
  ASSERT_NE(added, 0u);
  const ModeHandle current = displays_->CopyDisplayMode(added);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->PixelWidth(), 1280);

  // Otherwise the count left by the plug would already satisfy the signal half of the next wait.
  changes_ = 0;
  rig_->Unplug(plugged);
  EXPECT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return changes_ > 0 && Displays().size() == 1; },
      kPumpLimitMs));
  EXPECT_EQ(DisplayOn("Meta-1"), 0u);
  EXPECT_FALSE(displays_->CopyDisplayMode(added));
}

TEST_F(GnomeBackEnd, ListsNoDisplaysWhileMutterIsAwayAndAllAgainOnceItIsBack) {
  Start(testing::NestedRig(1, kModes));
  const DisplayId display = DisplayOn("LVDS1");
  ASSERT_NE(display, 0u);
  // SIGKILL cannot be caught, so Mutter gets no chance to announce its end.
  ASSERT_EQ(kill(rig_->MutterPid(), SIGKILL), 0);
  EXPECT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return changes_ > 0; }, kPumpLimitMs));
  EXPECT_TRUE(Displays().empty());
  // Mutter being away is a passing state, not a broken back end.
  EXPECT_FALSE(displays_->IsBroken());
  EXPECT_FALSE(displays_->CopyDisplayMode(display));
  EXPECT_EQ(displays_->ScreenName(display), "");
  // Built by hand, since ModeOf finds nothing while no display is listed. The same object is
  // accepted after the restart, so modes are matched by their values and not by identity.
  const auto mode = std::make_shared<const DisplayMode>(1280, 720, 60.0, 1.0, "1280x720@60.000");
  EXPECT_EQ(Request(display, mode), ChangeAnswer::kDisplayGone);

  changes_ = 0;
  rig_->RestartMutter();
  EXPECT_TRUE(PumpUntil(
      displays_->EventSource(), [&] { return changes_ > 0; }, kPumpLimitMs));
  // The monitor comes back under its former id, so an id held across a Mutter restart stays
  // usable.
  EXPECT_EQ(Displays(), std::vector<DisplayId>{display});
  EXPECT_EQ(Request(display, mode), ChangeAnswer::kApplied);
}

}  // namespace
}  // namespace qozvar
