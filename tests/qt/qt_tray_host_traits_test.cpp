// What the item does differently for the tray hosts that do not recolour named icons or that
// complain about menu shortcuts, read from the desktop the session names.
#include "platform/qt/qt_tray_host_traits.h"

#include <gtest/gtest.h>

namespace qozvar {
namespace {

struct HostCase {
  const char* current_desktop;
  bool recolours_named_icons;
  bool takes_menu_shortcuts;
};

TEST(TrayHostTraits, FollowTheDesktopThatTheSessionNames) {
  const HostCase cases[] = {
      {"", true, true},
      {"KDE", true, true},
      {"XFCE", true, true},
      {"ubuntu:GNOME", true, true},
      {"MATE", false, true},
      {"mate", false, true},
      {"X-Cinnamon", false, false},
      {"Budgie:GNOME", true, true},
      {"X-Cinnamon-Extra", true, true},
      {"GNOME:X-Cinnamon", false, false},
      {"::MATE::", false, true},
  };
  for (const HostCase& host : cases) {
    const TrayHostTraits traits = TraitsOfTrayHost(QString::fromLatin1(host.current_desktop));
    EXPECT_EQ(traits.recolours_named_icons, host.recolours_named_icons) << host.current_desktop;
    EXPECT_EQ(traits.takes_menu_shortcuts, host.takes_menu_shortcuts) << host.current_desktop;
  }
}

}  // namespace
}  // namespace qozvar
