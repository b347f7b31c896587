/*
 * Puts a status item and its menu on the session bus as two objects, announces the item to the
 * watcher and signals hosts when its icon or status changes. The setters store what the property
 * getters return, then emit. Clicks arrive through the slots in the header and end in OpenOwnMenu.
 */
#include "platform/qt/qt_sni_item.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace qozvar {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr QDBusConnection::RegisterOptions kExported = QDBusConnection::ExportAllSlots |
                                                       QDBusConnection::ExportAllSignals |
                                                       QDBusConnection::ExportAllProperties;

}  // namespace

QtSniItem::QtSniItem(QMenu& menu, std::function<bool(QPoint)> open_own_menu)
    : bus_(QDBusConnection::sessionBus()),
      dbus_menu_(menu),
      open_own_menu_(std::move(open_own_menu)) {
  RegisterTrayDBusTypes();
}

QtSniItem::~QtSniItem() {
  // Without a successful Export neither path is ours, and another object on this shared connection
  // may hold them.
  if (!exported_) return;
  bus_.unregisterObject(QString::fromLatin1(kMenuPath));
  bus_.unregisterObject(QString::fromLatin1(kItemPath));
}

bool QtSniItem::Export() {
  if (exported_) return true;
  if (!bus_.isConnected()) return false;
  if (!bus_.registerObject(QString::fromLatin1(kMenuPath), &dbus_menu_, kExported)) return false;
  if (!bus_.registerObject(QString::fromLatin1(kItemPath), this, kExported)) {
    // Undone so that a later Export can start afresh; a menu path still taken would make its first
    // registration fail.
    bus_.unregisterObject(QString::fromLatin1(kMenuPath));
    return false;
  }
  exported_ = true;
  return true;
}

void QtSniItem::RegisterWithWatcher() {
  if (!Export()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
      QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"));
  // The item lives at the path hosts look at by default, under our unique name.
  call << bus_.baseService();
  // The reply is not awaited, so a missing watcher neither blocks the caller nor is reported.
  bus_.asyncCall(call);
}

void QtSniItem::SetIcon(const QString& icon_name, const QString& theme_folder,
                        const SniPixmaps& pixmaps) {
  // Compared before the field is overwritten. Both signals wait until all three fields are stored,
  // since a host answers them by reading the properties back.
  const bool new_folder = theme_folder != theme_folder_;
  icon_name_ = icon_name;
  theme_folder_ = theme_folder;
  pixmaps_ = pixmaps;
  if (new_folder) emit NewIconThemePath(theme_folder_);
  emit NewIcon();
}

void QtSniItem::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  emit NewStatus(Status());
}

QString QtSniItem::Status() const {
  return active_ ? QStringLiteral("Active") : QStringLiteral("Passive");
}

SniToolTip QtSniItem::ToolTip() const { return {{}, {}, Title(), {}}; }

QDBusObjectPath QtSniItem::Menu() const { return QDBusObjectPath(QString::fromLatin1(kMenuPath)); }

void QtSniItem::OpenOwnMenu(int x, int y) {
  // The callback runs first in every case; an error reply needs a D-Bus call to answer, so a
  // direct call ends here even when no menu opened.
  if (open_own_menu_(QPoint(x, y)) || !calledFromDBus()) return;
  sendErrorReply(QDBusError::NotSupported,
                 QStringLiteral("this item cannot place a menu on this display; show its Menu"));
}

}  // namespace qozvar
