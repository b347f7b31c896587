// The installed program on a private sway, driven over the tray protocol as a panel (waybar)
// does, with swaymsg as the independent view of the outputs.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <memory>
#include <optional>
#include <string>

#include "dbus_menu.h"
#include "desktop_session.h"
#include "e2e_fixture.h"
#include "wlroots/sway_rig.h"

namespace qozvar {
namespace {

using e2e::Environment;
using e2e::TrayProgram;
using e2e::WaitUntil;
using testing::SwayOutput;
using testing::SwayRig;

constexpr const char* kDisplay = "headless headless";  // make and model of sway's outputs
// The 1920x1080 output at scale 2: 1920 / 2 = 960 and 1080 / 2 = 540.
constexpr const char* kHiDpi = "960x540 - HiDPI @ 60 Hz";

class WlrootsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { StartRig(); }

  // A fresh sway, and the watcher and bus connection on it.
  void StartRig() {
    rig_ = std::make_unique<SwayRig>(testing::SwayRigOptions{.outputs = 1});
    ASSERT_TRUE(rig_->started()) << "sway did not start; see " << rig_->folder();
    ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-1 mode --custom 1920x1080@60Hz"));
    environment_ = e2e::ProgramEnvironment(rig_->Environment());
    environment_["QT_QPA_PLATFORM"] = "wayland";
    // Qt's tray registers only when a watcher is there at its first tray call.
    watcher_ =
        std::make_unique<TrayProgram>(std::string(QOZVAR_DESKTOP_TOOLS_DIR) + "/qozvar-sni-watcher",
                                      rig_->folder(), environment_);
    bus_ = QDBusConnection::connectToBus(
        QString::fromStdString(environment_.at("DBUS_SESSION_BUS_ADDRESS")), "wlroots-test");
    ASSERT_TRUE(bus_->isConnected());
    ASSERT_TRUE(WaitUntil([&] {
      return bus_->interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
    }));
  }

  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
    StopAll();
  }

  void StopAll() {
    program_.reset();
    watcher_.reset();
    if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
    bus_.reset();
    rig_.reset();
  }

  void Launch() {
    // An address from an earlier launch belongs to a program that has ended, so it must not
    // outlast a failed wait.
    address_.reset();
    program_ = std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, rig_->folder(), environment_);
    address_ = e2e::WaitForProgramMenu(*bus_);
    ASSERT_TRUE(address_) << "the program's menu never appeared over D-Bus\n" << program_->Log();
  }

  std::optional<desktop::MenuNode> Menu() { return desktop::FetchMenu(*bus_, *address_); }

  const desktop::MenuNode* Item(const desktop::MenuNode& menu, const QStringList& labels) {
    return desktop::FindByLabelPath(menu, labels);
  }

  // Fetches the menu afresh for each choice, so the id that is clicked comes from the current menu
  // and not from an earlier one.
  void Choose(const QStringList& labels) {
    const std::optional<desktop::MenuNode> menu = Menu();
    ASSERT_TRUE(menu);
    const desktop::MenuNode* item = Item(*menu, labels);
    ASSERT_NE(item, nullptr) << desktop::MenuToText(*menu).toStdString();
    ASSERT_TRUE(desktop::ClickItem(*bus_, *address_, item->id));
  }

  double SwayScale() {
    for (const SwayOutput& output : rig_->Outputs()) {
      if (output.name == "HEADLESS-1") return output.scale;
    }
    // 0 matches none of the scales the tests wait for, so a missing output keeps a wait going
    // until it times out.
    return 0;
  }

  // Windows of the program in sway's tree: the keep dialog is its only one.
  int ProgramWindows() {
    const std::string count = rig_->Run(
        "swaymsg -r -t get_tree | jq '[recurse(.nodes[]?, .floating_nodes[]?) | select(.pid == " +
        std::to_string(program_->pid()) + ")] | length'");
    return count.empty() ? -1 : std::stoi(count);
  }

  bool HiDpiChecked() {
    const std::optional<desktop::MenuNode> menu = Menu();
    const desktop::MenuNode* hidpi = menu ? Item(*menu, {kDisplay, kHiDpi}) : nullptr;
    return hidpi != nullptr && hidpi->checked();
  }

  int DisplaySubmenus() {
    const std::optional<desktop::MenuNode> menu = Menu();
    int count = 0;
    if (menu) {
      // Headless outputs share make and model, so two of them appear as two items with the same
      // label. A menu that cannot be fetched counts as 0.
      for (const desktop::MenuNode& item : menu->children) count += item.label == kDisplay;
    }
    return count;
  }

  std::unique_ptr<SwayRig> rig_;
  Environment environment_;
  std::unique_ptr<TrayProgram> watcher_;
  std::unique_ptr<TrayProgram> program_;
  std::optional<QDBusConnection> bus_;
  std::optional<desktop::MenuAddress> address_;
};

