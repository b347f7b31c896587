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
  SwitchToModeTest() : rig(Fixtures({"builtin_retina_panel", "external_144hz"})) {
    MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
    BuildStatusMenu(rig.state);
    watch = std::make_unique<FileWriteWatch>(rig.state.paths.recent_modes_file);
  }

  int MenusMade() const { return rig.fake.toolkit.menus.MenusMade(); }

  DisplayRig rig;
  std::unique_ptr<FileWriteWatch> watch;
};

TEST_F(SwitchToModeTest, SwitchesACatalogueItemThenRecordsSavesAndRebuildsOnce) {
  SwitchToMode(rig.state, 2001);  // 1800x1169 HiDPI on the panel

  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{1, {1800, 1169, 3600, 2338, 0}, 0}}));
  EXPECT_EQ(rig.RecentKeys(u"1"),
            (std::vector<std::string>{"1800x1169@3600x2338:HiDPI:60", "1512x982@3024x0:HiDPI:60"}));
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_EQ(MenusMade(), 2);
  EXPECT_EQ(rig.SubmenuOutline(0)[1], "2015 1800x1169 - HiDPI @ 60 Hz [x]");
  EXPECT_EQ(rig.SubmenuOutline(0)[2], "2016 1512x982 - HiDPI @ 60 Hz");
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.app().Beeps(), 0);
}

TEST_F(SwitchToModeTest, SwitchesARecentItemWithTheCatalogueEntrysPixelHeight) {
  SwitchToMode(rig.state, 2015);  // the current mode, chosen again: still switched

  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{1, {1512, 982, 3024, 1964, 0}, 0}}));
  EXPECT_EQ(rig.RecentKeys(u"1"),
            (std::vector<std::string>{"1512x982@3024x1964:HiDPI:60", "1512x982@3024x0:HiDPI:60"}));
  EXPECT_EQ(watch->TakeWrites(), 1);
  EXPECT_EQ(MenusMade(), 2);
}

struct FailureCase {
  const char* what;
  MenuItemId id;
  bool display_vanishes;  // else the switch is refused
  const char* text;
};

class SwitchFailureTest : public SwitchToModeTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SwitchFailureTest, ActivatesBeepsAndAlertsWithoutRecordingAnything) {
  const FailureCase& c = GetParam();
  if (c.display_vanishes) {
    rig.displays().RemoveDisplay(2);
  } else {
    rig.displays().RefuseNextSwitch();
  }
  const RecentModeLists before = rig.state.recent_mode_lists;
  rig.fake.log->Clear();
  SwitchToMode(rig.state, c.id);

  ASSERT_EQ(rig.displays().Switches().size(), 1u);
  EXPECT_NE(rig.displays().Switches().front().result, 0);
  EXPECT_EQ(rig.app().MessageAlerts(),
            (std::vector<FakeMessageAlert>{{"Qoz-Var", c.text, kStopAlertStyle}}));
  const CallLog& log = *rig.fake.log;
  EXPECT_EQ(log.WithPrefix("app."), (std::vector<std::string>{"app.ActivateApplication", "app.Beep",
                                                              "app.ShowMessageAlert"}));
  EXPECT_EQ(rig.RecentKeys(u"1"), std::vector<std::string>{"1512x982@3024x0:HiDPI:60"});
  EXPECT_EQ(rig.state.recent_mode_lists.size(), before.size());
  EXPECT_EQ(watch->TakeWrites(), 0);
  EXPECT_EQ(MenusMade(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchFailureTest,
    ::testing::Values(
        FailureCase{"RecentItemRefused", 2015, false,
                    "Unable to switch to the selected display resolution.\n"},
        FailureCase{"RecentItemOfAVanishedDisplay", 2016, true,
                    "Unable to switch to the selected display resolution.\n"},
        FailureCase{"CatalogueItemRefused", 2001, false, "No resolutions available!\n"},
        FailureCase{"CatalogueItemOfAVanishedDisplay", 2012, true, "No resolutions available!\n"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(SwitchToModeTest, DropsAnIdThatResolvesToNothing) {
  for (const MenuItemId id : {MenuItemId{2017}, MenuItemId{5000}}) SwitchToMode(rig.state, id);
  // A recent item whose handle the catalogue has let go falls through to the empty catalogue.
  ReleaseDisplayList(rig.state);
  SwitchToMode(rig.state, 2015);

  EXPECT_TRUE(rig.displays().Switches().empty());
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
  EXPECT_EQ(rig.app().Beeps(), 0);
  EXPECT_EQ(MenusMade(), 1);
  EXPECT_EQ(watch->TakeWrites(), 0);
}

}  // namespace
}  // namespace qozvar::testing
