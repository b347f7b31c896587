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
  ~QtStatusItem() override;

  void SetImage(const Image* image) override;
  void SetVisible(bool visible) override;
  void SetHighlightMode(bool highlight) override;
  void SetLength(double length) override;
  // The tray's menu shows the items of `menu`; an open one keeps its items until it closes.
  void SetMenu(PlatformMenu* menu) override;

  QSystemTrayIcon& TrayIcon() { return tray_; }
  void Remove() { tray_.hide(); }

 private:
  // A click on the icon opens the menu too, as in a menu bar; the tray shows it itself on
  // the context click.
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void ShowItemsOf(QMenu* menu);

  // The one menu the tray ever gets; each rebuild only refills it. Handing the tray a new menu
  // makes Qt's D-Bus tray delete the exported menu's adaptor while shells' calls to it may still
  // be queued, and those calls then reach the deleted adaptor.
  QMenu tray_menu_;
  QPointer<QMenu> wanted_;  // whose items the tray menu shows once closed
  bool refill_on_close_ = false;
  QSystemTrayIcon tray_;  // after tray_menu_: goes first
};

// Always there: the tray icon appears as soon as the desktop offers a place for it.
class QtStatusBar final : public StatusBar {
 public:
  std::unique_ptr<StatusItem> NewStatusItem(double length) override;
  void RemoveStatusItem(StatusItem& item) override;
};

}  // namespace qozvar
