// RestoreLastModes: which display is switched to which mode at launch, and which is left alone.
#include "display/restore_last_modes.h"

#include <gtest/gtest.h>

#include <cctype>

#include "commands/switch_to_mode.h"
#include "display/display_catalogue.h"
#include "display/status_menu.h"
#include "display_fixture.h"
#include "display_rig.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

// One entry of a recent list, with its fields in the order AddRecentMode takes them. The first
// pair is the size the entry is shown with, the second its size in pixels. They differ for HiDPI,
// where a width of 1280 goes with 2560 pixels.
struct Target {
  std::int64_t width, height, pixel_width, pixel_height;
  const char16_t* label;
  double refresh_hz;
};

// has_list tells a display without a list from one whose list is empty, since recent is empty in
// both cases. An empty expected means that no switch may be made.
struct RestoreCase {
  const char* what;
  bool has_list;
  std::vector<Target> recent;  // display 2's list, most recent first
  std::vector<FakeSwitch> expected;
};

class RestoreLastModesTest : public ::testing::TestWithParam<RestoreCase> {};

// external_144hz: current 2560x1440 at 144 Hz.
TEST_P(RestoreLastModesTest, SwitchesToTheFirstListedMatchOfTheLastMode) {
  const RestoreCase& c = GetParam();
  DisplayRig rig({LoadSingleDisplay("external_144hz")});
  // Indexing the map creates the empty list as a side effect. Without this line the "an empty
  // list" case would repeat "no list".
  if (c.has_list) rig.state.modes.recent_mode_lists[u"2"];
  // AddRecentMode places an entry after those added before it, so the order in the case table is
  // the order of the list, and its first row is the most recent.
  for (const Target& t : c.recent) {
    rig.AddRecentMode(u"2", t.width, t.height, t.pixel_width, t.pixel_height, t.label,
                      t.refresh_hz);
  }
  const RecentModeLists before = rig.state.modes.recent_mode_lists;
  RestoreLastModes(rig.state);

  // The expected switches carry pixel sizes and a scale. The recent entry 1280x720 on 2560 pixels
  // has to come out as 2560x1440 at scale 2.0, although its pixel height of 0 cannot be compared
  // with the mode's 1440.
  EXPECT_EQ(rig.displays().Switches(), c.expected);
  // A restore applies a choice made earlier and must not record it as a new one: the lists keep
  // their sizes, and -1 stands for a recent modes file that was not written.
  EXPECT_EQ(rig.state.modes.recent_mode_lists.size(), before.size());
  EXPECT_EQ(rig.RecentKeys(u"2").size(), c.recent.size());
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -1);
}

