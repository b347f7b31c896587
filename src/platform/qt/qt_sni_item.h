// The status item as an org.kde.StatusNotifierItem of our own over D-Bus, with its menu as
// com.canonical.dbusmenu, so that a tray host gets the icon by name with the folder that holds
// it, draws the menu itself on either click, and can read every property the item lists.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <functional>

#include "platform/qt/qt_dbus_menu.h"
#include "platform/qt/qt_dbus_types.h"

namespace qozvar {

// The well-known name, and interface, of the watcher that tray hosts run.
inline constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

class QtSniItem final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconThemePath READ IconThemePath)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(QList<qozvar::SniPixmap> IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ EmptyName)
  Q_PROPERTY(QList<qozvar::SniPixmap> OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ EmptyName)
  Q_PROPERTY(QList<qozvar::SniPixmap> AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ EmptyName)
  Q_PROPERTY(qozvar::SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  // `menu` outlives the item; `open_own_menu` shows the program's own menu at a point of the
  // screen, for a host that asks the item to show it rather than drawing it, and says false
  // when the program cannot place a menu itself: the host's call then fails, which tells hosts
  // such as Plasma to draw the item's menu instead.
  QtSniItem(QMenu& menu, std::function<bool(QPoint)> open_own_menu);
  ~QtSniItem() override;

  // Puts the item and its menu on the session bus; false when there is no bus or the paths
  // are taken. Then RegisterWithWatcher each time a watcher appears.
  bool Export();
  void RegisterWithWatcher();

  // `icon_name` is looked up in `theme_folder` first; `pixmaps` serve hosts that find no icon
  // of that name.
  void SetIcon(const QString& icon_name, const QString& theme_folder, const SniPixmaps& pixmaps);
  void SetActive(bool active);
  QtDBusMenu& DBusMenu() { return dbus_menu_; }

  QString Category() const { return QStringLiteral("Hardware"); }
  QString Id() const { return QStringLiteral("qoz-var"); }
  QString Title() const { return QStringLiteral("Qoz-Var"); }
  QString Status() const;
  // No window of ours stands for the item.
  int WindowId() const { return 0; }
  QString IconThemePath() const { return theme_folder_; }
  QString IconName() const { return icon_name_; }
  SniPixmaps IconPixmap() const { return pixmaps_; }
  QString EmptyName() const { return {}; }
  SniPixmaps NoPixmaps() const { return {}; }
  SniToolTip ToolTip() const;
  // Hosts that draw the menu themselves show it on a plain click too, as a menu bar does.
  bool ItemIsMenu() const { return true; }
  QDBusObjectPath Menu() const;

 public slots:
  void ContextMenu(int x, int y) { OpenOwnMenu(x, y); }
  void Activate(int x, int y) { OpenOwnMenu(x, y); }
  void SecondaryActivate(int /*x*/, int /*y*/) {}
  void Scroll(int /*delta*/, const QString& /*orientation*/) {}
  void ProvideXdgActivationToken(const QString& /*token*/) {}

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);
  void NewIconThemePath(const QString& icon_theme_path);
  void NewMenu();

 private:
  void OpenOwnMenu(int x, int y);

  QDBusConnection bus_;
  QtDBusMenu dbus_menu_;
  std::function<bool(QPoint)> open_own_menu_;
  bool exported_ = false;
  bool active_ = true;
  QString icon_name_;
  QString theme_folder_;
  SniPixmaps pixmaps_;
};

}  // namespace qozvar
