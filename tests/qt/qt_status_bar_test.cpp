// The status item on QSystemTrayIcon: its menu, its icon, and a click that opens the menu.
#include "platform/qt/qt_status_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_menus.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

constexpr int kMenu = 0;

TEST(QtStatusItem, TakesItsMenuAndOpensItOnAPlainClickToo) {
  StatusBar* bar = Toolkit().SystemStatusBar();
  ASSERT_NE(bar, nullptr);
  auto item = bar->NewStatusItem(kSquareStatusItemLength);
  ASSERT_NE(item, nullptr);
  Toolkit().NewPopupMenu(kMenu);
  Toolkit().AppendMenuItem(4, "Quit\tCmd+Q");
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  item->SetVisible(true);

  QSystemTrayIcon& tray = static_cast<QtStatusItem&>(*item).TrayIcon();
  QMenu* menu = static_cast<QtPlatformMenu*>(Toolkit().NativeMenu(kMenu))->Native();
  EXPECT_EQ(tray.contextMenu(), menu);
  emit tray.activated(QSystemTrayIcon::Trigger);
  ProcessQtEvents();
  EXPECT_TRUE(menu->isVisible());
  menu->hide();

  bar->RemoveStatusItem(*item);
  EXPECT_FALSE(tray.isVisible());
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

TEST(QtStatusItem, ShowsATemplateIconEvenWhenTheThemeLacksItsName) {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  QImage pixels(32, 32, QImage::Format_RGBA8888);
  pixels.fill(QColor(0, 0, 0, 255));
  QtImage icon(pixels, 16, 16);
  icon.SetTemplate(true);
  icon.SetThemeName(QStringLiteral("qoz-var-test-no-such-icon-symbolic"));
  item->SetImage(&icon);
  QSystemTrayIcon& tray = static_cast<QtStatusItem&>(*item).TrayIcon();
  EXPECT_FALSE(tray.icon().isNull());
  item->SetImage(nullptr);
  EXPECT_TRUE(tray.icon().isNull());
}

}  // namespace
}  // namespace qozvar
