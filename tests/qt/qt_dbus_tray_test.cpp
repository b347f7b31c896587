// The tray's menu as a desktop shell reads it over D-Bus, while the program rebuilds it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "dbus_menu.h"
#include "platform/qt/qt_status_bar.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

constexpr int kMenu = 0;
constexpr int kRebuilds = 1000;

void BuildMenu(int round) {
  MenuServices& menus = Toolkit();
  menus.NewPopupMenu(kMenu);
  menus.BeginSubmenu("DUMMY0");
  menus.AppendMenuItem(2000 + round, "1280x720 @ 60 Hz");
  menus.EndSubmenu();
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(4, "Round " + std::to_string(round));
}

// On a connection of its own, in a thread of its own (the tray answers from the main thread):
// finds the tray's menu, then reads it whole again and again until told to stop, and keeps the
// last reading.
class Shell {
 public:
  Shell() : thread_([this] { Run(); }) {}
  ~Shell() {
    Stop();
    thread_.join();
  }

  bool found() const { return found_; }
  // Valid once stopped.
  const std::optional<desktop::MenuNode>& last_reading() const { return last_; }
  void Stop() {
    stop_ = true;
    // The tray answers the shell's last calls only while the main thread dispatches.
    while (!done_) ProcessQtEvents();
  }

 private:
  void Run() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("shell"));
    std::optional<desktop::MenuAddress> address;
    while (!stop_ && !address) address = desktop::FindRegisteredMenu(bus);
    found_ = address.has_value();
    while (!stop_ && address) {
      desktop::FetchMenu(bus, *address);
    }
    if (address) last_ = desktop::FetchMenu(bus, *address);
    done_ = true;
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> found_{false};
  std::atomic<bool> done_{false};
  std::optional<desktop::MenuNode> last_;
  std::thread thread_;
};

TEST(QtDBusTray, ShellsReadTheMenuSafelyWhileItIsRebuilt) {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  ASSERT_NE(item, nullptr);
  BuildMenu(0);
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  item->SetVisible(true);

  Shell shell;
  for (int waited = 0; !shell.found() && waited < 10000; ++waited) {
    ProcessQtEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(shell.found()) << "the tray never registered with the watcher";
  for (int round = 1; round <= kRebuilds; ++round) {
    // The shell's next call arrives and waits for the main thread while the menu is rebuilt.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BuildMenu(round);
    item->SetMenu(Toolkit().NativeMenu(kMenu));
    ProcessQtEvents();
  }
  shell.Stop();

  ASSERT_TRUE(shell.last_reading().has_value());
  const desktop::MenuNode& menu = *shell.last_reading();
  EXPECT_NE(desktop::FindByLabelPath(menu, {"DUMMY0", "1280x720 @ 60 Hz"}), nullptr)
      << desktop::MenuToText(menu).toStdString();
  EXPECT_NE(desktop::FindByLabelPath(menu, {"Round " + QString::number(kRebuilds)}), nullptr)
      << desktop::MenuToText(menu).toStdString();

  Toolkit().SystemStatusBar()->RemoveStatusItem(*item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

}  // namespace
}  // namespace qozvar
