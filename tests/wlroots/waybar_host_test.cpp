// The installed program in waybar's tray on a private sway, looked at as a person does: the icon
// on the bar's background in a screenshot (grim), and what waybar logs about it. Waybar is the
// tray's only host here: it also serves the watcher that the item registers with.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "icon_on_panel.h"
#include "wlroots/sway_rig.h"

namespace qozvar {
namespace {

using e2e::Environment;
using e2e::TrayProgram;
using e2e::WaitUntil;
using testing::SwayRig;

constexpr int kBarHeight = 28;
constexpr int kOutputWidth = 1280;  // sway's headless output

class WaybarHost : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<SwayRig>(testing::SwayRigOptions{.outputs = 1});
    ASSERT_TRUE(rig_->started()) << "sway did not start; see " << rig_->folder();
    for (const auto& [name, value] : rig_->Environment()) environment_[name] = value;
    environment_["PATH"] = std::getenv("PATH");
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) environment_[name] = value;
    }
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

  QImage BarShot(const std::string& name) {
    const std::filesystem::path png = std::filesystem::path(rig_->folder()) / (name + ".png");
    bool ok = false;
    rig_->Run("grim -g '0,0 " + std::to_string(kOutputWidth) + "x" + std::to_string(kBarHeight) +
                  "' " + png.string(),
              &ok);
    EXPECT_TRUE(ok) << "grim failed";
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<SwayRig> rig_;
  Environment environment_;
  std::optional<QDBusConnection> bus_;
  std::unique_ptr<TrayProgram> waybar_;
  std::unique_ptr<TrayProgram> program_;
};

// What waybar (its log, GTK's warnings) says about a tray item or its icon.
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log) {
  // Not among them: the Gtk-CRITICAL lines about accelerator groups, which waybar's menu library
  // prints for any item with a keyboard shortcut (our Quit's) while it builds the menu.
  static const char* const kTopics[] = {"[warning]", "[error]",        "Gtk-WARNING",
                                        "Item '",    "StatusNotifier", "qoz-var"};
  std::vector<std::string> complaints;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* topic : kTopics) {
      if (line.find(topic) != std::string::npos) {
        complaints.push_back(line);
        break;
      }
    }
  }
  return complaints;
}

TEST_F(WaybarHost, ShowsTheIconReadablyOnTheBarAndLogsNothingAboutIt) {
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
  std::filesystem::create_directories(QOZVAR_HOSTS_SCREENSHOTS);
  shown.copy(QRect(kOutputWidth - 400, 0, 400, kBarHeight))
      .save(QStringLiteral(QOZVAR_HOSTS_SCREENSHOTS "/WaybarOnSway-icon.png"));
  EXPECT_GE(icon->contrast, e2e::kLeastContrast);
  EXPECT_GE(icon->area.height(), 12) << "the icon reads at bar size";

  const std::vector<std::string> complaints = ComplaintsAboutTheItem(waybar_->Log());
  EXPECT_TRUE(complaints.empty()) << "waybar logs:\n" << waybar_->Log();
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

}  // namespace
}  // namespace qozvar
