// The status item on QSystemTrayIcon: a StatusNotifierItem over D-Bus where the desktop runs a
// watcher, else an icon in the XEmbed tray.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/toolkit.h"

namespace qozvar {

class QtStatusItem final : public StatusItem {
 public:
  QtStatusItem();

  void SetImage(const Image* image) override;
  void SetVisible(bool visible) override;
  void SetHighlightMode(bool highlight) override;
  void SetLength(double length) override;
  void SetMenu(PlatformMenu* menu) override;

  QSystemTrayIcon& TrayIcon() { return tray_; }
  void Remove() { tray_.hide(); }

 private:
  // A click on the icon opens the menu too, as in a menu bar; the tray shows it itself on
  // the context click.
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon tray_;
  QPointer<QMenu> menu_;
};

// Always there: the tray icon appears as soon as the desktop offers a place for it.
class QtStatusBar final : public StatusBar {
 public:
  std::unique_ptr<StatusItem> NewStatusItem(double length) override;
  void RemoveStatusItem(StatusItem& item) override;
};

}  // namespace qozvar
