// SwitchToMode for catalogue and recent-section items: the switch asked for, what is recorded,
// saved and rebuilt, and the failure report.
#include "commands/switch_to_mode.h"

#include <gtest/gtest.h>

#include "display/display_catalogue.h"
#include "display/status_menu.h"
#include "display_rig.h"
#include "file_write_watch.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

// builtin_retina_panel (ids 2000-2009) and external_144hz (2010-2014); the seeded recent
// items are 2015 (1512x982 HiDPI) and 2016 (2560x1440 at 144 Hz).
class SwitchToModeTest : public ::testing::Test {
 protected:
  // The folder comes first so that the recent modes can be saved. The watch starts after the first
  // build, so TakeWrites counts what the test itself causes.
  SwitchToModeTest() : rig(Fixtures({"builtin_retina_panel", "external_144hz"})) {
    MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
    BuildStatusMenu(rig.state);
    watch = std::make_unique<FileWriteWatch>(rig.state.paths.recent_modes_file);
  }

  // Includes the constructor's build: 1 means no rebuild, 2 means one.
  int MenusMade() const { return rig.fake.toolkit.menus.MenusMade(); }

  DisplayRig rig;
  std::unique_ptr<FileWriteWatch> watch;
};

TEST_F(SwitchToModeTest, SwitchesACatalogueItemThenRecordsSavesAndRebuildsOnce) {
  SwitchToMode(rig.state, 2001);  // 1800x1169 HiDPI on the panel

  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{1, {3600, 2338, 0, 2.0}, ChangeAnswer::kApplied}}));
  // The chosen mode goes in front of the seeded one. The raw rate 0 appears as 60 in these keys,
  // while the request above carries the 0.
  EXPECT_EQ(rig.RecentKeys(u"1"),
            (std::vector<std::string>{"1800x1169@3600x2338:HiDPI:60", "1512x982@3024x0:HiDPI:60"}));
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_EQ(MenusMade(), 2);
  EXPECT_EQ(rig.SubmenuOutline(0)[1], "2015 1800x1169 - HiDPI @ 60 Hz [x]");
  // Ids are handed out anew by each build: before the click 2016 was display 2's recent item, now
  // it is the panel's second.
  EXPECT_EQ(rig.SubmenuOutline(0)[2], "2016 1512x982 - HiDPI @ 60 Hz");
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.app().Beeps(), 0);
}

TEST_F(SwitchToModeTest, SwitchesARecentItemWithTheCatalogueEntrysPixelHeight) {
  SwitchToMode(rig.state, 2015);  // the current mode, chosen again: still switched

  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{1, {3024, 1964, 0, 2.0}, ChangeAnswer::kApplied}}));
  // The two records differ in pixel height, 1964 from the catalogue against the seeded 0, and both
  // stay in the list.
  EXPECT_EQ(rig.RecentKeys(u"1"),
            (std::vector<std::string>{"1512x982@3024x1964:HiDPI:60", "1512x982@3024x0:HiDPI:60"}));
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_EQ(MenusMade(), 2);
}

struct FailureCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  MenuItemId id;
  ChangeAnswer answer;  // kDisplayGone: the display goes, else the answer is programmed
  bool answered_later;  // and a display that goes, goes between the click and the answer
  const char* text;
};

// Which text appears depends on the section the item was clicked in, not on the answer: kRefused
// occurs with both.
constexpr const char* kRecentText = "Unable to switch to the selected display resolution.\n";
constexpr const char* kCatalogueText = "No resolutions available!\n";

class SwitchFailureTest : public SwitchToModeTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SwitchFailureTest, ActivatesBeepsAndAlertsWithoutRecordingAnything) {
  const FailureCase& c = GetParam();
  const bool display_goes = c.answer == ChangeAnswer::kDisplayGone;
  // The fake is told to give the other answers; kDisplayGone has to arise from display 2 really
  // being removed, before the click or, further down, before the answer. So a case with that
  // answer needs an id of display 2: 2010 to 2014 or 2016.
  if (!display_goes) rig.displays().AnswerNextChange(c.answer);
  if (display_goes && !c.answered_later) rig.displays().RemoveDisplay(2);
  rig.displays().AnswerLater(c.answered_later);
  const RecentModeLists before = rig.state.modes.recent_mode_lists;
  // Drops the calls made during set-up, so the log holds what the click and its answer cause.
  rig.fake.log->Clear();
  SwitchToMode(rig.state, c.id);
  if (c.answered_later) {
    if (display_goes) rig.displays().RemoveDisplay(2);
    // No alert may come before the answer, since until then nothing has failed.
    EXPECT_TRUE(rig.app().MessageAlerts().empty());
    ASSERT_TRUE(rig.displays().AnswerPendingChange());
  }

