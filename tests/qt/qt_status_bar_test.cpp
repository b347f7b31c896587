// The status item in the XEmbed tray (no watcher on the bus): its menu, its icon, and a click
// that opens the menu.
#include "platform/qt/qt_status_bar.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_menus.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

constexpr int kMenu = 0;

QList<QAction*> BuiltItems() {
  return static_cast<QtPlatformMenu*>(Toolkit().NativeMenu(kMenu))->Native()->actions();
}

// The item's icon in the XEmbed tray, where it goes without a watcher; null when it is not there.
QSystemTrayIcon* XEmbedIconOf(StatusItem& item) {
  return static_cast<QtStatusItem&>(item).XEmbedIcon();
}

void BuildMenu(const char* quit_text) {
  Toolkit().NewPopupMenu(kMenu);
  Toolkit().BeginSubmenu("DUMMY0");
  Toolkit().AppendMenuItem(2000, "1280x720 @ 60 Hz");
  Toolkit().EndSubmenu();
  Toolkit().AppendMenuItem(4, quit_text);
}

TEST(QtStatusItem, ShowsItsMenusItemsAndOpensThemBesideTheIconOnEitherClick) {
  StatusBar* bar = Toolkit().SystemStatusBar();
  ASSERT_NE(bar, nullptr);
  auto item = bar->NewStatusItem(kSquareStatusItemLength);
  ASSERT_NE(item, nullptr);
  BuildMenu("Quit\tCmd+Q");
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  item->SetVisible(true);

  QSystemTrayIcon* tray = XEmbedIconOf(*item);
  ASSERT_NE(tray, nullptr) << "without a watcher the icon goes to the XEmbed tray";
  QMenu* shown = &static_cast<QtStatusItem&>(*item).TrayMenu();
  EXPECT_EQ(shown->actions(), BuiltItems());
  // Qt would open a context menu of its own at the pointer, over the panel.
  EXPECT_EQ(tray->contextMenu(), nullptr);
  for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}) {
    emit tray->activated(reason);
    ProcessQtEvents();
    EXPECT_TRUE(shown->isVisible()) << reason;
    shown->hide();
  }

  bar->RemoveStatusItem(*item);
  EXPECT_FALSE(tray->isVisible());
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

// A rebuild while the menu is open: the user keeps seeing the old items, whose menu lives on
// until the tray's menu closes; the tray's menu stays the same one throughout.
TEST(QtStatusItem, KeepsAnOpenMenuAsItIsUntilItClosesThenShowsTheRebuild) {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  BuildMenu("Quit");
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  ASSERT_NE(XEmbedIconOf(*item), nullptr) << "without a watcher the icon goes to the XEmbed tray";
  QMenu* shown = &static_cast<QtStatusItem&>(*item).TrayMenu();
  const QList<QAction*> old_items = BuiltItems();
  QPointer<QMenu> old_menu = static_cast<QtPlatformMenu*>(Toolkit().NativeMenu(kMenu))->Native();
  QPointer<QMenu> old_submenu = old_items[0]->menu();
  shown->popup(QPoint(10, 10));
  old_submenu->popup(QPoint(40, 10));
  ProcessQtEvents();
  ASSERT_TRUE(shown->isVisible());

  BuildMenu("Quit now");
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  ProcessQtEvents();
  EXPECT_FALSE(old_menu.isNull());
  EXPECT_EQ(shown->actions(), old_items);

  shown->hide();
  old_submenu->hide();
  ProcessQtEvents();
  EXPECT_TRUE(old_menu.isNull());
  EXPECT_TRUE(old_submenu.isNull());
  EXPECT_EQ(shown->actions(), BuiltItems());

  item.reset();
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

TEST(QtStatusItem, ShowsATemplateIconEvenWhenTheThemeLacksItsName) {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  QtImage icon = testing::BlackTemplateIcon();
  icon.SetThemeName(QStringLiteral("qoz-var-test-no-such-icon-symbolic"));
  item->SetImage(&icon);
  QSystemTrayIcon* tray = XEmbedIconOf(*item);
  ASSERT_NE(tray, nullptr) << "without a watcher the icon goes to the XEmbed tray";
  EXPECT_FALSE(tray->icon().isNull());
  item->SetImage(nullptr);
  EXPECT_TRUE(tray->icon().isNull());
}

}  // namespace
}  // namespace qozvar
