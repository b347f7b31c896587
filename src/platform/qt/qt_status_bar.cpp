#include "platform/qt/qt_status_bar.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_menu_placement.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_work_area.h"

namespace qozvar {

namespace {

// A Wayland client cannot put a window at a point of the screen: its menu would open as a
// window wherever the compositor puts one.
bool CanPlaceOwnMenu() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WatcherPresent() {
  const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus != nullptr && bus->isServiceRegistered(QString::fromLatin1(kWatcherService)).value();
}

// The fallback pixmaps of the item: the drawing at its own size and at the small sizes panels
// use most.
QList<QImage> PixmapSizes(const QImage& image) {
  QList<QImage> sizes;
  for (const int side : {16, 22}) {
    if (side < image.width()) {
      sizes.append(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }
  sizes.append(image);
  return sizes;
}

}  // namespace

QtStatusItem::QtStatusItem(const QString& icon_theme_folder)
    : icon_theme_folder_(icon_theme_folder),
      host_(TraitsOfSessionTrayHost()),
      sni_(tray_menu_,
           [this](QPoint point) {
             if (!CanPlaceOwnMenu()) return false;
             PopUpBeside(QRect(ClickPoint(point, QCursor::pos()), QSize(1, 1)));
             return true;
           }),
      watcher_(QString::fromLatin1(kWatcherService), QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForOwnerChange) {
  QObject::connect(&tray_menu_, &QMenu::aboutToHide, &tray_menu_, [this] {
    if (refill_on_close_) ShowItemsOf(wanted_);
  });
  if (!icon_theme_folder_.isEmpty()) sni_.DBusMenu().SetIconThemePath({icon_theme_folder_});
  sni_.DBusMenu().SetShowsShortcuts(host_.takes_menu_shortcuts);
  QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &tray_menu_,
                   [this](const QString&, const QString&, const QString& owner) {
                     // A watcher gone may have been replaced by another by the time this runs.
                     if (!owner.isEmpty()) {
                       FollowWatcher(true);
                     } else if (!WatcherPresent()) {
                       FollowWatcher(false);
                     }
                   });
  FollowWatcher(WatcherPresent());
}

// Closing an open menu lets a released menu waiting for that go (a destroyed QMenu no longer
// says it hides).
QtStatusItem::~QtStatusItem() { tray_menu_.hide(); }

void QtStatusItem::FollowWatcher(bool present) {
  if (removed_) return;
  if (present) {
    xembed_.reset();
    sni_.RegisterWithWatcher();
  } else {
    ShowInXEmbedTray();
  }
}

// Qt settles on its first tray icon whether its icons go over D-Bus; made only while no watcher
// is there, this one always goes to the XEmbed tray and never registers a second item.
void QtStatusItem::ShowInXEmbedTray() {
  if (xembed_) return;
  xembed_ = std::make_unique<QSystemTrayIcon>();
  xembed_->setToolTip(QStringLiteral("Qoz-Var"));
  xembed_->setIcon(xembed_image_);
  // Either click opens the menu beside the icon, as in a menu bar; left to Qt, a context menu
  // would open at the pointer, over the panel.
  QObject::connect(xembed_.get(), &QSystemTrayIcon::activated, &tray_menu_,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     const bool click =
                         reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context;
                     if (click && xembed_) PopUpBeside(xembed_->geometry());
                   });
  xembed_->setVisible(visible_);
}

void QtStatusItem::SetImage(const Image* image) {
  const auto* qt_image = dynamic_cast<const QtImage*>(image);
  if (qt_image == nullptr) {
    xembed_image_ = QIcon();
    sni_.SetIcon({}, {}, {});
  } else {
    // Pixmaps are drawn as they are, on whatever panel holds them.
    const QImage drawn =
        qt_image->IsTemplate() ? OutlinedForAnyBackground(qt_image->Pixels()) : qt_image->Pixels();
    xembed_image_ = IconOfPixels(drawn);
    // A named template icon lets the host paint it in the panel's own colour.
    const bool named = qt_image->IsTemplate() && !qt_image->ThemeName().isEmpty() &&
                       !icon_theme_folder_.isEmpty() && host_.recolours_named_icons;
    sni_.SetIcon(named ? qt_image->ThemeName() : QString(), named ? icon_theme_folder_ : QString(),
                 ToSniPixmaps(PixmapSizes(drawn)));
  }
  if (xembed_) xembed_->setIcon(xembed_image_);
}

void QtStatusItem::SetVisible(bool visible) {
  visible_ = visible;
  sni_.SetActive(visible);
  if (xembed_) xembed_->setVisible(visible);
}

// The tray sizes its icons itself.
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
  sni_.DBusMenu().Changed();
}

void QtStatusItem::PopUpBeside(const QRect& anchor) {
  if (tray_menu_.isEmpty() || tray_menu_.isVisible()) return;
  const QRect icon = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
  const QScreen* screen = QGuiApplication::screenAt(icon.center());
  if (screen == nullptr) {
    tray_menu_.popup(icon.bottomLeft());
    return;
  }
  const QRect area = FreeAreaBeside(WorkAreaOf(*screen), TopLevelWindowAt(*screen, icon.center()));
  tray_menu_.popup(MenuCorner(icon, area, tray_menu_.sizeHint()));
}

void QtStatusItem::Remove() {
  removed_ = true;
  if (xembed_) xembed_->hide();
  sni_.SetActive(false);
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<StatusItem> QtStatusBar::NewStatusItem(double /*length*/) {
  return std::make_unique<QtStatusItem>(icon_theme_folder_);
}

void QtStatusBar::RemoveStatusItem(StatusItem& item) {
  if (auto* qt_item = dynamic_cast<QtStatusItem*>(&item)) qt_item->Remove();
}

}  // namespace qozvar