TEST_F(WlrootsProgramTest, ListsSwitchesAndFollowsAnOutputThatJoins) {
  Launch();
  std::optional<desktop::MenuNode> menu = Menu();
  ASSERT_TRUE(menu);
  const desktop::MenuNode* native = Item(*menu, {kDisplay, "1920x1080 - Native @ 60 Hz"});
  ASSERT_NE(native, nullptr) << desktop::MenuToText(*menu).toStdString();
  EXPECT_TRUE(native->checked());

  Choose({kDisplay, kHiDpi});
  ASSERT_TRUE(WaitUntil([&] { return SwayScale() == 2; }));
  // sway's scale and the checkmark are awaited separately, as the menu may follow the output with
  // a delay. The menu is kept outside the lambda for the failure message.
  ASSERT_TRUE(WaitUntil([&] {
    menu = Menu();
    const desktop::MenuNode* hidpi = menu ? Item(*menu, {kDisplay, kHiDpi}) : nullptr;
    return hidpi != nullptr && hidpi->checked();
  })) << (menu ? desktop::MenuToText(*menu).toStdString() : "");

  ASSERT_TRUE(rig_->Swaymsg("create_output"));
  EXPECT_TRUE(WaitUntil([&] { return DisplaySubmenus() == 2; }));
}

// `set` without --confirm asks nothing and records at once, as a script needs.
TEST_F(WlrootsProgramTest, TheNextLaunchRestoresTheLastChoice) {
  Launch();
  const e2e::CommandResult set =
      e2e::RunCommand({QOZVAR_E2E_PROGRAM, "set", kDisplay, "960x540:HiDPI"}, environment_);
  ASSERT_EQ(set.exit_status, 0) << set.output;
  ASSERT_TRUE(WaitUntil([&] { return SwayScale() == 2; }));
  EXPECT_EQ(ProgramWindows(), 0);
  Choose({"Quit"});
  EXPECT_EQ(program_->WaitForExit(), 0);

  ASSERT_TRUE(rig_->Swaymsg("-- output HEADLESS-1 scale 1"));  // someone puts it back
  ASSERT_EQ(SwayScale(), 1);
  Launch();
  EXPECT_TRUE(WaitUntil([&] { return SwayScale() == 2; }));
}

// The compositor answers a change later, from the loop: the revert after the countdown and the
// one a quit request makes both reach it.
TEST_F(WlrootsProgramTest, ANewModeLeftUnansweredComesBackAfterTheCountdown) {
  Launch();
  Choose({kDisplay, kHiDpi});
  ASSERT_TRUE(WaitUntil([&] { return SwayScale() == 2; }));
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows() == 1; })) << "no dialog asks";
  EXPECT_TRUE(WaitUntil([&] { return HiDpiChecked(); }));
  EXPECT_TRUE(WaitUntil([&] { return SwayScale() == 1; }, std::chrono::seconds(15 + 5)));
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows() == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return !HiDpiChecked(); }));
}

TEST_F(WlrootsProgramTest, AQuitRequestWhileItAsksRevertsFirstWithinASecond) {
  Launch();
  Choose({kDisplay, kHiDpi});
  ASSERT_TRUE(WaitUntil([&] { return SwayScale() == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows() == 1; })) << "no dialog asks";
  kill(program_->pid(), SIGTERM);
  EXPECT_EQ(program_->WaitForExit(std::chrono::milliseconds(1000)), 0) << program_->Log();
  EXPECT_EQ(SwayScale(), 1);
}

// Which of the program's two connections to sway hears of its end first varies from run to run,
// and Qt's Wayland platform ends the process as soon as its own does: over several runs, by
// sway's own end and by a crash, the program's line comes first every time and the run ends as
// after Quit, with the mode it found saved.
TEST_F(WlrootsProgramTest, SwayGoneEndsTheRunAsQuitDoesEveryTime) {
  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 0) {
      StopAll();
      StartRig();
    }
    Launch();
    const std::size_t logged_before = program_->Log().size();
    rig_->SignalCompositor(run % 2 == 0 ? SIGTERM : SIGKILL);

    EXPECT_EQ(program_->WaitForExit(), 0) << program_->Log();
    const std::string after = program_->Log().substr(logged_before);
    EXPECT_TRUE(after.starts_with("qoz-var: the display system went away\n")) << after;
    const std::string recent =
        e2e::ReadFile(environment_.at("XDG_CONFIG_HOME") + "/com.tamo.QozVar.prefs");
    EXPECT_NE(recent.find("mode_1 = 1920|1080|1920|0|Native|60.00\n"), std::string::npos) << recent;
  }
}

}  // namespace
}  // namespace qozvar
