// Numbered menus kept as plain data, with PlatformMenu views for direct edits.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_event_queue.h"
#include "platform/fake/call_log.h"
#include "platform/menu_item_text.h"
#include "platform/toolkit.h"

namespace qozvar {

class FakeMenu;

class FakeMenuItem final : public PlatformMenuItem {
 public:
  enum class Kind { kItem, kHeader, kSeparator, kSubmenu };

  FakeMenuItem(Kind kind, FakeMenu& holder) : kind_(kind), holder_(holder) {}

  // --- PlatformMenuItem
  PlatformMenu* Submenu() override;
  void SetImage(const Image* image) override { image_ = image; }
  std::string Title() const override { return text_.title; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  PlatformMenu* Menu() override;

  // --- the data
  Kind kind() const { return kind_; }
  bool IsSeparator() const { return kind_ == Kind::kSeparator; }
  // Items and headers have one (a header kNoCommandItemId), separators and submenus none.
  std::optional<MenuItemId> Id() const { return id_; }
  const MenuShortcut& Shortcut() const { return text_.shortcut; }
  bool Checked() const { return checked_; }
  bool Enabled() const { return enabled_; }
  const Image* ItemImage() const { return image_; }
  FakeMenu* SubmenuData() const { return submenu_.get(); }

 private:
  friend class FakeMenuServices;

  Kind kind_;
  FakeMenu& holder_;
  std::optional<MenuItemId> id_;
  MenuItemText text_;
  bool checked_ = false;
  bool enabled_ = true;
  const Image* image_ = nullptr;
  std::unique_ptr<FakeMenu> submenu_;
};

class FakeMenu final : public PlatformMenu {
 public:
  // --- PlatformMenu
  int NumberOfItems() const override { return static_cast<int>(items_.size()); }
  PlatformMenuItem* ItemAtIndex(int index) override;
  PlatformMenuItem* ItemWithTag(MenuItemId tag) override;
  void SetAutoenablesItems(bool autoenables) override { autoenables_items_ = autoenables; }

  // --- the data
  const std::vector<std::unique_ptr<FakeMenuItem>>& Items() const { return items_; }
  FakeMenuItem* Item(std::size_t index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
  }
  bool AutoenablesItems() const { return autoenables_items_; }
  // The item with this id here or in a submenu; null when none.
  FakeMenuItem* FindItem(MenuItemId id) const;
  // The first item with this title here or in a submenu (submenu headings included).
  FakeMenuItem* FindTitle(const std::string& title) const;
  // One line per item, submenus indented by two spaces: "2000 1512x982 - HiDPI @ 120 Hz",
  // with " [x]" when checked, " [disabled]", " {image}" when it has one; "-" for a
  // separator; "> Title" for a submenu heading. For readable expectations in tests.
  std::vector<std::string> Outline() const;

 private:
  friend class FakeMenuServices;
  void AppendOutline(std::vector<std::string>& lines, const std::string& indent) const;

  std::vector<std::unique_ptr<FakeMenuItem>> items_;
  bool autoenables_items_ = false;
};

class FakeMenuServices final : public MenuServices {
 public:
  FakeMenuServices(AppEventQueue& queue, SharedCallLog log) : queue_(queue), log_(std::move(log)) {}

  // --- MenuServices
  void NewPopupMenu(int number) override;
  void AppendMenuItem(MenuItemId id, const std::string& text) override;
  void AppendMenuHeader(const std::string& text) override;
  void AppendMenuSeparator() override;
  void BeginSubmenu(const std::string& title) override;
  void EndSubmenu() override;
  void SetMenuItemChecked(int number, MenuItemId id, bool checked) override;
  void SetMenuItemDisabled(int number, MenuItemId id, bool disabled) override;
  bool HasMenu(int number) const override { return menus_.count(number) != 0; }
  void ReleaseMenu(int number) override;
  PlatformMenu* NativeMenu(int number) override { return Menu(number); }

  // --- for tests
  FakeMenu* Menu(int number) const;  // null when there is no such menu
  // What a click does: posts the MenuEvent of an enabled item of menu `number`. False (and
  // nothing posted) when the item is absent or disabled.
  bool Choose(int number, MenuItemId id);
  int MenusMade() const { return menus_made_; }

 private:
  FakeMenu* Current() const { return current_.empty() ? nullptr : current_.back(); }
  FakeMenuItem& Append(FakeMenu& menu, FakeMenuItem::Kind kind, const std::string& text);

  AppEventQueue& queue_;
  SharedCallLog log_;
  std::map<int, std::unique_ptr<FakeMenu>> menus_;
  std::vector<FakeMenu*> current_;  // the current menu, then each open submenu
  int menus_made_ = 0;
};

}  // namespace qozvar
