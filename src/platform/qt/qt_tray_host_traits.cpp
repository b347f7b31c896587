/*
 * Starts from traits that are all true and clears those a listed desktop cannot honour, so an
 * unknown desktop keeps the defaults.
 */
#include "platform/qt/qt_tray_host_traits.h"

#include <QStringList>
#include <QtGlobal>

namespace qozvar {

TrayHostTraits TraitsOfTrayHost(const QString& current_desktop) {
  TrayHostTraits traits;
  // Every name is checked, so order is irrelevant; an unset variable yields no names.
  for (const QString& desktop : current_desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (desktop.compare(QLatin1String("MATE"), Qt::CaseInsensitive) == 0) {
      traits.recolours_named_icons = false;
    } else if (desktop.compare(QLatin1String("X-Cinnamon"), Qt::CaseInsensitive) == 0) {
      traits.recolours_named_icons = false;
      traits.takes_menu_shortcuts = false;
    }
  }
  return traits;
}

TrayHostTraits TraitsOfSessionTrayHost() {
  return TraitsOfTrayHost(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

}  // namespace qozvar
