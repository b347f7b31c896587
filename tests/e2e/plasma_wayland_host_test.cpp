// The installed program on Qt's Wayland platform in Plasma's Wayland session
// (scripts/plasma-wayland-rig.sh: plasmashell on a private KWin), looked at and clicked as a
// person does through KWin's own screenshots and fake input: the icon in the bottom panel, and
// Plasma's menu for the item beside it on a left click (which the program leaves to the host on
// Wayland) and on a right click, and a mode chosen in that menu with the keyboard.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "desktop_session.h"
#include "icon_on_panel.h"
#include "support/env_file.h"
#include "support/scratch_folder.h"

namespace qozvar::e2e {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Plasma's default panel runs along the bottom; the strip holds it.
constexpr int kPanelStrip = 48;
// The tray's items end where the clock starts, whose minutes would count as a change.
constexpr int kTrayEnd = kWidth - 130;
const QRect kAboveThePanel(0, 0, kWidth, kHeight - kPanelStrip);
// KWin's virtual output: one mode, offered by the program as Native and as HiDPI (scale 2).
constexpr const char* kOutput = "Virtual-0";

// What plasmashell says about a tray item or its menu.
constexpr const char* kTopics[] = {"qoz",      "Qoz",      "StatusNotifier", "statusnotifier",
                                   "DBusMenu", "dbusmenu", "systemtray",     "SystemTray"};

// The rightmost icon-sized group of changed pixels in the panel's strip: the expander arrow
// right of the tray's items moves by a pixel when an item arrives, and is passed over.
std::optional<IconOnPanel> TrayIconIn(const QImage& before, const QImage& now) {
  std::optional<IconOnPanel> found = FindIcon(before, now, kTrayEnd, kPanelStrip);
  while (found && found->area.height() < 12 && found->area.left() > 0) {
    found = FindIcon(before, now, found->area.left(), kPanelStrip);
  }
  return found;
}

class PlasmaWaylandHost : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult started =
        RunCommand({std::string(QOZVAR_SCRIPTS_DIR) + "/plasma-wayland-rig.sh", "start", rig_dir(),
                    "--tools", QOZVAR_PLASMA_TOOLS_DIR},
                   RigEnvironment(), std::chrono::seconds(60));
    ASSERT_EQ(started.exit_status, 0) << started.output;
    Environment rig;
    for (const auto& [name, value] : testing::ReadEnvFile(rig_dir() + "/env")) rig[name] = value;
    environment_ = ProgramEnvironment(rig);
    environment_["QT_QPA_PLATFORM"] = "wayland";
  }

  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
    if (HasFailure()) std::cerr << "plasmashell output:\n" << PanelLog();
    program_.reset();
    RunCommand({std::string(QOZVAR_SCRIPTS_DIR) + "/plasma-wayland-rig.sh", "stop", rig_dir()},
               RigEnvironment());
  }

  // The rig script's own: it sets up everything else itself.
  static Environment RigEnvironment() {
    const char* path = std::getenv("PATH");
    return {{"PATH", path ? path : "/usr/bin:/bin"}};
  }
  std::string rig_dir() const { return folder_ / "rig"; }
  std::string PanelLog() const { return ReadFile(rig_dir() + "/panel.log"); }

  CommandResult Tool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{std::string(QOZVAR_PLASMA_TOOLS_DIR) + "/qozvar-plasma-input"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, environment_);
  }

  QImage Shot(const std::string& name) {
    const std::string png = folder_ / (name + ".png");
    const CommandResult shot = Tool({"shot", png});
    EXPECT_EQ(shot.exit_status, 0) << shot.output;
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  }

  // The panel's strip of a shot, where the icon is looked for.
  static QImage PanelStrip(const QImage& shot) {
    return shot.copy(0, kHeight - kPanelStrip, kWidth, kPanelStrip);
  }

  // The pixels above the panel that changed from the shot without a menu, once two shots in a
  // row agree (the menu has finished opening), or nothing within the limit.
  std::optional<QRect> SettledChangeAboveThePanel(QImage& now, std::chrono::milliseconds limit) {
    return SettledChange([this] { return Shot("menu"); }, shown_, kAboveThePanel, now, limit);
  }

  // Plasma drops a click that comes while it still closes a menu: a click that opened nothing is
  // tried again.
  std::optional<QRect> OpenTheMenu(int button, QImage& opened) {
    const QPoint centre = icon_.center();
    std::optional<QRect> menu;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      const CommandResult click = Tool({"click", std::to_string(centre.x()),
                                        std::to_string(centre.y()), std::to_string(button)});
      EXPECT_EQ(click.exit_status, 0) << click.output;
      menu = SettledChangeAboveThePanel(opened, std::chrono::seconds(3));
    }
    return menu;
  }

  // Escape, and the pointer off the icon, whose tooltip would stay.
  void CloseTheMenu() {
    Tool({"key", "Escape"});
    Tool({"move", std::to_string(kWidth / 2), std::to_string(kHeight / 2)});
    EXPECT_TRUE(WaitUntil([&] {
      return ChangedArea(shown_, Shot("closed"), kAboveThePanel).isEmpty();
    })) << "the menu stays open after Escape";
  }

  // Starts the program once the panel has drawn itself (Breeze's light panel over the
  // wallpaper's dark foot) and finds its icon there: shown_, icon_ and contrast_ are set, and
  // log_start_ is where plasmashell's log stood before the program came.
  void ShowTheIcon() {
    QImage before;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage now = Shot("before");
          const bool drawn = !now.isNull() && qGray(now.pixel(kWidth / 2, kHeight - 8)) > 200;
          const bool settled = drawn && now == before;
          before = now;
          return settled;
        },
        std::chrono::seconds(20)))
        << "the panel never settled";
    log_start_ = PanelLog().size();

    program_ = std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, folder_.Path(), environment_);
    std::optional<IconOnPanel> seen;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage now = Shot("icon");
          const auto found = TrayIconIn(PanelStrip(before), PanelStrip(now));
          const bool settled = found && seen && found->area == seen->area && now == shown_;
          seen = found;
          shown_ = now;
          return settled;
        },
        std::chrono::seconds(20)))
        << "no icon in the panel";
    icon_ = seen->area.translated(0, kHeight - kPanelStrip);
    contrast_ = seen->contrast;
  }

  // Plasma fills a submenu from the program's layout the first time it opens, too late to show
  // it: the menu is closed and opened again until the display's submenu shows beside it.
  void OpenTheDisplaysSubmenu() {
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
      QImage opened;
      const std::optional<QRect> menu = OpenTheMenu(3, opened);
      ASSERT_TRUE(menu.has_value()) << "no menu after a right click";
      Tool({"key", "Down"});
      Tool({"key", "Right"});
      const QRect left_of_the_menu(0, 0, menu->left() - 8, kAboveThePanel.height());
      shown = WaitUntil(
          [&] { return ChangedArea(shown_, Shot("submenu"), left_of_the_menu).height() >= 100; },
          std::chrono::seconds(3));
      // The icon's tooltip outlasts keyboard use of the menu and covers the menu's foot: the
      // menu counts as closed once its upper half is gone.
      const QRect upper_half(menu->x(), menu->y(), menu->width(), menu->height() / 2);
      if (!shown) Tool({"key", "Escape"});
      ASSERT_TRUE(shown || WaitUntil([&] {
                    return ChangedArea(shown_, Shot("closed"), upper_half).isEmpty();
                  }))
          << "the menu stays open after Escape";
    }
    ASSERT_TRUE(shown) << "the display's submenu never showed";
  }

  CommandResult Program(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QOZVAR_E2E_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, environment_);
  }

  // KScreen's own account of the output, independent of the program.
  std::string KScreenState() { return RunCommand({"kscreen-doctor", "-j"}, environment_).output; }

  qozvar::testing::ScratchFolder folder_{"plasma-wayland"};
  Environment environment_;
  std::unique_ptr<TrayProgram> program_;
  QImage shown_;  // the screen with the icon in the panel and no menu open
  QRect icon_;    // in screen coordinates
  double contrast_ = 0;
  std::size_t log_start_ = 0;
};

