// A choice that the desktop puts back by itself (GNOME Shell's unanswered "keep these
// settings?") is forgotten again, and only such a choice.
#include "display/reverted_choice.h"

#include <gtest/gtest.h>

#include "commands/switch_to_mode.h"
#include "display/status_menu.h"
#include "display_rig.h"
#include "file_write_watch.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// builtin_retina_panel (display 1, catalogue ids 2000-2009, its seeded recent item 2015, the
// current mode) and external_144hz.
class RevertedChoiceTest : public ::testing::Test {
 protected:
  RevertedChoiceTest() : rig(Fixtures({"builtin_retina_panel", "external_144hz"})) {
    MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
    rig.displays().may_revert = true;
    BuildStatusMenu(rig.state);
    recent_before = rig.RecentKeys(u"1");
    mode_before = *rig.displays().Find(1)->current;
  }

  // Chooses the item, then the desktop puts the panel's old mode back.
  void ChooseAndPutBack(MenuItemId id) {
    SwitchToMode(rig.state, id);
    ASSERT_EQ(rig.displays().Requests().back().answer, ChangeAnswer::kApplied);
    ASSERT_NE(*rig.displays().Find(1)->current, mode_before);
    watch = std::make_unique<FileWriteWatch>(rig.state.paths.recent_modes_file);
    rig.displays().Find(1)->current = mode_before;
  }

  DisplayRig rig;
  std::vector<std::string> recent_before;
  FakeMode mode_before;
  std::unique_ptr<FileWriteWatch> watch;
};

TEST_F(RevertedChoiceTest, TheOldModeBackWithinTheWindowForgetsTheChoiceAndSaves) {
  ChooseAndPutBack(2001);  // 1800x1169 HiDPI
  ASSERT_NE(rig.RecentKeys(u"1"), recent_before);

  ForgetRevertedChoice(rig.state, Clock::now() + seconds(22));

  EXPECT_EQ(rig.RecentKeys(u"1"), recent_before);
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_FALSE(rig.state.modes.watched_choice);
}

TEST_F(RevertedChoiceTest, KeepsTheChoiceWhenTheOldModeComesBackAfterTheWindow) {
  ChooseAndPutBack(2001);
  const std::vector<std::string> recorded = rig.RecentKeys(u"1");
  ForgetRevertedChoice(rig.state, Clock::now() + kRevertWindow + seconds(1));
  EXPECT_EQ(rig.RecentKeys(u"1"), recorded);
  EXPECT_EQ(watch->TakeWrites(), 0);
  EXPECT_FALSE(rig.state.modes.watched_choice);
}

TEST_F(RevertedChoiceTest, KeepsWatchingWhileTheChosenModeRuns) {
  SwitchToMode(rig.state, 2001);
  const std::vector<std::string> recorded = rig.RecentKeys(u"1");
  ForgetRevertedChoice(rig.state, Clock::now());  // the switch's own change
  EXPECT_EQ(rig.RecentKeys(u"1"), recorded);
  EXPECT_TRUE(rig.state.modes.watched_choice);
}

TEST_F(RevertedChoiceTest, ANewRequestAnswersTheDesktopsQuestion) {
  SwitchToMode(rig.state, 2001);
  BuildStatusMenu(rig.state);
  SwitchToMode(rig.state, 2003);  // another mode of the panel
  const std::vector<std::string> recorded = rig.RecentKeys(u"1");
  rig.displays().Find(1)->current = mode_before;  // not the mode the second choice replaced
  ForgetRevertedChoice(rig.state, Clock::now());
  EXPECT_EQ(rig.RecentKeys(u"1"), recorded);
}

TEST_F(RevertedChoiceTest, NothingIsWatchedWhereChoicesAreNeverPutBackOrChangeNothing) {
  SwitchToMode(rig.state, 2015);  // the current mode, chosen again
  EXPECT_FALSE(rig.state.modes.watched_choice);
  BuildStatusMenu(rig.state);
  rig.displays().may_revert = false;
  SwitchToMode(rig.state, 2001);
  EXPECT_FALSE(rig.state.modes.watched_choice);
}

// GNOME lists 1920x1080 at 60.00 and at 59.94 Hz: a choice of one twin while the other runs
// is a change the desktop may put back, and the chosen twin running is not the old one back.
TEST(RevertedTwinChoice, IsWatchedAndForgottenOnceTheOtherTwinIsBack) {
  DisplayRig rig({MakeDisplay(3, FakeMode{1920, 1080, 59.94},
                              {FakeMode{1920, 1080, 60.0}, FakeMode{1920, 1080, 59.94}})});
  MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
  rig.displays().may_revert = true;
  BuildStatusMenu(rig.state);
  const std::vector<std::string> recent_before = rig.RecentKeys(u"3");
  const DisplayModeEntry& sixty = rig.state.menu.display_list[0].modes[0];
  ASSERT_EQ(sixty.refresh_hz, 60.0);
  std::optional<ChangeAnswer> answer;
  SwitchToCatalogueMode(rig.state, sixty, KeepQuestion::kForNewModes,
                        [&answer](ChoiceResult r) { answer = r.answer; });
  ASSERT_EQ(answer, ChangeAnswer::kApplied);
  ASSERT_TRUE(rig.state.modes.watched_choice);
  const std::vector<std::string> recorded = rig.RecentKeys(u"3");
  ASSERT_NE(recorded, recent_before);

  ForgetRevertedChoice(rig.state, Clock::now());  // the switch's own change
  EXPECT_EQ(rig.RecentKeys(u"3"), recorded);
  ASSERT_TRUE(rig.state.modes.watched_choice);

  rig.displays().Find(3)->current = FakeMode{1920, 1080, 59.94};
  ForgetRevertedChoice(rig.state, Clock::now() + seconds(22));
  EXPECT_EQ(rig.RecentKeys(u"3"), recent_before);
  EXPECT_FALSE(rig.state.modes.watched_choice);
}

TEST_F(RevertedChoiceTest, AFailedChoiceIsNotWatched) {
  rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
  SwitchToMode(rig.state, 2001);
  EXPECT_FALSE(rig.state.modes.watched_choice);
}

}  // namespace
}  // namespace qozvar::testing
