// The installed program in waybar's tray on a private sway (on Xvfb, so that a pointer can click),
// looked at and driven as a person does: the icon on the bar's background in a screenshot (grim),
// a left click on it, a mode chosen with the pointer in the menu that waybar draws, checked with
// swaymsg, and what waybar logs. Waybar is the tray's only host here: it also serves the watcher
// that the item registers with.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbus_menu.h"
#include "desktop_session.h"
#include "e2e_fixture.h"
#include "icon_on_panel.h"
#include "wlroots/wlroots_rig.h"

namespace qozvar {
namespace {

using e2e::ChangedArea;
using e2e::CommandResult;
using e2e::Environment;
using e2e::TrayProgram;
using e2e::WaitUntil;
using testing::WlrootsRig;

constexpr int kBarHeight = 28;
constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
constexpr const char* kHiDpi = "960x540 - HiDPI @ 60 Hz";

class WaybarHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // On Xvfb, so that the X server's pointer can click in the output's window.
    rig_ = std::make_unique<WlrootsRig>(testing::WlrootsRigOptions{.outputs = 1, .on_x11 = true});
    ASSERT_TRUE(rig_->started()) << "sway did not start; see " << rig_->folder();
    ASSERT_TRUE(rig_->Swaymsg("-- output X11-1 mode --custom 1920x1080@60Hz"));
    environment_ = e2e::ProgramEnvironment(rig_->Environment());
    // Waybar's own look (the system's style), with a bar that holds only the tray.
    const std::filesystem::path config =
        std::filesystem::path(environment_.at("XDG_CONFIG_HOME")) / "waybar" / "config";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << R"({"layer": "top", "position": "top", "height": )" << kBarHeight
                          << R"(, "modules-right": ["tray"], "tray": {"spacing": 8}})";
    bus_ = QDBusConnection::connectToBus(
        QString::fromStdString(environment_.at("DBUS_SESSION_BUS_ADDRESS")), "waybar-test");
    ASSERT_TRUE(bus_->isConnected());
    waybar_ = std::make_unique<TrayProgram>("waybar", rig_->folder(), environment_);
    ASSERT_TRUE(WaitUntil([&] {
      return bus_->interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
    })) << "waybar serves no watcher\n"
        << waybar_->Log();
  }

  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
    if (HasFailure() && waybar_) std::cerr << "waybar output:\n" << waybar_->Log();
    program_.reset();
    waybar_.reset();
    if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
    bus_.reset();
    rig_.reset();
  }

  QImage BarShot(const std::string& name) { return Shot(name, kBarHeight); }

  QImage Shot(const std::string& name, int height = kOutputHeight) {
    const std::filesystem::path png = std::filesystem::path(rig_->folder()) / (name + ".png");
    bool ok = false;
    rig_->Run("grim -g '0,0 " + std::to_string(kOutputWidth) + "x" + std::to_string(height) + "' " +
                  png.string(),
              &ok);
    EXPECT_TRUE(ok) << "grim failed";
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  // A click of the X server's pointer in the output's window (at the output's own coordinates).
  void Click(const QPoint& point) {
    std::string display = e2e::ReadFile(std::filesystem::path(rig_->folder()) / "x-display");
    display.erase(display.find_last_not_of('\n') + 1);
    const CommandResult click =
        e2e::RunCommand({"xdotool", "mousemove", std::to_string(point.x()),
                         std::to_string(point.y()), "click", "1"},
                        {{"PATH", environment_.at("PATH")}, {"DISPLAY", display}});
    EXPECT_EQ(click.exit_status, 0) << click.output;
  }

  std::unique_ptr<WlrootsRig> rig_;
  Environment environment_;
  std::optional<QDBusConnection> bus_;
  std::unique_ptr<TrayProgram> waybar_;
  std::unique_ptr<TrayProgram> program_;
};

// The middle rows of a menu's items, top to bottom: runs of rows holding dark ink (labels,
// checkmarks; a disabled title's grey too), apart from the menu's light separator lines.
std::vector<int> ItemRows(const QImage& shot, const QRect& menu) {
  // A thin grey label (a disabled title) has rows without ink; items are further apart.
  constexpr int kLeastGap = 5;
  std::vector<int> rows;
  int start = -1;
  int end = -1;
  for (int y = menu.top(); y <= menu.bottom(); ++y) {
    // A row of an item is mostly the menu's light background with some dark ink; rows of the
    // shadow around the menu and of the desktop beside it are dark throughout.
    // The outer columns are the menu's border and shadow.
    int dark = 0;
    for (int x = menu.left() + 8; x <= menu.right() - 8; ++x) dark += qGray(shot.pixel(x, y)) < 160;
    const bool ink = dark > 0 && dark < menu.width() / 2;
    if (ink) {
      if (start < 0) start = y;
      end = y;
    } else if (start >= 0 && y - end >= kLeastGap) {
      rows.push_back((start + end) / 2);
      start = -1;
    }
  }
  if (start >= 0) rows.push_back((start + end) / 2);
  return rows;
}

// What waybar (its log, GTK's warnings) says about a tray item or its icon.
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log) {
  // Not among them: the Gtk-CRITICAL lines about accelerator groups, which waybar's menu library
  // prints for any item with a keyboard shortcut (our Quit's) while it builds the menu.
  static const char* const kTopics[] = {"[warning]", "[error]",        "Gtk-WARNING",
                                        "Item '",    "StatusNotifier", "qoz-var"};
  return e2e::LinesNaming(log, kTopics);
}

