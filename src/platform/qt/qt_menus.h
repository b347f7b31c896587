// Numbered pop-up menus on QMenu and QAction. An item's id is kept as its action's data.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/toolkit.h"

namespace qozvar {

class QtPlatformMenu;

class QtPlatformMenuItem final : public PlatformMenuItem {
 public:
  QtPlatformMenuItem(QAction* action, QtPlatformMenu& holder, std::optional<MenuItemId> id);
  ~QtPlatformMenuItem() override;

  PlatformMenu* Submenu() override;
  void SetImage(const Image* image) override;
  std::string Title() const override;
  void SetEnabled(bool enabled) override;
  PlatformMenu* Menu() override;

  QAction* Action() const { return action_; }
  // Items without an id (separators) answer nullopt.
  std::optional<MenuItemId> Id() const { return id_; }
  QtPlatformMenu* MakeSubmenu(QMenu* menu);

 private:
  QAction* action_;
  QtPlatformMenu& holder_;
  // Kept beside the action's property: every checkmark and lookup by id reads it, and a
  // QObject property lookup costs a string search each time.
  std::optional<MenuItemId> id_;
  std::unique_ptr<QtPlatformMenu> submenu_;
};

// One QMenu and its items, in order. The QMenu of a numbered menu belongs to it; a submenu's
// QMenu belongs to the QMenu above it.
class QtPlatformMenu final : public PlatformMenu {
 public:
  explicit QtPlatformMenu(QMenu* menu) : menu_(menu) {}

  int NumberOfItems() const override;
  PlatformMenuItem* ItemAtIndex(int index) override;
  PlatformMenuItem* ItemWithTag(MenuItemId tag) override;
  // Items are never enabled behind the program's back on Qt.
  void SetAutoenablesItems(bool /*autoenables*/) override {}

  QMenu* Native() const { return menu_; }
  QtPlatformMenuItem& Add(QAction* action, std::optional<MenuItemId> id = std::nullopt);
  // The first item with this id: this menu's own items first, then each submenu in order.
  QtPlatformMenuItem* FindItem(MenuItemId id);

 private:
  QMenu* menu_;
  std::vector<std::unique_ptr<QtPlatformMenuItem>> items_;
};

class QtMenuServices : public MenuServices {
 public:
  // `on_chosen` gets the id of every item the user chooses.
  explicit QtMenuServices(std::function<void(MenuItemId)> on_chosen);
  ~QtMenuServices() override;

  void NewPopupMenu(int number) override;
  void AppendMenuItem(MenuItemId id, const std::string& text) override;
  void AppendMenuHeader(const std::string& text) override;
  void AppendMenuSeparator() override;
  void BeginSubmenu(const std::string& title) override;
  void EndSubmenu() override;
  void SetMenuItemChecked(int number, MenuItemId id, bool checked) override;
  void SetMenuItemDisabled(int number, MenuItemId id, bool disabled) override;
  bool HasMenu(int number) const override;
  void ReleaseMenu(int number) override;
  PlatformMenu* NativeMenu(int number) override;

  // Every menu, each deleted once it is closed.
  void ReleaseAllMenus();
  // Every menu at once, for the end of the program.
  void DeleteAllMenus();

 private:
  QtPlatformMenu* Current() const;
  QtPlatformMenuItem* FindItem(int number, MenuItemId id);

  std::function<void(MenuItemId)> on_chosen_;
  std::map<int, std::unique_ptr<QtPlatformMenu>> menus_;
  std::vector<QtPlatformMenu*> current_;  // the menu being built, then its open submenus
};

}  // namespace qozvar
