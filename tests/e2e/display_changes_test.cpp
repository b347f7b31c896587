// Displays that come and go while the program runs.

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

TEST_F(EndToEnd, PluggingInAThirdOutputGivesTheMenuAThirdSubmenu) {
  StartDesktop();
  Launch();
  desktop_->Xrandr({"--addmode", "DUMMY2", "1024x768"});
  desktop_->Xrandr({"--output", "DUMMY2", "--mode", "1024x768", "--right-of", "DUMMY1"});

  std::optional<DisplaySubmenu> added;
  EXPECT_TRUE(WaitUntil([&] { return (added = SubmenuOf("DUMMY2")).has_value(); })) << MenuDump();
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->modes, (std::vector<ModeItem>{{"1024x768 - Native @ 60 Hz", true}}));
  const std::vector<std::string> top = TopLevelLabels(*Menu());
  EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 4),
            (std::vector<std::string>{"DUMMY0", "DUMMY1", "DUMMY2", "----"}));
}

// The About box holds the program's event loop, so the click on DUMMY1's mode is queued before
// the news that DUMMY1 was switched off: the program then tries a display that is gone.
TEST_F(EndToEnd, ChoosingAModeOfADisplaySwitchedOffMeanwhileShowsTheAlertAndChangesNothing) {
  StartDesktop();
  Launch();
  const XrandrOutput dummy1 = *FindOutput(Outputs(), "DUMMY1");
  const XrandrOutput dummy0 = *FindOutput(Outputs(), "DUMMY0");
  const XrandrMode* other = LastModeNotCurrent(dummy1);
  ASSERT_NE(other, nullptr);
  const std::optional<desktop::MenuNode> menu = Menu();
  ASSERT_TRUE(menu.has_value());

  Choose({"About Qoz-Var..."});
  std::vector<desktop::WindowInfo> about;
  ASSERT_TRUE(WaitUntil([&] { return !(about = ProgramDialogs()).empty(); }));
  Choose({"DUMMY1", MenuTitleOf(dummy1, *other).c_str()});
  desktop_->Xrandr({"--output", "DUMMY1", "--off"});
  ASSERT_TRUE(x_->PressKey(about[0].id, "Return"));

  std::vector<desktop::WindowInfo> alert;
  EXPECT_TRUE(WaitUntil([&] {
    alert = ProgramDialogs();
    return alert.size() == 1 && alert[0].id != about[0].id;
  })) << "no alert after the About box closed";

  const std::vector<XrandrOutput> after = Outputs();
  EXPECT_FALSE(FindOutput(after, "DUMMY1")->active);
  EXPECT_EQ(FindOutput(after, "DUMMY0")->CurrentMode()->name, dummy0.CurrentMode()->name);
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile()));
  if (!alert.empty()) {
    ASSERT_TRUE(x_->PressKey(alert[0].id, "Return"));
  }
  EXPECT_TRUE(WaitUntil([&] { return !SubmenuOf("DUMMY1").has_value(); }));
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
