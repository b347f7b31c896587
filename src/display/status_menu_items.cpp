// Direct edits of status-menu items, and the words of a shortcut's glyphs.
#include "display/status_menu.h"
#include "services/text_conversions.h"

namespace qozvar {

void DisableStatusMenuItem(ProgramState& state, MenuItemId id) {
  MenuServices& menus = state.platform.menus;
  if (!menus.HasMenu(kStatusMenuNumber)) return;
  menus.SetMenuItemDisabled(kStatusMenuNumber, id, true);
  // The platform menu would enable the item again on its own unless told not to.
  if (PlatformMenuItem* item = FindMenuItemByTag(menus.NativeMenu(kStatusMenuNumber), id)) {
    item->SetEnabled(false);
    if (PlatformMenu* holder = item->Menu()) holder->SetAutoenablesItems(false);
  }
}

// The menu's own items come before any submenu's; submenus are searched depth first.
PlatformMenuItem* FindMenuItemByTag(PlatformMenu* menu, MenuItemId tag) {
  if (!menu) return nullptr;
  if (PlatformMenuItem* item = menu->ItemWithTag(tag)) return item;
  const int count = menu->NumberOfItems();
  for (int i = 0; i < count; ++i) {
    PlatformMenuItem* item = menu->ItemAtIndex(i);
    if (!item) continue;
    if (PlatformMenuItem* found = FindMenuItemByTag(item->Submenu(), tag)) return found;
  }
  return nullptr;
}

// "⌘Q" gives "Cmd+Q": a "+" between the glyphs of a two- to four-glyph shortcut, then the
// modifier glyphs spelled out.
Text ShortcutGlyphsToText(std::u16string_view glyphs) {
  Text text(glyphs);
  const std::int64_t length = TextLength(text);
  if (length >= 2 && length <= 4) {
    for (std::int64_t position = 2; position <= 2 * (length - 1); position += 2) {
      text = TextInsert(text, u"+", position);
    }
  }
  text = TextReplace(text, u"⇧", u"Shift");
  text = TextReplace(text, u"⌘", u"Cmd");
  text = TextReplace(text, u"⌥", u"Alt");
  text = TextReplace(text, u"⌃", u"Ctrl");
  return text;
}

}  // namespace qozvar