// The display runs 2560x1440 at 144 Hz. A remembered 144.05 is 0.05 Hz away and counts as the
// running mode, while 60 at the same size is another mode and asks for a switch. The last case
// lists an offered mode second, behind one the display lacks, and must not fall through to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreLastModesTest,
    ::testing::Values(
        RestoreCase{"no list", false, {}, {}}, RestoreCase{"an empty list", true, {}, {}},
        RestoreCase{"already in the mode, whatever the label",
                    true,
                    {{2560, 1440, 2560, 1440, u"Scaled", 144.05}},
                    {}},
        RestoreCase{"another rate of the current size",
                    true,
                    {{2560, 1440, 2560, 1440, u"Native", 60}},
                    {{2, {2560, 1440, 60}, ChangeAnswer::kApplied}}},
        RestoreCase{
            "a label of another language", true, {{1680, 1080, 1680, 1080, u"Nativ", 60}}, {}},
        RestoreCase{"HiDPI, seeded with pixel height 0",
                    true,
                    {{1280, 720, 2560, 0, u"HiDPI", 144}},
                    {{2, {2560, 1440, 144, 2.0}, ChangeAnswer::kApplied}}},
        RestoreCase{
            "a mode the display no longer offers", true, {{800, 600, 800, 600, u"Native", 60}}, {}},
        RestoreCase{"only the most recent entry is tried",
                    true,
                    {{800, 600, 800, 600, u"Native", 60}, {1920, 1080, 1920, 1080, u"Native", 60}},
                    {}}),
    [](const auto& param_info) {
      // Test names may not hold spaces or punctuation, so "no list" becomes no_list. Two
      // descriptions that differ in punctuation alone would end up with the same name, which
      // GoogleTest rejects.
      std::string name = param_info.param.what;
      for (char& ch : name) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// 59.94 and 60.00 Hz lie within 0.1 Hz of each other: the remembered rate picks its own mode
// (an exact rate first, else the nearest), not the first listed.
TEST(RestoreLastModes, AppliesTheMatchingModeWithTheNearestRate) {
  // 59.96 is 0.02 from 59.94 and 0.04 from 60.0, so 59.94 wins; 59.98 is the mirror image and
  // gives 60.0.
  const struct {
    double remembered_hz;
    double applied_hz;
  } cases[] = {{59.94, 59.94}, {60.0, 60.0}, {59.96, 59.94}, {59.98, 60.0}, {59.9, 59.94}};
  for (const auto& c : cases) {
    // The display starts at another size, so a switch is due in each case. 60.0 is listed before
    // 59.94, so taking the first mode within the tolerance would fail the cases that expect 59.94.
    DisplayRig rig({MakeDisplay(
        3, FakeMode{1280, 720, 60},
        {FakeMode{1280, 720, 60}, FakeMode{1920, 1080, 60.0}, FakeMode{1920, 1080, 59.94}})});
    rig.AddRecentMode(u"3", 1920, 1080, 1920, 1080, u"Native", c.remembered_hz);
    RestoreLastModes(rig.state);
    EXPECT_EQ(rig.displays().Switches(),
              (std::vector<FakeSwitch>{{3, {1920, 1080, c.applied_hz}, ChangeAnswer::kApplied}}))
        << c.remembered_hz;
  }
}

// A display running one twin whose last choice was the other is switched to it; one running
// the mode the remembered rate picks is left alone.
TEST(RestoreLastModes, SwitchesADisplayRunningTheTwinOfItsLastMode) {
  // In the last row 59.98 is nearest to 60.0, which already runs, so nothing is switched even
  // though the two rates are not equal.
  const struct {
    double running_hz;
    double remembered_hz;
    std::vector<FakeSwitch> expected;
  } cases[] = {
      {60.0, 59.94, {{3, {1920, 1080, 59.94}, ChangeAnswer::kApplied}}},
      {59.94, 60.0, {{3, {1920, 1080, 60.0}, ChangeAnswer::kApplied}}},
      {59.94, 59.94, {}},
      {60.0, 59.98, {}},
  };
  for (const auto& c : cases) {
    DisplayRig rig({MakeDisplay(3, FakeMode{1920, 1080, c.running_hz},
                                {FakeMode{1920, 1080, 60.0}, FakeMode{1920, 1080, 59.94}})});
    rig.AddRecentMode(u"3", 1920, 1080, 1920, 1080, u"Native", c.remembered_hz);
    RestoreLastModes(rig.state);
    EXPECT_EQ(rig.displays().Switches(), c.expected)
        << c.running_hz << " Hz running, " << c.remembered_hz << " Hz remembered";
  }
}

// Nine displays each have a last mode that differs from the current one, so a display without a
// switch was skipped because of the limit or the failed list, not because it had nothing to
// restore.
TEST(RestoreLastModes, HandlesOnlyTheFirstEightDisplaysAndNothingWhenTheListFails) {
  std::vector<FakeDisplay> displays;
  for (DisplayId id = 1; id <= 9; ++id) {
    displays.push_back(MakeDisplay(id, FakeMode{1280, 720, 60},
                                   {FakeMode{1280, 720, 60}, FakeMode{1920, 1080, 60}}));
  }
  DisplayRig rig(displays);
  for (DisplayId id = 1; id <= 9; ++id) {
    rig.AddRecentMode(DisplayKey(id), 1920, 1080, 1920, 1080, u"Native", 60);
  }
  // The failing run comes first, while no switch has been made yet. The same rig then succeeds
  // once the failure is cleared, which shows that the failure alone held the switches back.
  rig.displays().failures.active_display_list = 1;
  RestoreLastModes(rig.state);
  EXPECT_TRUE(rig.displays().Switches().empty());

  rig.displays().failures.active_display_list = 0;
  RestoreLastModes(rig.state);
  // This has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_EQ(rig.displays().Switches().size(), 8u);
  EXPECT_EQ(rig.displays().Switches().back().display, 8u);
  // After both runs, the failed one included, no mode handle may still be held.
  EXPECT_EQ(rig.displays().LiveModeHandles(), 0);
}

// A switch cut short left displays 2 to 4 connected and dark. The restore lights display 2 in
// its last mode, in the one request that switches display 1 back; display 3 has no list and
// display 4's last mode is gone: both stay dark, and neither counts as unmatched.
TEST(RestoreLastModes, LightsAnUnlitDisplayInItsLastModeAndLeavesTheOtherDarkOnes) {
  constexpr FakeMode k720p{1280, 720, 60};
  constexpr FakeMode k1080p{1920, 1080, 60};
  constexpr FakeMode kXga{1024, 768, 60};
  std::vector<FakeDisplay> displays = {
      MakeDisplay(1, k720p, {k720p, k1080p}), MakeDisplay(2, std::nullopt, {k720p, kXga}),
      MakeDisplay(3, std::nullopt, {k720p}), MakeDisplay(4, std::nullopt, {k720p})};
  // Having no current mode is separate from being dark, so the flag is set here for each display;
  // display 1 alone stays lit.
  for (FakeDisplay& display : displays) display.lit = display.id == 1;
  DisplayRig rig(displays);
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);
  rig.AddRecentMode(u"2", 1024, 768, 1024, 768, u"Native", 60);
  rig.AddRecentMode(u"4", 800, 600, 800, 600, u"Native", 60);

  // Stays empty unless the callback runs, which tells a missing report from an empty one. No
  // delayed answer is set up here, so the report is expected by the time RestoreDisplays returns.
  std::optional<RestoreResult> result;
  RestoreDisplays(rig.state, WithUnlitDisplays(rig.state, ActiveDisplays(rig.state)),
                  [&result](const RestoreResult& given) { result = given; });
  ASSERT_EQ(rig.displays().Requests().size(), 1u);
  EXPECT_EQ(rig.displays().Requests()[0].purpose, ChangePurpose::kRestore);
  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{1, k1080p, ChangeAnswer::kApplied},
                                     {2, kXga, ChangeAnswer::kApplied}}));
  ASSERT_TRUE(result.has_value());
  // Display 4 has a list, but its 800x600 is not among its modes, which hold 1280x720 alone. It is
  // therefore in neither result list.
  EXPECT_EQ(result->requested, (std::vector<DisplayId>{1, 2}));
  EXPECT_TRUE(result->unmatched.empty());
  EXPECT_TRUE(rig.displays().Find(2)->lit);
  EXPECT_FALSE(rig.displays().Find(3)->lit);
  EXPECT_FALSE(rig.displays().Find(4)->lit);

  // At launch the same: the display lit now is in its mode, nothing more is asked.
  RestoreLastModes(rig.state);
  EXPECT_EQ(rig.displays().Requests().size(), 1u);
}

