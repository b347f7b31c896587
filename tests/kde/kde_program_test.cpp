// The installed program on a private KWin, driven as a Plasma panel drives it: its tray item
// over StatusNotifierItem and dbusmenu, with kscreen-doctor reading and changing the outputs.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "kwin_rig.h"

namespace qozvar {
namespace {

using e2e::Environment;
using e2e::RunCommand;
using e2e::TrayProgram;
using e2e::WaitUntil;
using testing::KwinRig;

const std::string kTools = QOZVAR_DESKTOP_TOOLS_DIR;

class KdeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { StartRig(); }

  // A fresh KWin, and the watcher on its bus.
  void StartRig() {
    program_.reset();
    watcher_.reset();
    rig_ = std::make_unique<KwinRig>(2);
    ASSERT_TRUE(rig_->Started());
    environment_ = e2e::ProgramEnvironment(rig_->Environment());
    environment_["LANG"] = "C";
    environment_["QT_QPA_PLATFORM"] = "wayland";
    environment_["XDG_CONFIG_HOME"] = environment_["HOME"] + "/.config";
    // Qt's tray registers only when a watcher is there at its first tray call.
    watcher_ = std::make_unique<TrayProgram>(kTools + "/qozvar-sni-watcher", environment_["HOME"],
                                             environment_);
    ASSERT_TRUE(WaitUntil([&] {
      return RunCommand({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                         "string:org.kde.StatusNotifierWatcher"},
                        environment_)
                 .output.find("boolean true") != std::string::npos;
    }));
  }

  void Launch() {
    program_ =
        std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, environment_["HOME"], environment_);
    ASSERT_EQ(Menu({"wait", "10"}).exit_status, 0) << Log();
  }

  std::optional<int> QuitByMenu() {
    EXPECT_EQ(Menu({"click", "Quit"}).exit_status, 0);
    return program_->WaitForExit(std::chrono::seconds(10));
  }

  e2e::CommandResult Menu(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kTools + "/qozvar-dbusmenu"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, environment_);
  }
  std::string MenuText() { return Menu({"text"}).output; }

  std::string Log() const { return program_->Log(); }

  QJsonObject Output(const std::string& name) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(rig_->ScreenDoctor("-j")));
    for (const QJsonValue& output : document.object()["outputs"].toArray()) {
      if (output["name"].toString().toStdString() == name) return output.toObject();
    }
    return {};
  }
  double ScaleOf(const std::string& name) { return Output(name).value("scale").toDouble(); }

  std::unique_ptr<KwinRig> rig_;
  Environment environment_;
  std::unique_ptr<TrayProgram> watcher_;
  std::unique_ptr<TrayProgram> program_;
};

TEST_F(KdeProgramTest, ListsSwitchesFollowsOutputsAndRestoresAtTheNextLaunch) {
  Launch();
  std::string menu = MenuText();
  EXPECT_NE(menu.find("Virtual-0 >"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Virtual-1 >"), std::string::npos) << menu;
  EXPECT_NE(menu.find("[x] 1920x1080 - Native @ 60 Hz"), std::string::npos) << menu;
  EXPECT_NE(menu.find("960x540 - HiDPI @ 60 Hz"), std::string::npos) << menu;

  // HiDPI, seen by kscreen-doctor; new to the output and left unanswered in the dialog that
  // asks whether to keep it, it goes back to Native after the countdown.
  ASSERT_EQ(Menu({"click", "Virtual-0/960x540 - HiDPI @ 60 Hz"}).exit_status, 0) << MenuText();
  EXPECT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-0") == 2; })) << Log();
  EXPECT_EQ(Output("Virtual-1").value("pos")["x"].toInt(), 960);
  EXPECT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-0") == 1; }, std::chrono::seconds(15 + 5)))
      << Log();
  EXPECT_TRUE(WaitUntil([&] {
    return MenuText().find("[x] 1920x1080 - Native @ 60 Hz") != std::string::npos;
  })) << MenuText();

  // An output switched off by someone else leaves the menu and joins it again.
  rig_->ScreenDoctor("output.Virtual-1.disable");
  EXPECT_TRUE(WaitUntil([&] { return MenuText().find("Virtual-1 >") == std::string::npos; }))
      << MenuText();
  rig_->ScreenDoctor("output.Virtual-1.enable");
  EXPECT_TRUE(WaitUntil([&] { return MenuText().find("Virtual-1 >") != std::string::npos; }))
      << MenuText();

  // The last choice is HiDPI on Virtual-1, set by a script (which asks nothing); the next launch
  // puts it back.
  const e2e::CommandResult set =
      RunCommand({QOZVAR_E2E_PROGRAM, "set", "Virtual-1", "960x540:HiDPI"}, environment_);
  ASSERT_EQ(set.exit_status, 0) << set.output;
  EXPECT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-1") == 2; })) << Log();
  EXPECT_EQ(QuitByMenu(), 0) << Log();
  rig_->ScreenDoctor("output.Virtual-1.scale.1");
  ASSERT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-1") == 1; }));

  Launch();
  EXPECT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-1") == 2; })) << Log();
  menu = MenuText();
  EXPECT_NE(menu.find("[x] 960x540 - HiDPI @ 60 Hz"), std::string::npos) << menu;
  EXPECT_EQ(QuitByMenu(), 0) << Log();
}

// A choice is saved when it is made, and stays so when KWin goes.
TEST_F(KdeProgramTest, KWinGoneEndsTheRunWithTheChoicesSaved) {
  Launch();
  // A choice that asks nothing, so that it is recorded at once (a new mode from the menu waits
  // for its dialog's answer, and a compositor gone meanwhile leaves it unrecorded).
  const e2e::CommandResult set =
      RunCommand({QOZVAR_E2E_PROGRAM, "set", "Virtual-0", "960x540:HiDPI"}, environment_);
  ASSERT_EQ(set.exit_status, 0) << set.output;
  ASSERT_TRUE(WaitUntil([&] { return ScaleOf("Virtual-0") == 2; })) << Log();
  rig_->KillCompositor();
  EXPECT_TRUE(program_->WaitForExit(std::chrono::seconds(10)).has_value()) << Log();
  const std::string recent =
      e2e::ReadFile(environment_["XDG_CONFIG_HOME"] + "/com.tamo.QozVar.prefs");
  EXPECT_NE(recent.find("mode_1 = 960|540|1920|1080|HiDPI|60.00"), std::string::npos) << recent;
}

// Which of the program's two connections to KWin hears of its crash first varies from run to
// run, and Qt's Wayland platform ends the process as soon as its own does: over several runs,
// the program's line comes first every time and the run ends as after Quit, with the modes it
// found saved.
TEST_F(KdeProgramTest, KWinGoneEndsTheRunAsQuitDoesEveryTime) {
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 0) StartRig();
    Launch();
    const std::size_t logged_before = Log().size();
    rig_->KillCompositor();

    EXPECT_EQ(program_->WaitForExit(std::chrono::seconds(10)), 0) << Log();
    const std::string after = Log().substr(std::min(logged_before, Log().size()));
    EXPECT_TRUE(after.starts_with("qoz-var: the display system went away\n")) << after;
    const std::string recent =
        e2e::ReadFile(environment_["XDG_CONFIG_HOME"] + "/com.tamo.QozVar.prefs");
    // One section per output.
    const std::string found = "mode_1 = 1920|1080|1920|0|Native|60.00\n";
    const std::size_t first = recent.find(found);
    EXPECT_NE(first, std::string::npos) << recent;
    EXPECT_NE(recent.find(found, first + 1), std::string::npos) << recent;
  }
}

}  // namespace
}  // namespace qozvar
