// The status item: a StatusNotifierItem of our own over D-Bus whenever the session has a
// StatusNotifierWatcher, else Qt's icon in the XEmbed tray. It follows the watcher: it registers
// each time one appears (a host started after the program, a restarted host) and goes back to
// the XEmbed tray while there is none.
#pragma once

#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/qt/qt_sni_item.h"
#include "platform/qt/qt_tray_host_traits.h"
#include "platform/toolkit.h"

namespace qozvar {

class QtStatusItem final : public StatusItem {
 public:
  // `icon_theme_folder` holds our icons by name (share/icons), "" when there is none.
  explicit QtStatusItem(const QString& icon_theme_folder);
  ~QtStatusItem() override;

  void SetImage(const Image* image) override;
  void SetVisible(bool visible) override;
  void SetLength(double length) override;
  // The tray's menu shows the items of `menu`; one the program shows itself keeps its items
  // while it is open.
  void SetMenu(PlatformMenu* menu) override;

  // The icon in the XEmbed tray; null while the item is registered with a watcher.
  QSystemTrayIcon* XEmbedIcon() { return xembed_.get(); }
  QMenu& TrayMenu() { return tray_menu_; }
  QtSniItem& Sni() { return sni_; }
  void Remove();

 private:
  void FollowWatcher(bool present);
  void ShowInXEmbedTray();
  // The program's own menu, opened beside `anchor` (the icon, or the point a host names).
  void PopUpBeside(const QRect& anchor);
  void ShowItemsOf(QMenu* menu);

  // The one menu the tray ever gets; each rebuild only refills it, so hosts keep one menu
  // object and a menu open on screen is never deleted under the user.
  QMenu tray_menu_;
  QPointer<QMenu> wanted_;  // whose items the tray menu shows once closed
  bool refill_on_close_ = false;
  QString icon_theme_folder_;
  TrayHostTraits host_;
  bool visible_ = false;
  bool removed_ = false;
  QIcon xembed_image_;
  QtSniItem sni_;
  QDBusServiceWatcher watcher_;
  std::unique_ptr<QSystemTrayIcon> xembed_;  // last: goes first
};

class QtStatusBar final : public StatusBar {
 public:
  // Where our icons are installed by name; read by items made afterwards.
  void SetIconThemeFolder(const QString& folder) { icon_theme_folder_ = folder; }

  std::unique_ptr<StatusItem> NewStatusItem(double length) override;
  void RemoveStatusItem(StatusItem& item) override;

 private:
  QString icon_theme_folder_;
};

}  // namespace qozvar