// Two displays to restore and one already in its mode: one request, for the two.
class RestoreAnswerTest : public ::testing::TestWithParam<ChangeAnswer> {
 protected:
  RestoreAnswerTest()
      : rig({MakeDisplay(1, FakeMode{1280, 720, 60}, {FakeMode{1280, 720, 60}, kTarget}),
             MakeDisplay(2, FakeMode{1280, 720, 60}, {FakeMode{1280, 720, 60}, kTarget}),
             MakeDisplay(3, kTarget, {FakeMode{1280, 720, 60}, kTarget})}) {
    for (const char16_t* key : {u"1", u"2", u"3"}) {
      rig.AddRecentMode(key, 1920, 1080, 1920, 1080, u"Native", 60);
    }
  }

  // Static, so it is ready when the constructor builds rig from it, although it is declared below
  // the constructor.
  static constexpr FakeMode kTarget{1920, 1080, 60};
  DisplayRig rig;
};

TEST_P(RestoreAnswerTest, SendsOneRequestAndReportsNoAnswer) {
  // The answer is chosen beforehand but held back until AnswerPendingChange, which leaves room to
  // look at the state while the request is still open.
  rig.displays().AnswerNextChange(GetParam());
  rig.displays().AnswerLater(true);
  const RecentModeLists before = rig.state.modes.recent_mode_lists;
  RestoreLastModes(rig.state);

  ASSERT_EQ(rig.displays().Requests().size(), 1u);
  const FakeRequest& request = rig.displays().Requests()[0];
  EXPECT_EQ(request.purpose, ChangePurpose::kRestore);
  // The switches have no answer yet, hence std::nullopt. Display 3 is absent because it already
  // runs kTarget.
  EXPECT_EQ(request.switches,
            (std::vector<FakeSwitch>{{1, kTarget, std::nullopt}, {2, kTarget, std::nullopt}}));
  EXPECT_TRUE(rig.state.modes.change_pending);
  ASSERT_TRUE(rig.displays().AnswerPendingChange());

  // The flag must fall after a refusal just as after success; if it stayed set, later clicks would
  // go on being ignored.
  EXPECT_FALSE(rig.state.modes.change_pending);
  EXPECT_EQ(rig.displays().Requests()[0].answer, GetParam());
  EXPECT_EQ(rig.app().Beeps(), 0);
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.state.modes.recent_mode_lists.size(), before.size());
  EXPECT_EQ(rig.RecentKeys(u"1").size(), 1u);
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -1);
}

// Success and the failures share one set of expectations, because the restore runs without the
// user asking: no beep, no alert and no change to the lists.
INSTANTIATE_TEST_SUITE_P(EveryAnswer, RestoreAnswerTest,
                         ::testing::Values(ChangeAnswer::kApplied, ChangeAnswer::kRefused,
                                           ChangeAnswer::kDisplayGone, ChangeAnswer::kTryAgain,
                                           ChangeAnswer::kNotAllowed));

// A plain TEST_F on the parameterized fixture runs once and has no parameter, so GetParam must not
// be called in it.
TEST_F(RestoreAnswerTest, AClickWhileTheRestoreIsPendingIsIgnored) {
  rig.displays().AnswerLater(true);
  RestoreLastModes(rig.state);
  // The click below needs the item ids that this build hands out.
  BuildStatusMenu(rig.state);
  SwitchToMode(rig.state, kFirstModeItemId);
  EXPECT_EQ(rig.displays().Requests().size(), 1u);
  EXPECT_EQ(rig.app().Beeps(), 0);

  ASSERT_TRUE(rig.displays().AnswerPendingChange());
  // The same click now goes through, so it was the pending restore that blocked it before and not
  // the item itself.
  SwitchToMode(rig.state, kFirstModeItemId);
  EXPECT_EQ(rig.displays().Requests().size(), 2u);
}

}  // namespace
}  // namespace qozvar::testing
