// What the tests of the program in real panels share: screenshots of the private desktop, the
// menus that open on it (override-redirect windows larger than a tooltip), a click on the icon
// that opens one, and the panel's log.
#pragma once

#include <QImage>
#include <QPoint>
#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "e2e_fixture.h"

namespace qozvar::e2e {

// A person's pause between two steps in a panel's menu: panels re-read a menu once it has opened
// and drop what comes before.
inline constexpr std::chrono::milliseconds kPersonsPause{1000};

class PanelHostFixture : public EndToEnd {
 protected:
  // The whole screen, also kept as NAME.png in the desktop's folder.
  QImage Screenshot(const std::string& name);
  std::set<unsigned long> OverrideWindows();
  // A menu window that was not there in `known`.
  std::optional<desktop::WindowInfo> WaitForNewMenu(
      const std::set<unsigned long>& known,
      std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Clicks the icon until a menu opens: a panel that is still closing its last menu may swallow
  // a click, as it would a person's.
  std::optional<desktop::WindowInfo> OpenMenu(const QPoint& icon, unsigned int button);
  // The first enabled mode of `submenu` (the menu of `output`) that is not current and has the
  // current size (a panel keeps its place), with the number of Down presses from the first
  // enabled item to it (arrows skip disabled items and separators).
  struct ModeInMenu {
    XrandrMode mode;
    int steps = 0;
  };
  static std::optional<ModeInMenu> OtherModeOfTheSameSize(const desktop::MenuNode& submenu,
                                                          const XrandrOutput& output);
  // Waits until OUTPUT runs a mode titled as `mode` is.
  bool WaitUntilOutputRuns(const std::string& output, const XrandrMode& mode);
  // What the rig's process named NAME wrote (the panel, with whatever it started).
  std::string RigLog(const std::string& name = "panel") const;
};

}  // namespace qozvar::e2e
