// Menus built through MenuServices, read back as the QMenu and QActions the tray shows.
#include "platform/qt/qt_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

#include "platform/qt/qt_images.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

constexpr int kMenu = 0;

// Null when the number has no menu, since a dynamic_cast of null gives null, and also when the
// menu is not the Qt kind. Tests that go on to call actions() rely on the menu having been built.
QMenu* NativeQMenu(int number) {
  auto* menu = dynamic_cast<QtPlatformMenu*>(Toolkit().NativeMenu(number));
  return menu != nullptr ? menu->Native() : nullptr;
}

// An action without the property reads as 0, because an invalid QVariant converts to 0.
qlonglong IdOf(const QAction* action) { return action->property("qozvar_id").toLongLong(); }

// The status menu's shape: a display submenu with a checked and a disabled mode, the fixed
// items around separators, Quit with its shortcut.
void BuildSampleMenu() {
  MenuServices& menus = Toolkit();
  menus.NewPopupMenu(kMenu);
  // Items appended from here to EndSubmenu land in the submenu; those after it go to the top level
  // again. The top level thus holds four entries: submenu, separator, About and Quit.
  menus.BeginSubmenu("&Dell U2720Q");
  menus.AppendMenuItem(2000, "2560x1440 @ 60 Hz");
  menus.AppendMenuItem(2001, "1920x1080 @ 60 Hz");
  menus.EndSubmenu();
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(1, "&About Qoz-Var...");
  menus.AppendMenuItem(4, "Quit\tCmd+Q");
  // Both calls name the top menu although the two ids sit in its submenu, so the lookup by id has
  // to go down into submenus.
  menus.SetMenuItemChecked(kMenu, 2000, true);
  menus.SetMenuItemDisabled(kMenu, 2001, true);
}

class QtMenusTest : public ::testing::Test {
 protected:
  // Every test uses the same menu number on the one shared toolkit, so the menu is released here
  // and events are run to let pending deletions finish before the next test.
  void TearDown() override {
    Toolkit().ReleaseMenu(kMenu);
    ProcessQtEvents();
    while (Toolkit().HasMenu(kMenu)) Toolkit().ReleaseMenu(kMenu);
  }
};

