// The installed program in GNOME Shell's top bar (headless, with the AppIndicator extension as
// the tray host), looked at and driven as a person does: its icon on the bar's background in the
// shell's own screenshot, a left click on it, a mode chosen with the keyboard in the menu the
// shell draws, the shell taking that choice back when nobody keeps it, and what the shell logs
// about the item. Input comes through a remote-desktop session, the only way into a headless
// shell.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbus_menu.h"
#include "desktop_session.h"
#include "gnome_rig.h"
#include "icon_on_panel.h"
#include "mutter_remote_input.h"

namespace qozvar::e2e {
namespace {

using testing::GnomeRig;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr const char* kConnector = "Meta-0";
// The bar is 32 pixels high at scale 1; the strip takes some of the desktop below it too.
constexpr int kBarHeight = 32;
constexpr int kBarStrip = 40;
const QRect kBelowTheBar(0, kBarHeight, kWidth, kHeight - kBarHeight);

// Lines of the shell's log, from `start` on, about a tray item: the extension's own messages (its
// log domain), JavaScript warnings and errors (their stacks name the extension's files, as a
// promise it leaves rejected when an item does not answer), or the program.
std::vector<std::string> ComplaintsAboutTheItem(const std::string& log, std::size_t start) {
  static const char* const kTopics[] = {
      "AppIndicator", "ubuntu-appindicators", "StatusNotifier", "DBusMenu", "dbusMenu",
      "Gjs-WARNING",  "Gjs-CRITICAL",         "JS ERROR",       "qoz"};
  return LinesNaming(std::string_view(log).substr(std::min(start, log.size())), kTopics);
}

// The first enabled item of `submenu` that is a HiDPI mode and not the current one, and how many
// presses of Down lead to it from the first item the keyboard reaches there (the shell's arrows
// skip disabled items and separators).
struct KeyboardTarget {
  QString label;
  int steps = 0;
};
std::optional<KeyboardTarget> HiDpiModeIn(const desktop::MenuNode& submenu) {
  KeyboardTarget target;
  for (const desktop::MenuNode& item : submenu.children) {
    if (item.is_separator || !item.enabled) continue;
    if (item.label.contains(QStringLiteral("HiDPI")) && !item.checked()) {
      target.label = item.label;
      return target;
    }
    ++target.steps;
  }
  return std::nullopt;
}

// The recent modes at the head of a display's submenu, under their heading.
QStringList RecentModesIn(const desktop::MenuNode& submenu) {
  QStringList recent;
  for (const desktop::MenuNode& item : submenu.children) {
    if (item.is_separator) break;
    if (item.enabled) recent << item.label;
  }
  return recent;
}

class GnomeShellHost : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::GnomeRigOptions options;
    options.shell = true;
    options.virtual_monitors = {std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    rig_ = std::make_unique<GnomeRig>(options);
    environment_ = ProgramEnvironment(rig_->Environment());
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
    input_.reset();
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

  // `size` in logical pixels, which are the monitor's at scale 1.
  QImage Shot(const std::string& name, QSize size = QSize(kWidth, kHeight)) {
    const std::filesystem::path png = std::filesystem::path(rig_->Folder()) / (name + ".png");
    std::filesystem::remove(png);
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                       "org.gnome.Shell.Screenshot", "ScreenshotArea");
    call << 0 << 0 << size.width() << size.height() << false
         << QString::fromStdString(png.string());
    const QDBusMessage reply = bus_->call(call, QDBus::Block, 20000);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  void KeepPart(const QImage& shot, QRect part, const std::string& what) const {
    KeepScreenshot(shot, part, shots_named_ + "-" + what);
  }

  // The pixels below the bar that changed from `before` once they have settled (the menu's
  // animation has ended), or nothing within the limit.
  std::optional<QRect> SettledChangeBelowTheBar(const QImage& before, QImage& now,
                                                std::chrono::milliseconds limit) {
    return SettledChange([this] { return Shot("menu"); }, before, kBelowTheBar, now, limit);
  }

  // The remote-desktop session first (the shell shows in its bar that the screen is shared),
  // then the bar as it is on the desktop (black; in the overview it shows the overview's grey),
  // settled: the same in two shots in a row, then the program and its icon, settled too.
  void StartTheProgramInTheBar(const std::string& program = QOZVAR_E2E_PROGRAM) {
    input_ = std::make_unique<MutterRemoteInput>(*bus_, QString::fromLatin1(kConnector));
    QImage before;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage now = Shot("before");
          const bool on_desktop = !now.isNull() && now.pixel(kWidth / 4, 4) == qRgb(0, 0, 0);
          if (!on_desktop) LeaveTheOverview();
          const bool settled = on_desktop && now == before;
          before = now;
          return settled;
        },
        std::chrono::seconds(40)))
        << "no steady top bar on the desktop";
    log_start_ = ShellLog().size();

