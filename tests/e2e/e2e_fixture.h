// The fixture of the end-to-end tests: a private desktop with two displays, the installed
// program on it, and the means a person or a desktop shell has to look at it and drive it.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbus_menu.h"
#include "desktop_session.h"
#include "x_windows.h"
#include "xrandr_state.h"

namespace qozvar::e2e {

inline constexpr const char* kRecentHeader = "Most recent display modes";

struct ModeItem {
  std::string title;
  bool checked = false;
  bool operator==(const ModeItem&) const = default;
};

// A display's submenu split into its two sections.
struct DisplaySubmenu {
  bool has_recent_header = false;
  bool recent_header_enabled = false;
  std::vector<ModeItem> recent;  // most recent first
  std::vector<ModeItem> modes;   // the catalogue, separators left out
};

DisplaySubmenu SplitDisplaySubmenu(const desktop::MenuNode& submenu);
std::vector<std::string> TopLevelLabels(const desktop::MenuNode& menu);  // "----" for separators

// The program under test: bin/qoz-var of the prefix named by QOZVAR_E2E_PREFIX (a package's
// contents unpacked, say), else of the prefix that the tests' own install step fills. The
// end-to-end tests of this folder run it in place of QOZVAR_E2E_PROGRAM.
std::string ProgramUnderTest();

// The menu of the program's tray item once it offers its Quit item; nothing when that does not
// happen within ten seconds.
std::optional<desktop::MenuAddress> WaitForProgramMenu(const QDBusConnection& bus);

class EndToEnd : public ::testing::Test {
 protected:
  void TearDown() override;

  void StartDesktop(const DesktopOptions& options = {});
  // Starts the program (by default the one installed for the tests); with a tray watcher, waits
  // until its menu is readable over D-Bus. `changes` replace variables of the desktop's
  // environment for this run.
  void Launch(const Environment& changes = {}, const std::string& executable = ProgramUnderTest());
  // Chooses Quit and returns the exit status once the program has ended.
  std::optional<int> QuitByMenu();

  std::optional<desktop::MenuNode> Menu();
  // The menu as text, for failure messages.
  std::string MenuDump();
  // Chooses the item at this label path of the menu as it is now; fails the test when absent.
  void Choose(const QStringList& labels);
  std::vector<XrandrOutput> Outputs() const;
  std::optional<DisplaySubmenu> SubmenuOf(const std::string& display);
  // Viewable windows of the program, and of any of its dialogs (managed top-level windows).
  std::vector<desktop::WindowInfo> ProgramWindows();
  std::vector<desktop::WindowInfo> ProgramDialogs();
  std::filesystem::path RecentModesFile() const;
  // The dialog that asks whether to keep a new mode, once it is shown; nothing when no dialog of
  // the program comes within ten seconds.
  std::optional<desktop::WindowInfo> WaitForKeepDialog();
  // Keeps the new mode the dialog asks about with Alt+K, as a person would, and waits until
  // the dialog has gone; fails the test when there is no dialog.
  void KeepNewMode();

  std::unique_ptr<VirtualDesktop> desktop_;
  std::unique_ptr<TrayProgram> program_;
  std::unique_ptr<desktop::XDisplay> x_;
  std::optional<QDBusConnection> bus_;

 private:
  DesktopOptions options_;
  std::optional<desktop::MenuAddress> address_;
};

}  // namespace qozvar::e2e