TEST_F(QtMenusTest, ShowsItemsAsActionsWithTitlesIdsChecksAndShortcuts) {
  BuildSampleMenu();
  QMenu* menu = NativeQMenu(kMenu);
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> top = menu->actions();
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(top.size(), 4);

  QMenu* display = top[0]->menu();
  ASSERT_NE(display, nullptr);
  // The title was given as "&Dell U2720Q"; the mnemonic mark must not reach the action's text.
  EXPECT_EQ(top[0]->text().toStdString(), "Dell U2720Q");
  const QList<QAction*> modes = display->actions();
  ASSERT_EQ(modes.size(), 2);
  EXPECT_EQ(IdOf(modes[0]), 2000);
  EXPECT_TRUE(modes[0]->isChecked());
  EXPECT_TRUE(modes[0]->isEnabled());
  EXPECT_EQ(IdOf(modes[1]), 2001);
  EXPECT_FALSE(modes[1]->isChecked());
  EXPECT_FALSE(modes[1]->isEnabled());

  EXPECT_TRUE(top[1]->isSeparator());
  EXPECT_EQ(top[2]->text().toStdString(), "About Qoz-Var...");
  EXPECT_EQ(IdOf(top[2]), 1);
  EXPECT_EQ(top[3]->text().toStdString(), "Quit");
  EXPECT_EQ(IdOf(top[3]), 4);
  // The part after the tab becomes the shortcut and leaves the title: "Quit\tCmd+Q" gives "Quit"
  // and Ctrl+Q.
  EXPECT_EQ(top[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

struct ShortcutCase {
  const char* text;
  QKeySequence expected;
};

TEST_F(QtMenusTest, MapsShortcutsWithCommandAsCtrl) {
  // Modifier names are matched in either case. Text without a tab has no shortcut, and neither
  // does "Cmd+", which names a modifier but no key.
  const ShortcutCase cases[] = {
      {"Quit\tCmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"Quit\tcmd+shift+q", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)},
      {"Reload\tALT+F5", QKeySequence(Qt::ALT | Qt::Key_F5)},
      {"Help\tF12", QKeySequence(Qt::Key_F12)},
      {"Plain", QKeySequence()},
      {"Odd\tCmd+", QKeySequence()},
  };
  Toolkit().NewPopupMenu(kMenu);
  // All the items share one id, which is harmless here because they are read back by position.
  for (const ShortcutCase& c : cases) Toolkit().AppendMenuItem(7, c.text);
  const QList<QAction*> actions = NativeQMenu(kMenu)->actions();
  // Must hold before the loop, which uses one index for both the actions and the cases.
  ASSERT_EQ(actions.size(), std::ssize(cases));
  for (qsizetype i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(actions[i]->shortcut(), cases[i].expected) << cases[i].text;
  }
}

TEST_F(QtMenusTest, PlatformMenuViewsMatchTheActions) {
  BuildSampleMenu();
  PlatformMenu* menu = Toolkit().NativeMenu(kMenu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->NumberOfItems(), 4);
  // With four items the last index is 3, so 4 is the first one past the end. Both ends must give
  // null.
  EXPECT_EQ(menu->ItemAtIndex(4), nullptr);
  EXPECT_EQ(menu->ItemAtIndex(-1), nullptr);

  PlatformMenuItem* heading = menu->ItemAtIndex(0);
  ASSERT_NE(heading->Submenu(), nullptr);
  // Compares pointers: the item has to lead back to the very object that NativeMenu returned, not
  // to an equal view of the same menu.
  EXPECT_EQ(heading->Menu(), menu);
  EXPECT_EQ(menu->ItemWithTag(2000), nullptr) << "ItemWithTag looks at the menu's own items";
  PlatformMenuItem* mode = heading->Submenu()->ItemWithTag(2000);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Title(), "2560x1440 @ 60 Hz");
  EXPECT_EQ(mode->Menu(), heading->Submenu());

  QImage pixels(28, 28, QImage::Format_RGBA8888);
  pixels.fill(Qt::black);
  QtImage symbol(pixels, 14, 14);
  symbol.SetTemplate(true);
  heading->SetImage(&symbol);
  EXPECT_FALSE(NativeQMenu(kMenu)->actions()[0]->icon().isNull());
  // Null takes the icon away again.
  heading->SetImage(nullptr);
  EXPECT_TRUE(NativeQMenu(kMenu)->actions()[0]->icon().isNull());

  // Separators count as items, so index 2 is About: the submenu is 0 and the separator 1.
  menu->ItemAtIndex(2)->SetEnabled(false);
  EXPECT_FALSE(NativeQMenu(kMenu)->actions()[2]->isEnabled());
}

TEST_F(QtMenusTest, ShowsAHeaderAsADisabledActionWithoutACommand) {
  MenuServices& menus = Toolkit();
  menus.NewPopupMenu(kMenu);
  menus.BeginSubmenu("Dell U2720Q");
  menus.AppendMenuHeader("Most recent display modes");
  menus.AppendMenuItem(2000, "2560x1440 @ 60 Hz");
  menus.EndSubmenu();
  const QList<QAction*> items = NativeQMenu(kMenu)->actions()[0]->menu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text().toStdString(), "Most recent display modes");
  // The header takes a place in the list like any item, but carries the id that stands for no
  // command.
  EXPECT_EQ(IdOf(items[0]), kNoCommandItemId);
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_TRUE(items[1]->isEnabled());
}

TEST_F(QtMenusTest, ChecksAndDisablesOnlyItemsThatExist) {
  BuildSampleMenu();
  Toolkit().SetMenuItemChecked(kMenu, 99, true);
  Toolkit().SetMenuItemDisabled(kMenu, 99, true);
  // Menu 5 does not exist, so this must not reach the item with the same id in kMenu.
  Toolkit().SetMenuItemChecked(5, 2000, false);
  EXPECT_TRUE(NativeQMenu(kMenu)->actions()[0]->menu()->actions()[0]->isChecked());
  // The same call with the right menu number does clear the check, which shows that the one above
  // was ignored for its number.
  Toolkit().SetMenuItemChecked(kMenu, 2000, false);
  EXPECT_FALSE(NativeQMenu(kMenu)->actions()[0]->menu()->actions()[0]->isChecked());
}

TEST_F(QtMenusTest, ReleasingAnOpenMenuKeepsItUntilItCloses) {
  BuildSampleMenu();
  // A QPointer turns null when its QMenu is destroyed, so the test can ask about the menu after
  // its release without touching freed memory.
  QPointer<QMenu> shown = NativeQMenu(kMenu);
  shown->popup(QPoint(10, 10));
  ProcessQtEvents();
  ASSERT_TRUE(shown->isVisible());

  Toolkit().ReleaseMenu(kMenu);
  // The number is given up at once, while the QMenu itself lives on until it closes.
  EXPECT_FALSE(Toolkit().HasMenu(kMenu));
  EXPECT_EQ(Toolkit().NativeMenu(kMenu), nullptr);
  // The number is taken again while the old menu is still on screen, so for a while two menus
  // exist and the new one must not disturb the old.
  BuildSampleMenu();  // the rebuild that follows a display change
  // A deletion wrongly queued by the release or the rebuild would be carried out here, before the
  // checks.
  ProcessQtEvents();
  ASSERT_FALSE(shown.isNull()) << "an open menu must not be deleted under the user";
  EXPECT_TRUE(shown->isVisible());

  shown->hide();
  // Hiding is what lets the released menu go; its deletion may wait for the event loop.
  ProcessQtEvents();
  EXPECT_TRUE(shown.isNull());
}

TEST_F(QtMenusTest, ReleasingAClosedMenuDeletesIt) {
  BuildSampleMenu();
  QPointer<QMenu> menu = NativeQMenu(kMenu);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
  EXPECT_TRUE(menu.isNull());
  Toolkit().AppendMenuItem(9, "goes nowhere");  // no current menu: a no-op
  EXPECT_FALSE(Toolkit().HasMenu(kMenu));
}

}  // namespace
}  // namespace qozvar