    Environment program_environment = environment_;
    program_environment["QT_QPA_PLATFORM"] = "wayland";
    program_ = std::make_unique<TrayProgram>(program, rig_->Folder(), program_environment);
    std::optional<IconOnPanel> icon;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QImage now = Shot("icon");
          const std::optional<IconOnPanel> found = FindIcon(before, now, kWidth, kBarStrip);
          const bool settled = found && icon && found->area == icon->area && now == shown_;
          icon = found;
          shown_ = now;
          return settled;
        },
        std::chrono::seconds(20)))
        << "no icon in the top bar";
    icon_ = *icon;
  }

  // A left click on the icon, until the shell shows a menu below the bar. The shell opens it a
  // double-click time after the press; a click it has not yet placed is tried again.
  std::optional<QRect> OpenTheMenuWithAClick(QImage& opened) {
    std::optional<QRect> menu;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      input_->Click(icon_.area.center());
      menu = SettledChangeBelowTheBar(shown_, opened, std::chrono::seconds(3));
    }
    return menu;
  }

  std::optional<desktop::MenuNode> OurMenu() {
    const std::optional<desktop::MenuAddress> address = desktop::FindRegisteredMenu(*bus_);
    if (!address) return std::nullopt;
    return desktop::FetchMenu(*bus_, *address);
  }

  // The first display's submenu in the item's own menu.
  std::optional<desktop::MenuNode> DisplaySubmenu() {
    const std::optional<desktop::MenuNode> ours = OurMenu();
    if (!ours || ours->children.empty() || !ours->children.front().has_submenu) {
      return std::nullopt;
    }
    return ours->children.front();
  }

  // In the open menu: Down reaches the display's submenu, Right opens it in place on its first
  // mode, Down leads to the target and Return chooses it. The open submenu is kept as `shot`.
  void ChooseWithTheKeyboard(const QImage& opened, const KeyboardTarget& target,
                             const std::string& shot) {
    input_->PressKey(kKeyDown);
    input_->PressKey(kKeyRight);
    QImage listed;
    ASSERT_TRUE(SettledChangeBelowTheBar(opened, listed, std::chrono::seconds(5)).has_value())
        << "the display's item opens no submenu";
    const QRect whole = ChangedArea(shown_, listed, kBelowTheBar);
    if (!whole.isEmpty()) KeepPart(listed, whole.adjusted(-40, -kBarHeight, 40, 8), shot);
    for (int i = 0; i < target.steps; ++i) input_->PressKey(kKeyDown);
    input_->PressKey(kKeyReturn);
  }

  // The shell's question after a change at scale 2 (half the screen's size in logical pixels):
  // the desktop darkens behind it.
  void WaitForTheKeepDialog() {
    const QPoint desktop(kWidth / 8, kHeight * 7 / 8);
    QImage asked;
    ASSERT_TRUE(WaitUntil([&] {
      asked = Shot("keep", QSize(kWidth / 2, kHeight / 2));
      return !asked.isNull() && asked.size() == shown_.size() &&
             qGray(asked.pixel(desktop)) + 8 < qGray(shown_.pixel(desktop));
    })) << "no dialog asks whether to keep the change";
    KeepPart(asked, asked.rect(), "keep-dialog");
  }

  bool RunsAtScale(double scale) {
    const testing::ReportedState state = rig_->State();
    const testing::ReportedLogicalMonitor* logical = state.LogicalMonitorOf(kConnector);
    return logical && logical->scale == scale;
  }

  void ExpectNoComplaints() {
    const std::vector<std::string> complaints = ComplaintsAboutTheItem(ShellLog(), log_start_);
    std::string listed;
    for (const std::string& line : complaints) listed += line + "\n";
    EXPECT_TRUE(complaints.empty()) << "the shell logs:\n" << listed;
    EXPECT_EQ(program_->Log().find("QDBus"), std::string::npos) << program_->Log();
  }

  std::unique_ptr<GnomeRig> rig_;
  Environment environment_;
  std::optional<QDBusConnection> bus_;
  std::unique_ptr<MutterRemoteInput> input_;
  std::unique_ptr<TrayProgram> program_;
  std::size_t log_start_ = 0;
  std::string shots_named_ = "GnomeShell";
  QImage shown_;  // the screen with the icon in the bar and no menu open
  IconOnPanel icon_;
};

// Installed off the icon search path (in a prefix of its own) and on it (~/.local).
class GnomeShellIcon : public GnomeShellHost, public ::testing::WithParamInterface<bool> {};

