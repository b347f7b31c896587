#include "platform/qt/qt_menus.h"

#include <QKeySequence>
#include <QPalette>
#include <QSet>

#include "platform/menu_item_text.h"
#include "platform/qt/qt_dbus_menu.h"
#include "platform/qt/qt_images.h"

namespace qozvar {

namespace {

constexpr const char* kIdProperty = "qozvar_id";

// The shortcut as Qt knows it. Linux has no Command key: its role, the first modifier of
// menu shortcuts, is Ctrl's, so Cmd+Q shows and works as Ctrl+Q.
QKeySequence ToKeySequence(const MenuShortcut& shortcut) {
  int key = 0;
  if (shortcut.function_key >= 1 && shortcut.function_key <= 12) {
    key = Qt::Key_F1 + (shortcut.function_key - 1);
  } else if (!shortcut.key.empty()) {
    const QKeySequence single = QKeySequence::fromString(
        QString::fromStdString(shortcut.key).toUpper(), QKeySequence::PortableText);
    if (single.count() != 1) return {};
    key = single[0].key();
  } else {
    return {};
  }
  Qt::KeyboardModifiers modifiers;
  if (shortcut.command || shortcut.control) modifiers |= Qt::ControlModifier;
  if (shortcut.shift) modifiers |= Qt::ShiftModifier;
  if (shortcut.option) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// The open menu that shows `menu`: the menu itself, one of its submenus, or another menu showing
// its items (the tray's menu does); null when none is open.
QMenu* OpenMenuShowing(QMenu* menu) {
  if (menu->isVisible()) return menu;
  for (QAction* action : menu->actions()) {
    if (QMenu* submenu = action->menu(); submenu != nullptr && submenu != menu) {
      if (QMenu* open = OpenMenuShowing(submenu)) return open;
    }
    for (QObject* shown_in : action->associatedObjects()) {
      auto* other = qobject_cast<QMenu*>(shown_in);
      if (other != nullptr && other->isVisible()) return other;
    }
  }
  return nullptr;
}

// The menus of a released tree: `menu` and its submenus, which are deleted with it.
void CollectTree(QMenu* menu, QSet<QWidget*>& tree) {
  tree.insert(menu);
  for (QAction* action : menu->actions()) {
    if (QMenu* submenu = action->menu(); submenu != nullptr && !tree.contains(submenu)) {
      CollectTree(submenu, tree);
    }
  }
}

// Takes the tree's items out of every widget outside it that shows them (the tray's menu), so
// that none keeps an item about to be deleted. The tree's own menus let go of their items as
// they are destroyed, in one pass each; taking items out one by one costs a scan of the menu's
// list for every item, which made large submenus quadratic. The tray's D-Bus menu holds its
// items weakly and forgets them at its next change.
void TakeItemsOut(QMenu* menu) {
  QSet<QWidget*> tree;
  CollectTree(menu, tree);
  for (QWidget* each : tree) {
    for (QAction* action : each->actions()) {
      for (QObject* shown_in : action->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(shown_in);
        if (widget != nullptr && !tree.contains(widget)) widget->removeAction(action);
      }
    }
  }
}

// A menu is deleted only once nobody looks at it: while one showing it is open, when that closes.
void DisposeMenu(QMenu* menu) {
  if (menu == nullptr) return;
  if (QMenu* open = OpenMenuShowing(menu)) {
    QObject::connect(
        open, &QMenu::aboutToHide, menu, [menu] { DisposeMenu(menu); }, Qt::SingleShotConnection);
    return;
  }
  TakeItemsOut(menu);
  menu->deleteLater();
}

}  // namespace

// ---------------------------------------------------------------------------------------

QtPlatformMenuItem::QtPlatformMenuItem(QAction* action, QtPlatformMenu& holder,
                                       std::optional<MenuItemId> id)
    : action_(action), holder_(holder), id_(id) {}

QtPlatformMenuItem::~QtPlatformMenuItem() = default;

PlatformMenu* QtPlatformMenuItem::Submenu() { return submenu_.get(); }

void QtPlatformMenuItem::SetImage(const Image* image) {
  const auto* qt_image = dynamic_cast<const QtImage*>(image);
  const QColor ink = holder_.Native()->palette().color(QPalette::WindowText);
  action_->setIcon(qt_image != nullptr ? qt_image->ToIcon(ink) : QIcon());
  action_->setProperty(kTemplateIconProperty, qt_image != nullptr && qt_image->IsTemplate());
}

std::string QtPlatformMenuItem::Title() const { return action_->text().toStdString(); }

void QtPlatformMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }

PlatformMenu* QtPlatformMenuItem::Menu() { return &holder_; }

QtPlatformMenu* QtPlatformMenuItem::MakeSubmenu(QMenu* menu) {
  submenu_ = std::make_unique<QtPlatformMenu>(menu);
  return submenu_.get();
}

// ---------------------------------------------------------------------------------------

int QtPlatformMenu::NumberOfItems() const { return static_cast<int>(items_.size()); }

PlatformMenuItem* QtPlatformMenu::ItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

PlatformMenuItem* QtPlatformMenu::ItemWithTag(MenuItemId tag) {
  for (const auto& item : items_) {
    if (item->Id() == tag) return item.get();
  }
  return nullptr;
}

QtPlatformMenuItem& QtPlatformMenu::Add(QAction* action, std::optional<MenuItemId> id) {
  items_.push_back(std::make_unique<QtPlatformMenuItem>(action, *this, id));
  return *items_.back();
}

QtPlatformMenuItem* QtPlatformMenu::FindItem(MenuItemId id) {
  if (auto* own = ItemWithTag(id)) return static_cast<QtPlatformMenuItem*>(own);
  for (const auto& item : items_) {
    auto* submenu = static_cast<QtPlatformMenu*>(item->Submenu());
    if (submenu == nullptr) continue;
    if (auto* found = submenu->FindItem(id)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------

QtMenuServices::QtMenuServices(std::function<void(MenuItemId)> on_chosen)
    : on_chosen_(std::move(on_chosen)) {}

QtMenuServices::~QtMenuServices() { DeleteAllMenus(); }

void QtMenuServices::DeleteAllMenus() {
  current_.clear();
  for (auto& [number, menu] : menus_) {
    TakeItemsOut(menu->Native());
    delete menu->Native();
  }
  menus_.clear();
}

void QtMenuServices::NewPopupMenu(int number) {
  ReleaseMenu(number);
  auto* menu = new QMenu();
  menu->setTitle(QString());
  menu->setToolTipsVisible(false);
  auto& slot = menus_[number];
  slot = std::make_unique<QtPlatformMenu>(menu);
  current_ = {slot.get()};
}

void QtMenuServices::AppendMenuItem(MenuItemId id, const std::string& text) {
  QtPlatformMenu* menu = Current();
  if (menu == nullptr) return;
  const MenuItemText parsed = ParseMenuItemText(text);
  QAction* action = menu->Native()->addAction(QString::fromStdString(parsed.title));
  action->setProperty(kIdProperty, static_cast<qlonglong>(id));
  action->setShortcut(ToKeySequence(parsed.shortcut));
  action->setShortcutVisibleInContextMenu(true);
  QObject::connect(action, &QAction::triggered, action, [this, action, id](bool checked) {
    // A checkmark is the program's to set, not the click's.
    if (action->isCheckable()) action->setChecked(!checked);
    on_chosen_(id);
  });
  menu->Add(action, id);
}

// Qt never enables an action by itself, so disabling it once keeps it disabled.
void QtMenuServices::AppendMenuHeader(const std::string& text) {
  QtPlatformMenu* menu = Current();
  if (menu == nullptr) return;
  QAction* action =
      menu->Native()->addAction(QString::fromStdString(ParseMenuItemText(text).title));
  action->setProperty(kIdProperty, static_cast<qlonglong>(kNoCommandItemId));
  action->setEnabled(false);
  menu->Add(action, kNoCommandItemId);
}

void QtMenuServices::AppendMenuSeparator() {
  QtPlatformMenu* menu = Current();
  if (menu == nullptr) return;
  menu->Add(menu->Native()->addSeparator());
}

void QtMenuServices::BeginSubmenu(const std::string& title) {
  QtPlatformMenu* menu = Current();
  if (menu == nullptr) return;
  const MenuItemText parsed = ParseMenuItemText(title);
  QMenu* submenu = menu->Native()->addMenu(QString::fromStdString(parsed.title));
  QAction* action = submenu->menuAction();
  action->setProperty(kIdProperty, static_cast<qlonglong>(-1));
  current_.push_back(menu->Add(action, -1).MakeSubmenu(submenu));
}

void QtMenuServices::EndSubmenu() {
  if (current_.size() > 1) current_.pop_back();
}

void QtMenuServices::SetMenuItemChecked(int number, MenuItemId id, bool checked) {
  QtPlatformMenuItem* item = FindItem(number, id);
  if (item == nullptr) return;
  QAction* action = item->Action();
  action->setCheckable(checked || action->isCheckable());
  action->setChecked(checked);
}

void QtMenuServices::SetMenuItemDisabled(int number, MenuItemId id, bool disabled) {
  if (QtPlatformMenuItem* item = FindItem(number, id)) item->SetEnabled(!disabled);
}

bool QtMenuServices::HasMenu(int number) const { return menus_.contains(number); }

void QtMenuServices::ReleaseMenu(int number) {
  const auto found = menus_.find(number);
  if (found == menus_.end()) return;
  if (!current_.empty() && current_.front() == found->second.get()) current_.clear();
  DisposeMenu(found->second->Native());
  menus_.erase(found);
}

PlatformMenu* QtMenuServices::NativeMenu(int number) {
  const auto found = menus_.find(number);
  return found == menus_.end() ? nullptr : found->second.get();
}

void QtMenuServices::ReleaseAllMenus() {
  while (!menus_.empty()) ReleaseMenu(menus_.begin()->first);
}

QtPlatformMenu* QtMenuServices::Current() const {
  return current_.empty() ? nullptr : current_.back();
}

QtPlatformMenuItem* QtMenuServices::FindItem(int number, MenuItemId id) {
  auto* menu = static_cast<QtPlatformMenu*>(NativeMenu(number));
  return menu == nullptr ? nullptr : menu->FindItem(id);
}

}  // namespace qozvar
