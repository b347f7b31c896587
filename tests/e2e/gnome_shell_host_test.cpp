// The installed program in GNOME Shell's top bar (headless, with the AppIndicator extension as
// the tray host), looked at as a person does: its icon on the bar's background in the shell's
// own screenshot, and what the shell logs about the item. Nothing is clicked: the shell takes
// pointer input only through a remote-desktop session, which the rig does not drive.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "gnome_rig.h"
#include "icon_on_panel.h"

namespace qozvar::e2e {
namespace {

using testing::GnomeRig;

constexpr int kWidth = 1920;
// The bar is 32 pixels high at scale 1; the strip takes some of the desktop below it too.
constexpr int kBarStrip = 40;

class GnomeShellHost : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::GnomeRigOptions options;
    options.shell = true;
    options.virtual_monitors = {"1920x1080"};
    rig_ = std::make_unique<GnomeRig>(options);
    environment_ = Environment(rig_->Environment().begin(), rig_->Environment().end());
    environment_["PATH"] = std::getenv("PATH");
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) environment_[name] = value;
    }
    bus_ = QDBusConnection::connectToBus(
        QString::fromStdString(environment_.at("DBUS_SESSION_BUS_ADDRESS")), "gnome-shell-host");
    ASSERT_TRUE(bus_->isConnected());
    // The shell hands screenshots only to callers that own this name.
    ASSERT_TRUE(bus_->registerService(QStringLiteral("org.gnome.Screenshot")));
  }

  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
    if (HasFailure() && rig_) std::cerr << "shell output:\n" << ShellLog();
    program_.reset();
    if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
    bus_.reset();
    rig_.reset();
  }

  std::string ShellLog() const {
    return ReadFile(std::filesystem::path(rig_->Folder()) / "rig" / "mutter.log");
  }

  // Asks the shell to leave its overview, where it starts (the request is ignored while its
  // start-up animation still runs).
  void LeaveTheOverview() {
    QDBusMessage set = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                      "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
        << QVariant::fromValue(QDBusVariant(false));
    bus_->call(set);
  }

  QImage BarShot(const std::string& name) {
    const std::filesystem::path png = std::filesystem::path(rig_->Folder()) / (name + ".png");
    std::filesystem::remove(png);
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                       "org.gnome.Shell.Screenshot", "ScreenshotArea");
    call << 0 << 0 << kWidth << kBarStrip << false << QString::fromStdString(png.string());
    const QDBusMessage reply = bus_->call(call, QDBus::Block, 20000);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<GnomeRig> rig_;
  Environment environment_;
  std::optional<QDBusConnection> bus_;
  std::unique_ptr<TrayProgram> program_;
};

// Lines of the shell's log, from `start` on, about a tray item: the extension's own messages (its
// log domain), JavaScript warnings and errors (their stacks name the extension's files, as a
// promise it leaves rejected when an item does not answer), or the program.
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log, std::size_t start) {
  static const char* const kTopics[] = {
      "AppIndicator", "ubuntu-appindicators", "StatusNotifier", "DBusMenu", "dbusMenu",
      "Gjs-WARNING",  "Gjs-CRITICAL",         "JS ERROR",       "qoz"};
  return LinesNaming(std::string_view(log).substr(std::min(start, log.size())), kTopics);
}

TEST_F(GnomeShellHost, ShowsTheIconInTheTopBarReadablyAndLogsNothingAboutIt) {
  // The bar as it is on the desktop (black; in the overview it shows the overview's grey),
  // settled: the same in two shots in a row, before the program starts.
  QImage before;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage now = BarShot("before");
        const bool on_desktop = !now.isNull() && now.pixel(kWidth / 4, 4) == qRgb(0, 0, 0);
        if (!on_desktop) LeaveTheOverview();
        const bool settled = on_desktop && now == before;
        before = now;
        return settled;
      },
      std::chrono::seconds(40)))
      << "no steady top bar on the desktop";
  const std::size_t log_start = ShellLog().size();

  Environment program_environment = environment_;
  program_environment["QT_QPA_PLATFORM"] = "wayland";
  program_ = std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, rig_->Folder(), program_environment);

  std::optional<IconOnPanel> icon;
  QImage shown;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage now = BarShot("icon");
        const std::optional<IconOnPanel> found = FindIcon(before, now, kWidth, kBarStrip);
        const bool settled = found && icon && found->area == icon->area && now == shown;
        icon = found;
        shown = now;
        return settled;
      },
      std::chrono::seconds(20)))
      << "no icon in the top bar";
  std::cout << "[ contrast ] gnome-shell: " << icon->contrast << ":1 over " << icon->area.width()
            << "x" << icon->area.height() << " pixels at " << icon->area.x() << "\n";
  RecordProperty("contrast", std::to_string(icon->contrast));
  std::filesystem::create_directories(QOZVAR_HOSTS_SCREENSHOTS);
  shown.copy(QRect(kWidth - 400, 0, 400, kBarStrip))
      .save(QStringLiteral(QOZVAR_HOSTS_SCREENSHOTS "/GnomeShell-icon.png"));
  EXPECT_GE(icon->contrast, kLeastContrast);
  EXPECT_GE(icon->area.height(), 12) << "the icon reads at bar size";

  const std::vector<std::string> complaints = ComplaintsAboutTheItem(ShellLog(), log_start);
  std::string listed;
  for (const std::string& line : complaints) listed += line + "\n";
  EXPECT_TRUE(complaints.empty()) << "the shell logs:\n" << listed;
  EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
}

}  // namespace
}  // namespace qozvar::e2e
