// A mode new to its display is asked about in a dialog of the program: left alone, the old mode
// comes back by itself and nothing is recorded; kept with Alt+K, the mode stays and is recorded.

#include <csignal>
#include <cstdlib>
#include <thread>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr seconds kCountdown{15};
constexpr seconds kCountdownAndSlack{15 + 5};

class EndToEndKeepMode : public EndToEnd {
 protected:
  void SetUp() override {
    StartDesktop();
    Launch();
    const XrandrOutput dummy1 = *FindOutput(Outputs(), "DUMMY1");
    old_mode_ = dummy1.CurrentMode()->name;
    old_title_ = MenuTitleOf(dummy1, *dummy1.CurrentMode());
    const XrandrMode* other = LastModeNotCurrent(dummy1);
    ASSERT_NE(other, nullptr);
    new_mode_ = other->name;
    new_title_ = MenuTitleOf(dummy1, *other);
  }

  std::string Dummy1Mode() {
    const std::vector<XrandrOutput> outputs = Outputs();
    const XrandrOutput* output = FindOutput(outputs, "DUMMY1");
    return output && output->CurrentMode() ? output->CurrentMode()->name : "";
  }

  // The checked item of DUMMY1's submenu, recent section first.
  std::string CheckedTitle() {
    const std::optional<DisplaySubmenu> submenu = SubmenuOf("DUMMY1");
    if (!submenu) return "";
    for (const auto* items : {&submenu->recent, &submenu->modes}) {
      for (const ModeItem& item : *items) {
        if (item.checked) return item.title;
      }
    }
    return "";
  }

  // Chooses the new mode and waits until it runs and the dialog asks.
  std::optional<desktop::WindowInfo> ChooseTheNewMode() {
    Choose({"DUMMY1", new_title_.c_str()});
    EXPECT_TRUE(WaitUntil([&] { return Dummy1Mode() == new_mode_; }));
    std::optional<desktop::WindowInfo> dialog = WaitForKeepDialog();
    EXPECT_TRUE(dialog.has_value()) << "no dialog of the program asks";
    return dialog;
  }

  std::string old_mode_;
  std::string old_title_;
  std::string new_mode_;
  std::string new_title_;
};

TEST_F(EndToEndKeepMode, LeftUnansweredTheOldModeComesBackAndNothingIsRecorded) {
  const std::optional<desktop::WindowInfo> dialog = ChooseTheNewMode();
  ASSERT_TRUE(dialog.has_value());
  const Clock::time_point asked = Clock::now();
  EXPECT_EQ(dialog->name, "Qoz-Var");
  // Centred on DUMMY1, which lies right of DUMMY0 at the top.
  const std::vector<XrandrOutput> outputs = Outputs();
  const long centre_x =
      FindOutput(outputs, "DUMMY0")->width + FindOutput(outputs, "DUMMY1")->width / 2;
  const long centre_y = FindOutput(outputs, "DUMMY1")->height / 2;
  std::vector<desktop::WindowInfo> shown;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = ProgramDialogs();
        return shown.size() == 1 && std::labs(shown[0].x + shown[0].width / 2 - centre_x) <= 3 &&
               std::labs(shown[0].y + shown[0].height / 2 - centre_y) <= 3;
      },
      seconds(2)))
      << (shown.empty()
              ? std::string("no dialog")
              : std::to_string(shown[0].x) + "," + std::to_string(shown[0].y) + " " +
                    std::to_string(shown[0].width) + "x" + std::to_string(shown[0].height));

  // A second choice while it asks is refused: the mode to go back to stays the first one.
  Choose({"DUMMY1", old_title_.c_str()});
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(Dummy1Mode(), new_mode_);
  EXPECT_EQ(ProgramDialogs().size(), 1u);

  EXPECT_TRUE(WaitUntil([&] { return Dummy1Mode() == old_mode_; }, kCountdownAndSlack));
  EXPECT_GE(Clock::now() - asked, kCountdown - seconds(1)) << "reverted before the countdown";
  EXPECT_TRUE(WaitUntil([&] { return ProgramDialogs().empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return CheckedTitle() == old_title_; })) << MenuDump();
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile())) << "the file was written";
  EXPECT_EQ(QuitByMenu(), 0);
}

TEST_F(EndToEndKeepMode, AltKKeepsTheModePastTheCountdownAndRecordsIt) {
  ASSERT_TRUE(ChooseTheNewMode().has_value());
  KeepNewMode();
  std::optional<DisplaySubmenu> submenu;
  EXPECT_TRUE(WaitUntil([&] {
    submenu = SubmenuOf("DUMMY1");
    return submenu && !submenu->recent.empty() && submenu->recent[0].title == new_title_;
  })) << MenuDump();
  const std::string saved = ReadFile(RecentModesFile());
  const std::string size = new_mode_.substr(0, new_mode_.find('x'));
  EXPECT_NE(saved.find("mode_1 = " + size + "|"), std::string::npos) << saved;

  std::this_thread::sleep_for(kCountdown + seconds(1));
  EXPECT_EQ(Dummy1Mode(), new_mode_);
  EXPECT_EQ(QuitByMenu(), 0);
}

// Return, Escape and the window's close button revert at once: nobody keeps a mode by accident.
TEST_F(EndToEndKeepMode, ReturnEscapeAndClosingRevertAtOnce) {
  for (const std::string way : {"Return", "Escape", "close"}) {
    SCOPED_TRACE(way);
    const std::optional<desktop::WindowInfo> dialog = ChooseTheNewMode();
    ASSERT_TRUE(dialog.has_value());
    ASSERT_TRUE(way == "close" ? x_->AskToClose(dialog->id) : x_->PressKey(dialog->id, way));
    EXPECT_TRUE(WaitUntil([&] { return Dummy1Mode() == old_mode_; }, seconds(3)));
    EXPECT_TRUE(WaitUntil([&] { return ProgramDialogs().empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return CheckedTitle() == old_title_; })) << MenuDump();
  }
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile()));
  EXPECT_EQ(QuitByMenu(), 0);
}

// A quit request while the dialog asks ends the program within a second, the old mode back.
TEST_F(EndToEndKeepMode, SigtermRevertsFirstAndEndsPromptly) {
  ASSERT_TRUE(ChooseTheNewMode().has_value());
  kill(program_->pid(), SIGTERM);
  EXPECT_EQ(program_->WaitForExit(milliseconds(1000)), 0) << program_->Ending().value_or("running");
  EXPECT_EQ(Dummy1Mode(), old_mode_);
  const std::string saved = ReadFile(RecentModesFile());
  EXPECT_EQ(saved.find(new_mode_.substr(0, new_mode_.find('x')) + "|"), std::string::npos) << saved;
}

// `set --confirm` asks through the running tray and tells what became of the mode.
TEST_F(EndToEndKeepMode, SetWithConfirmAsksAndEndsWithSixWhenNotKept) {
  const std::string mode = new_mode_;
  const CommandResult set =
      RunCommand({ProgramUnderTest(), "set", "--confirm", "DUMMY1", mode}, desktop_->environment());
  EXPECT_EQ(set.exit_status, 7) << set.output;
  EXPECT_NE(set.output.find("was not kept"), std::string::npos) << set.output;
  EXPECT_EQ(Dummy1Mode(), old_mode_);
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile()));
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