  ASSERT_EQ(rig.displays().Switches().size(), 1u);
  EXPECT_EQ(rig.displays().Switches().front().answer, c.answer);
  EXPECT_EQ(rig.app().MessageAlerts(),
            (std::vector<FakeMessageAlert>{{"Qoz-Var", c.text, kStopAlertStyle}}));
  const CallLog& log = *rig.fake.log;
  // Compared in order: the application is activated first, then it beeps and shows the alert.
  EXPECT_EQ(log.WithPrefix("app."), (std::vector<std::string>{"app.ActivateApplication", "app.Beep",
                                                              "app.ShowMessageAlert"}));
  EXPECT_EQ(rig.RecentKeys(u"1"), std::vector<std::string>{"1512x982@3024x0:HiDPI:60"});
  EXPECT_EQ(rig.state.modes.recent_mode_lists.size(), before.size());
  EXPECT_EQ(watch->TakeWrites(), 0);
  EXPECT_EQ(MenusMade(), 1);
  // A failure has to clear the flag too, or later clicks would be dropped as if a change were
  // still under way.
  EXPECT_FALSE(rig.state.modes.change_pending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchFailureTest,
    ::testing::Values(
        FailureCase{"RecentItemRefused", 2015, ChangeAnswer::kRefused, false, kRecentText},
        FailureCase{"RecentItemOfAVanishedDisplay", 2016, ChangeAnswer::kDisplayGone, false,
                    kRecentText},
        FailureCase{"RecentItemToTryAgainLater", 2015, ChangeAnswer::kTryAgain, true, kRecentText},
        FailureCase{"RecentItemNotAllowedLater", 2016, ChangeAnswer::kNotAllowed, true,
                    kRecentText},
        FailureCase{"CatalogueItemRefused", 2001, ChangeAnswer::kRefused, false, kCatalogueText},
        FailureCase{"CatalogueItemRefusedLater", 2001, ChangeAnswer::kRefused, true,
                    kCatalogueText},
        FailureCase{"CatalogueItemOfAVanishedDisplay", 2012, ChangeAnswer::kDisplayGone, false,
                    kCatalogueText},
        FailureCase{"CatalogueItemOfADisplayGoneBeforeTheAnswer", 2012, ChangeAnswer::kDisplayGone,
                    true, kCatalogueText},
        FailureCase{"CatalogueItemToTryAgain", 2001, ChangeAnswer::kTryAgain, false,
                    kCatalogueText},
        FailureCase{"CatalogueItemNotAllowed", 2012, ChangeAnswer::kNotAllowed, false,
                    kCatalogueText}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(SwitchToModeTest, RecordsSavesAndRebuildsWhenTheAnswerComesLater) {
  // With the answer held back, the click sets change_pending and stops there; recording, saving
  // and rebuilding happen inside AnswerPendingChange.
  rig.displays().AnswerLater(true);
  SwitchToMode(rig.state, 2001);
  EXPECT_TRUE(rig.state.modes.change_pending);
  EXPECT_EQ(watch->TakeWrites(), 0);
  EXPECT_EQ(MenusMade(), 1);

  ASSERT_TRUE(rig.displays().AnswerPendingChange());
  EXPECT_FALSE(rig.state.modes.change_pending);
  EXPECT_EQ(rig.RecentKeys(u"1").front(), "1800x1169@3600x2338:HiDPI:60");
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_EQ(MenusMade(), 2);
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
}

// A rebuild between the click and the answer (a display change) replaces the tables and the
// catalogue; what is recorded is what the click chose.
TEST_F(SwitchToModeTest, RecordsTheChosenModeEvenAfterARebuildMeanwhile) {
  rig.displays().AnswerLater(true);
  SwitchToMode(rig.state, 2015);
  BuildStatusMenu(rig.state);
  ASSERT_TRUE(rig.displays().AnswerPendingChange());
  EXPECT_EQ(rig.RecentKeys(u"1").front(), "1512x982@3024x1964:HiDPI:60");
  // The constructor's menu, the one built in between and the one after the answer.
  EXPECT_EQ(MenusMade(), 3);
}

TEST_F(SwitchToModeTest, IgnoresAClickWhileAChangeIsPending) {
  rig.displays().AnswerLater(true);
  SwitchToMode(rig.state, 2001);
  SwitchToMode(rig.state, 2012);  // dropped: no request, no beep, no alert
  SwitchToMode(rig.state, 2015);
  EXPECT_EQ(rig.displays().Requests().size(), 1u);
  EXPECT_EQ(rig.app().Beeps(), 0);
  EXPECT_TRUE(rig.app().MessageAlerts().empty());

  ASSERT_TRUE(rig.displays().AnswerPendingChange());
  // Display 2 still has just its seeded record: the dropped click on 2012 was not kept for later.
  EXPECT_EQ(rig.RecentKeys(u"2"), std::vector<std::string>{"2560x1440@2560x0:Native:144"});
  // Once answered, the next click is taken.
  SwitchToMode(rig.state, 2012);
  // 2012 still names the same mode after the rebuild: recent items are numbered after the
  // catalogue, so a longer recent list does not shift it.
  EXPECT_EQ(rig.displays().Requests().size(), 2u);
}

TEST_F(SwitchToModeTest, DropsAnIdThatResolvesToNothing) {
  // 2017 is the first id past the last recent item, 2016; 5000 is far beyond.
  for (const MenuItemId id : {MenuItemId{2017}, MenuItemId{5000}}) SwitchToMode(rig.state, id);
  // A recent item whose handle the catalogue has let go falls through to the empty catalogue.
  ReleaseDisplayList(rig.state);
  SwitchToMode(rig.state, 2015);

  // Unlike a refused switch, an id that leads to no mode is dropped in silence, before a request
  // is made.
  EXPECT_TRUE(rig.displays().Switches().empty());
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.app().Beeps(), 0);
  EXPECT_EQ(MenusMade(), 1);
  EXPECT_EQ(watch->TakeWrites(), 0);
}

}  // namespace
}  // namespace qozvar::testing
