// An open box does not stop the program from listening: a quit request ends it at once with
// its usual shutdown, and a display change made meanwhile shows once the box has closed.

#include <csignal>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPromptly{1000};

class EndToEndOpenBox : public EndToEnd {
 protected:
  std::vector<desktop::WindowInfo> OpenAbout() {
    Choose({"About Qoz-Var..."});
    std::vector<desktop::WindowInfo> about;
    EXPECT_TRUE(WaitUntil([&] { return !(about = ProgramDialogs()).empty(); }));
    return about;
  }

  // The refused-switch alert: a mode of DUMMY1 chosen while the About box holds the loop,
  // DUMMY1 switched off before the box closes.
  void OpenRefusedSwitchAlert() {
    const XrandrOutput dummy1 = *FindOutput(Outputs(), "DUMMY1");
    const XrandrMode* other = LastModeNotCurrent(dummy1);
    ASSERT_NE(other, nullptr);
    const std::vector<desktop::WindowInfo> about = OpenAbout();
    ASSERT_FALSE(about.empty());
    Choose({"DUMMY1", MenuTitleOf(dummy1, *other).c_str()});
    desktop_->Xrandr({"--output", "DUMMY1", "--off"});
    ASSERT_TRUE(x_->PressKey(about[0].id, "Return"));
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<desktop::WindowInfo> alert = ProgramDialogs();
      return alert.size() == 1 && alert[0].id != about[0].id;
    })) << "no alert after the About box closed";
  }
};

TEST_F(EndToEndOpenBox, AQuitRequestEndsTheProgramPromptlyWhileABoxIsOpen) {
  StartDesktop();
  const std::string dummy1_mode = FindOutput(Outputs(), "DUMMY1")->CurrentMode()->name;
  const struct {
    const char* what;
    int signal;  // 0: the Quit item
  } endings[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"Quit", 0}};
  for (const bool refused_switch_alert : {false, true}) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(::testing::Message()
                   << ending.what << " with the "
                   << (refused_switch_alert ? "refused-switch alert" : "About box"));
      std::filesystem::remove(RecentModesFile());
      desktop_->Xrandr({"--output", "DUMMY1", "--mode", dummy1_mode, "--right-of", "DUMMY0"});
      Launch();
      if (refused_switch_alert) {
        OpenRefusedSwitchAlert();
      } else {
        ASSERT_FALSE(OpenAbout().empty());
      }
      if (ending.signal != 0) {
        kill(program_->pid(), ending.signal);
      } else {
        Choose({"Quit"});
      }
      EXPECT_EQ(program_->WaitForExit(kPromptly), 0) << program_->Ending().value_or("running");
      EXPECT_TRUE(std::filesystem::exists(RecentModesFile())) << "the shutdown saves";
      program_.reset();
    }
  }
}

TEST_F(EndToEndOpenBox, ADisplayChangeMadeWhileABoxIsOpenShowsOnceItCloses) {
  StartDesktop();
  Launch();
  const std::vector<desktop::WindowInfo> about = OpenAbout();
  ASSERT_FALSE(about.empty());
  desktop_->Xrandr({"--addmode", "DUMMY2", "1024x768"});
  desktop_->Xrandr({"--output", "DUMMY2", "--mode", "1024x768", "--right-of", "DUMMY1"});
  ASSERT_TRUE(x_->PressKey(about[0].id, "Return"));
  EXPECT_TRUE(WaitUntil([&] { return SubmenuOf("DUMMY2").has_value(); }, kPromptly)) << MenuDump();
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
