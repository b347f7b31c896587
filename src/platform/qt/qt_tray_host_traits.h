// What the session's tray host does with an item, as far as the item must know it: hosts tell
// nothing of themselves over D-Bus, so the desktop named in XDG_CURRENT_DESKTOP stands for its
// panel.
#pragma once

#include <QString>

namespace qozvar {

struct TrayHostTraits {
  // The host paints an icon named to it in its panel's colour (GTK's symbolic icons, Plasma's
  // colour scheme). MATE's tray draws the file as it is, black on a dark theme too, and
  // Cinnamon's takes a name with "symbolic" in its path for a theme name it then cannot find:
  // those get the pixmap, which reads on any panel.
  bool recolours_named_icons = true;
  // The host's menu takes a key shortcut without complaint. Cinnamon's (built by xapp-sn-watcher
  // without an accelerator group) logs two GTK criticals each time it fills the menu and shows
  // nothing.
  bool takes_menu_shortcuts = true;
};

// `current_desktop` as XDG_CURRENT_DESKTOP gives it: names separated by colons.
TrayHostTraits TraitsOfTrayHost(const QString& current_desktop);

// The traits of the host of this session.
TrayHostTraits TraitsOfSessionTrayHost();

}  // namespace qozvar
