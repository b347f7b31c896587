// The text of a menu item as AppendMenuItem and BeginSubmenu take it: the title, then
// optionally a TAB and a shortcut such as "Cmd+Q" or "Ctrl+Shift+F5".
#pragma once

#include <string>
#include <string_view>

namespace qozvar {

struct MenuShortcut {
  bool command = false;
  bool shift = false;
  bool option = false;  // ALT
  bool control = false;
  int function_key = 0;  // 1 to 12 for F1 to F12; 0 for none
  std::string key;       // the key equivalent in lower case; "" for none
  bool operator==(const MenuShortcut&) const = default;
};

struct MenuItemText {
  std::string title;      // every "&" removed
  MenuShortcut shortcut;  // all defaults when the text has none
  bool operator==(const MenuItemText&) const = default;
};

// text     = title [ TAB shortcut ]      (split at the first TAB; every "&" is dropped)
// shortcut = token { "+" token }         (tokens compared without regard to ASCII case)
// token    = "CMD" | "SHIFT" | "ALT" | "CTRL" | "F1".."F12" | key
// Empty tokens are skipped; when several keys are given the last one counts.
MenuItemText ParseMenuItemText(std::string_view text);

}  // namespace qozvar
