/*
 * Builds numbered menus in memory from a run of append calls, then finds, edits and prints their
 * items. NewPopupMenu has to come first: it makes its menu the current one, and what is appended
 * afterwards goes to the innermost open submenu until EndSubmenu steps back out. Edits by number
 * and id search that menu with its submenus. Choose only queues an event for an enabled item and
 * carries out no command itself.
 */
#include "platform/fake/fake_menus.h"

namespace qozvar {

PlatformMenu* FakeMenuItem::Submenu() { return submenu_.get(); }

PlatformMenu* FakeMenuItem::Menu() { return &holder_; }

PlatformMenuItem* FakeMenu::ItemAtIndex(int index) {
  if (index < 0) return nullptr;
  return Item(static_cast<std::size_t>(index));
}

// Looks at this level only, unlike FindItem. Separators and submenu headings have no id, so they
// never match.
PlatformMenuItem* FakeMenu::ItemWithTag(MenuItemId tag) {
  for (const auto& item : items_) {
    if (item->Id() == tag) return item.get();
  }
  return nullptr;
}

// Searches depth first in menu order, so of two items with the same id the earlier one wins, even
// when it sits in a submenu.
FakeMenuItem* FakeMenu::FindItem(MenuItemId id) const {
  for (const auto& item : items_) {
    if (item->Id() == id) return item.get();
    if (FakeMenu* submenu = item->SubmenuData()) {
      if (FakeMenuItem* found = submenu->FindItem(id)) return found;
    }
  }
  return nullptr;
}

FakeMenuItem* FakeMenu::FindTitle(const std::string& title) const {
  for (const auto& item : items_) {
    if (!item->IsSeparator() && item->Title() == title) return item.get();
    if (FakeMenu* submenu = item->SubmenuData()) {
      if (FakeMenuItem* found = submenu->FindTitle(title)) return found;
    }
  }
  return nullptr;
}

std::vector<std::string> FakeMenu::Outline() const {
  std::vector<std::string> lines;
  AppendOutline(lines, "");
  return lines;
}

void FakeMenu::AppendOutline(std::vector<std::string>& lines, const std::string& indent) const {
  for (const auto& item : items_) {
    std::string line = indent;
    switch (item->kind()) {
      case FakeMenuItem::Kind::kSeparator:
        lines.push_back(line + "-");
        // Goes to the next item at once, so a separator's line carries no marks.
        continue;
      case FakeMenuItem::Kind::kSubmenu:
        line += "> " + item->Title();
        break;
      case FakeMenuItem::Kind::kItem:
      case FakeMenuItem::Kind::kHeader:
        // Reading the id without a check relies on AppendMenuItem and AppendMenuHeader setting it
        // right after Append.
        line += std::to_string(*item->Id()) + " " + item->Title();
        break;
    }
    if (item->Checked()) line += " [x]";
    if (!item->Enabled()) line += " [disabled]";
    if (item->ItemImage() != nullptr) line += " {image}";
    lines.push_back(line);
    // The submenu's lines follow their heading directly, and each level adds two spaces, so an
    // item two submenus deep is indented by four.
    if (FakeMenu* submenu = item->SubmenuData()) submenu->AppendOutline(lines, indent + "  ");
  }
}

// ---------------------------------------------------------------------------------------

FakeMenu* FakeMenuServices::Menu(int number) const {
  const auto found = menus_.find(number);
  return found == menus_.end() ? nullptr : found->second.get();
}

// The item is held by pointer, so the returned reference and the addresses in current_ stay good
// while items_ grows. The id is left unset for the caller to fill in.
FakeMenuItem& FakeMenuServices::Append(FakeMenu& menu, FakeMenuItem::Kind kind,
                                       const std::string& text) {
  auto& item = menu.items_.emplace_back(std::make_unique<FakeMenuItem>(kind, menu));
  item->text_ = ParseMenuItemText(text);
  return *item;
}

void FakeMenuServices::NewPopupMenu(int number) {
  log_->Add("menus.NewPopupMenu " + std::to_string(number));
  auto& slot = menus_[number];
  slot = std::make_unique<FakeMenu>();
  // Making a menu under a number in use destroys the old one, so the pointers in current_ are
  // replaced here too. Submenus left open are no longer appended to.
  current_ = {slot.get()};
  ++menus_made_;
}

void FakeMenuServices::AppendMenuItem(MenuItemId id, const std::string& text) {
  FakeMenu* menu = Current();
  // With no current menu, before the first NewPopupMenu or after its release, the append is
  // dropped.
  if (menu == nullptr) return;
  Append(*menu, FakeMenuItem::Kind::kItem, text).id_ = id;
}

void FakeMenuServices::AppendMenuHeader(const std::string& text) {
  FakeMenu* menu = Current();
  if (menu == nullptr) return;
  FakeMenuItem& header = Append(*menu, FakeMenuItem::Kind::kHeader, text);
  header.id_ = kNoCommandItemId;
  header.enabled_ = false;
}

void FakeMenuServices::AppendMenuSeparator() {
  FakeMenu* menu = Current();
  if (menu == nullptr) return;
  Append(*menu, FakeMenuItem::Kind::kSeparator, "");
}

void FakeMenuServices::BeginSubmenu(const std::string& title) {
  FakeMenu* menu = Current();
  if (menu == nullptr) return;
  FakeMenuItem& heading = Append(*menu, FakeMenuItem::Kind::kSubmenu, title);
  heading.text_.shortcut = {};  // a submenu heading has no shortcut
  heading.submenu_ = std::make_unique<FakeMenu>();
  // Later appends land in this submenu until EndSubmenu.
  current_.push_back(heading.submenu_.get());
}

void FakeMenuServices::EndSubmenu() {
  // The menu itself stays at the bottom: with one submenu open, the first call closes it and a
  // second call does nothing.
  if (current_.size() > 1) current_.pop_back();
}

void FakeMenuServices::SetMenuItemChecked(int number, MenuItemId id, bool checked) {
  log_->Add("menus.SetMenuItemChecked " + std::to_string(number) + " " + std::to_string(id) + " " +
            std::to_string(checked ? 1 : 0));
  // The call is logged even when the menu or item is absent. A const menu is enough, since
  // FindItem returns an item that can be changed.
  const FakeMenu* menu = Menu(number);
  if (FakeMenuItem* item = menu != nullptr ? menu->FindItem(id) : nullptr) {
    item->checked_ = checked;
  }
}

void FakeMenuServices::SetMenuItemDisabled(int number, MenuItemId id, bool disabled) {
  const FakeMenu* menu = Menu(number);
  if (FakeMenuItem* item = menu != nullptr ? menu->FindItem(id) : nullptr) {
    item->enabled_ = !disabled;
  }
}

void FakeMenuServices::ReleaseMenu(int number) {
  log_->Add("menus.ReleaseMenu " + std::to_string(number));
  const auto found = menus_.find(number);
  if (found == menus_.end()) return;
  // Its open submenus go with it.
  if (!current_.empty() && current_.front() == found->second.get()) current_.clear();
  menus_.erase(found);
}

bool FakeMenuServices::Choose(int number, MenuItemId id) {
  const FakeMenu* menu = Menu(number);
  const FakeMenuItem* item = menu != nullptr ? menu->FindItem(id) : nullptr;
  // Only the item's own flag counts: an enabled item inside a disabled submenu can still be
  // chosen.
  if (item == nullptr || !item->Enabled()) return false;
  queue_.PushMenuEvent(id);
  return true;
}

}  // namespace qozvar
