#include "platform/qt/qt_status_bar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_menus.h"

namespace qozvar {

QtStatusItem::QtStatusItem() {
  tray_.setToolTip(QStringLiteral("Qoz-Var"));
  QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                   [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
  QObject::connect(&tray_menu_, &QMenu::aboutToHide, &tray_menu_, [this] {
    if (refill_on_close_) ShowItemsOf(wanted_);
  });
  tray_.setContextMenu(&tray_menu_);
}

// Closing an open menu lets a released menu waiting for that go (a destroyed QMenu no longer
// says it hides).
QtStatusItem::~QtStatusItem() { tray_menu_.hide(); }

void QtStatusItem::SetImage(const Image* image) {
  const auto* qt_image = dynamic_cast<const QtImage*>(image);
  if (qt_image == nullptr) {
    tray_.setIcon(QIcon());
    return;
  }
  const QIcon drawn = qt_image->ToIcon(QGuiApplication::palette().color(QPalette::WindowText));
  // A named theme icon lets the panel paint a template image in its own colour.
  if (qt_image->IsTemplate() && !qt_image->ThemeName().isEmpty()) {
    tray_.setIcon(QIcon::fromTheme(qt_image->ThemeName(), drawn));
  } else {
    tray_.setIcon(drawn);
  }
}

void QtStatusItem::SetVisible(bool visible) { tray_.setVisible(visible); }

// The tray highlights and sizes its icons itself.
void QtStatusItem::SetHighlightMode(bool /*highlight*/) {}
void QtStatusItem::SetLength(double /*length*/) {}

void QtStatusItem::SetMenu(PlatformMenu* menu) {
  auto* qt_menu = dynamic_cast<QtPlatformMenu*>(menu);
  wanted_ = qt_menu != nullptr ? qt_menu->Native() : nullptr;
  refill_on_close_ = tray_menu_.isVisible();
  if (!refill_on_close_) ShowItemsOf(wanted_);
}

void QtStatusItem::ShowItemsOf(QMenu* menu) {
  refill_on_close_ = false;
  // The items belong to the built menus, so clear() only takes them out.
  tray_menu_.clear();
  if (menu != nullptr) tray_menu_.addActions(menu->actions());
}

void QtStatusItem::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger || tray_menu_.isEmpty() || tray_menu_.isVisible()) {
    return;
  }
  tray_menu_.popup(QCursor::pos());
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<StatusItem> QtStatusBar::NewStatusItem(double /*length*/) {
  return std::make_unique<QtStatusItem>();
}

void QtStatusBar::RemoveStatusItem(StatusItem& item) {
  if (auto* qt_item = dynamic_cast<QtStatusItem*>(&item)) qt_item->Remove();
}

}  // namespace qozvar