TEST_F(WaybarHost, ShowsTheIconOpensItsMenuBesideItAndSwitchesAModeThroughIt) {
  // Wait for the bar to be drawn before the reference shot.
  QImage before;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = BarShot("before");
    const bool settled = !before.isNull() && now == before && now.pixelColor(0, 0) != Qt::black;
    before = now;
    return settled;
  })) << "waybar draws no bar\n"
      << waybar_->Log();

  Environment program_environment = environment_;
  program_environment["QT_QPA_PLATFORM"] = "wayland";
  program_ = std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, rig_->folder(), program_environment);

  // The icon: the same in two shots in a row, once waybar has drawn it.
  std::optional<e2e::IconOnPanel> icon;
  QImage shown;
  // Waybar draws the tray's box only once it holds an item: the icon's background is that box,
  // the colour that most of the changed area now has.
  const auto under_the_icon = [&](const QImage& now, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int x = area.left(); x <= area.right(); ++x) {
      for (int y = area.top(); y <= area.bottom(); ++y) ++counts[now.pixel(x, y)];
    }
    QImage under = before.copy();
    QPainter(&under).fillRect(
        area,
        QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                 return a.second < b.second;
               })->first));
    return under;
  };
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = BarShot("icon");
    auto found = e2e::FindIcon(before, now, kOutputWidth, kBarHeight);
    if (found)
      found = e2e::FindIcon(under_the_icon(now, found->area), now, kOutputWidth, kBarHeight);
    const bool settled = found && icon && found->area == icon->area && now == shown;
    icon = found;
    shown = now;
    return settled;
  })) << "no icon on the bar";
  std::cout << "[ contrast ] waybar: " << icon->contrast << ":1 over " << icon->area.width() << "x"
            << icon->area.height() << " pixels\n";
  RecordProperty("contrast", std::to_string(icon->contrast));
  e2e::KeepScreenshot(shown, QRect(kOutputWidth - 400, 0, 400, kBarHeight), "WaybarOnSway-icon");
  EXPECT_GE(icon->contrast, e2e::kLeastContrast);
  EXPECT_GE(icon->area.height(), 12) << "the icon reads at bar size";

  // A left click opens waybar's own rendering of the menu beside the icon.
  const std::optional<desktop::MenuAddress> address = e2e::WaitForProgramMenu(*bus_);
  ASSERT_TRUE(address.has_value()) << program_->Log();
  const QImage closed = Shot("closed");
  Click(icon->area.center());
  QRect menu;
  QImage opened;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Shot("menu");
    const QRect below = ChangedArea(
        closed, now, QRect(0, kBarHeight + 4, kOutputWidth, kOutputHeight - kBarHeight - 4));
    const bool settled = below.height() > 60 && now == opened;
    opened = now;
    menu = below;
    return settled;
  })) << "no menu after a left click";
  const QRect middle_column =
      ChangedArea(closed, opened, QRect(menu.center().x(), 0, 1, kBarHeight));
  if (!middle_column.isEmpty()) menu.setTop(middle_column.top());
  EXPECT_LE(menu.top(), kBarHeight + 16);
  EXPECT_LE(menu.left(), icon->area.right() + 8);
  EXPECT_GE(menu.right(), icon->area.left() - 8);

  // The display's submenu (the first item), then in it the HiDPI mode, found by its place in
  // the menu that the program serves.
  const std::vector<int> rows = ItemRows(opened, menu);
  ASSERT_FALSE(rows.empty());
  Click(QPoint(menu.center().x(), rows.front()));
  QRect submenu;
  QImage listed;
  ASSERT_TRUE(WaitUntil([&] {
    const QImage now = Shot("submenu");
    const QRect left_of_menu = ChangedArea(opened, now, QRect(0, 0, menu.left(), kOutputHeight));
    const bool settled = left_of_menu.height() > 20 && now == listed;
    listed = now;
    submenu = left_of_menu;
    return settled;
  })) << "the display's submenu does not open";
  e2e::KeepScreenshot(
      listed, QRect(submenu.left() - 20, 0, menu.right() - submenu.left() + 60, menu.bottom() + 20),
      "WaybarOnSway-submenu");
  const std::optional<desktop::MenuNode> ours = desktop::FetchMenu(*bus_, *address);
  ASSERT_TRUE(ours.has_value() && !ours->children.empty());
  std::vector<QString> labels;
  for (const desktop::MenuNode& item : ours->children.front().children) {
    if (!item.is_separator && item.visible) labels.push_back(item.label);
  }
  const auto hidpi = std::find(labels.begin(), labels.end(), QString(kHiDpi));
  ASSERT_NE(hidpi, labels.end()) << desktop::MenuToText(*ours).toStdString();
  const std::vector<int> mode_rows = ItemRows(listed, submenu);
  std::string found_rows;
  for (int row : mode_rows) found_rows += " " + std::to_string(row);
  ASSERT_EQ(mode_rows.size(), labels.size())
      << "item rows at" << found_rows << " in " << submenu.top() << ".." << submenu.bottom() << "\n"
      << desktop::MenuToText(*ours).toStdString();
  Click(QPoint(submenu.center().x(), mode_rows[static_cast<std::size_t>(hidpi - labels.begin())]));
  EXPECT_TRUE(WaitUntil([&] {
    for (const testing::WlrootsOutput& output : rig_->Outputs()) {
      if (output.name == "X11-1") return output.scale == 2;
    }
    return false;
  })) << "X11-1 never switched to "
      << kHiDpi;

  const std::vector<std::string> complaints = ComplaintsAboutTheItem(waybar_->Log());
  EXPECT_TRUE(complaints.empty()) << "waybar logs:\n" << waybar_->Log();
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

}  // namespace
}  // namespace qozvar