TEST_F(PlasmaWaylandHost, ShowsTheIconAndPlasmasMenuBesideItOnEitherClick) {
  ASSERT_NO_FATAL_FAILURE(ShowTheIcon());
  std::cout << "[ contrast ] PlasmaWayland: " << contrast_ << ":1 over " << icon_.width() << "x"
            << icon_.height() << " pixels at " << icon_.x() << "," << icon_.y() << "\n";
  RecordProperty("contrast", std::to_string(contrast_));
  KeepScreenshot(shown_, QRect(kWidth - 400, kHeight - kPanelStrip, 400, kPanelStrip),
                 "PlasmaWayland-icon");
  EXPECT_GE(contrast_, kLeastContrast);

  for (const int button : {1, 3}) {
    QImage opened;
    const std::optional<QRect> menu = OpenTheMenu(button, opened);
    ASSERT_TRUE(menu.has_value()) << "no menu after a click of button " << button;
    std::cout << "[ menu ] PlasmaWayland, button " << button << ": at " << menu->x() << ","
              << menu->y() << ", " << menu->width() << "x" << menu->height() << "; icon "
              << icon_.x() << "," << icon_.y() << "\n";
    EXPECT_GE(menu->height(), 100) << "button " << button << ": a menu with the display's item";
    EXPECT_GE(menu->bottom(), kAboveThePanel.bottom() - 16) << "button " << button;
    EXPECT_LE(menu->left(), icon_.right() + 8) << "button " << button;
    EXPECT_GE(menu->right(), icon_.left() - 8) << "button " << button;
    KeepScreenshot(opened, menu->adjusted(-40, -8, 40, kPanelStrip).intersected(opened.rect()),
                   button == 1 ? "PlasmaWayland-menu" : "PlasmaWayland-menu-right-click");
    ASSERT_NO_FATAL_FAILURE(CloseTheMenu());
  }

  const std::string log = PanelLog();
  const std::vector<std::string> complaints =
      LinesNaming(std::string_view(log).substr(std::min(log_start_, log.size())), kTopics);
  std::string listed;
  for (const std::string& line : complaints) listed += line + "\n";
  EXPECT_TRUE(complaints.empty()) << "plasmashell logs:\n" << listed;
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

// HiDPI, once chosen and then left, is a recent mode: chosen again in the display's submenu it
// switches at once, with no keep dialog to answer. The submenu opens on its first item, the
// recent section's Native (current); HiDPI follows.
TEST_F(PlasmaWaylandHost, SwitchesToAModeChosenInPlasmasMenu) {
  for (const char* mode : {"960x540:HiDPI", "1920x1080:Native"}) {
    const CommandResult set = Program({"set", kOutput, mode});
    ASSERT_EQ(set.exit_status, 0) << set.output;
  }
  ASSERT_NE(KScreenState().find("\"scale\": 1,"), std::string::npos) << KScreenState();
  ASSERT_NO_FATAL_FAILURE(ShowTheIcon());

  ASSERT_NO_FATAL_FAILURE(OpenTheDisplaysSubmenu());
  KeepScreenshot(Shot("submenu"), QRect(kWidth - 700, kHeight - 400, 700, 400),
                 "PlasmaWayland-submenu");
  Tool({"key", "Down"});
  Tool({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return KScreenState().find("\"scale\": 2,") != std::string::npos; }))
      << KScreenState();
  const CommandResult list = Program({"list", "--json"});
  EXPECT_NE(list.output.find("\"label\":\"HiDPI\",\"current\":true"), std::string::npos)
      << list.output;
}

}  // namespace
}  // namespace qozvar::e2e