TEST_P(GnomeShellIcon, ShowsTheIconOpensTheMenuBesideItAndSwitchesAModeThroughTheShellsMenu) {
  const bool on_icon_path = GetParam();
  if (on_icon_path) shots_named_ = "GnomeShell-OnIconPath";
  ASSERT_NO_FATAL_FAILURE(StartTheProgramInTheBar(
      on_icon_path ? InstallOnIconPath(QOZVAR_E2E_PROGRAM, environment_.at("HOME"))
                   : QOZVAR_E2E_PROGRAM));
  std::cout << "[ contrast ] " << shots_named_ << ": " << icon_.contrast << ":1 over "
            << icon_.area.width() << "x" << icon_.area.height() << " pixels at " << icon_.area.x()
            << "\n";
  RecordProperty("contrast", std::to_string(icon_.contrast));
  KeepPart(shown_, QRect(kWidth - 400, 0, 400, kBarStrip), "icon");
  EXPECT_GE(icon_.contrast, kLeastContrast);
  EXPECT_GE(icon_.area.height(), 12) << "the icon reads at bar size";

  // The shell's rendering of the menu, right below the icon.
  QImage opened;
  const std::optional<QRect> menu = OpenTheMenuWithAClick(opened);
  ASSERT_TRUE(menu.has_value()) << "no menu after a left click";
  EXPECT_GE(menu->height(), 100) << "a menu with the display's submenu";
  EXPECT_GE(menu->top(), kBarHeight);
  EXPECT_LE(menu->top(), icon_.area.bottom() + 16);
  EXPECT_LE(menu->left(), icon_.area.right() + 8);
  EXPECT_GE(menu->right(), icon_.area.left() - 8);
  KeepPart(opened, menu->adjusted(-40, -kBarHeight, 40, 8), "menu");

  const std::optional<desktop::MenuNode> display = DisplaySubmenu();
  ASSERT_TRUE(display.has_value()) << "no display submenu in the item's menu";
  const std::optional<KeyboardTarget> target = HiDpiModeIn(*display);
  ASSERT_TRUE(target.has_value()) << desktop::MenuToText(*display).toStdString();
  ASSERT_NO_FATAL_FAILURE(ChooseWithTheKeyboard(opened, *target, "submenu"));
  ASSERT_TRUE(WaitUntil([&] { return RunsAtScale(2); }))
      << "choosing " << target->label.toStdString() << " did not switch " << kConnector << ":\n"
      << rig_->GdbusState();

  // The shell asks whether to keep the new settings, with Keep Changes focused: a person who
  // presses Return keeps them, and only then does the shell store them.
  ASSERT_NO_FATAL_FAILURE(WaitForTheKeepDialog());
  input_->PressKey(kKeyReturn);
  const std::filesystem::path stored =
      std::filesystem::path(environment_.at("XDG_CONFIG_HOME")) / "monitors.xml";
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(stored).find("<scale>2</scale>") != std::string::npos;
  })) << "the shell stored no choice at scale 2 in "
      << stored;
  ExpectNoComplaints();
}

INSTANTIATE_TEST_SUITE_P(Installs, GnomeShellIcon, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "OnIconPath" : "OffIconPath");
});

// The shell asks whether to keep a choice made through its D-Bus interface and takes it back
// after about 20 s without an answer; the program then forgets the choice again.
TEST_F(GnomeShellHost, AChoiceNobodyKeepsIsTakenBackAndLeavesTheRecentModesAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(StartTheProgramInTheBar());
  QImage opened;
  ASSERT_TRUE(OpenTheMenuWithAClick(opened).has_value()) << "no menu after a left click";
  const std::optional<desktop::MenuNode> display = DisplaySubmenu();
  ASSERT_TRUE(display.has_value()) << "no display submenu in the item's menu";
  const QStringList recent_before = RecentModesIn(*display);
  const std::optional<KeyboardTarget> target = HiDpiModeIn(*display);
  ASSERT_TRUE(target.has_value()) << desktop::MenuToText(*display).toStdString();
  ASSERT_NO_FATAL_FAILURE(ChooseWithTheKeyboard(opened, *target, "chosen"));
  ASSERT_TRUE(WaitUntil([&] { return RunsAtScale(2); })) << rig_->GdbusState();
  std::optional<desktop::MenuNode> now = DisplaySubmenu();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(RecentModesIn(*now).value(0), target->label) << "the choice is recorded first";

  ASSERT_NO_FATAL_FAILURE(WaitForTheKeepDialog());
  ASSERT_TRUE(WaitUntil([&] { return RunsAtScale(1); }, std::chrono::seconds(40)))
      << "the shell did not take the choice back:\n"
      << rig_->GdbusState();
  EXPECT_TRUE(WaitUntil([&] {
    now = DisplaySubmenu();
    return now && RecentModesIn(*now) == recent_before;
  })) << "recent modes before: "
      << recent_before.join(", ").toStdString() << "\nnow:\n"
      << (now ? desktop::MenuToText(*now).toStdString() : std::string("(no menu)"));
  ExpectNoComplaints();
}

}  // namespace
}  // namespace qozvar::e2e
