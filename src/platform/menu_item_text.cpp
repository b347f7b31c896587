/*
 * Splits a menu item's text into its title and a shortcut. Every ampersand is stripped first, the
 * first TAB ends the title, and what follows is cut at each plus sign and folded token by token
 * into one MenuShortcut. Modifiers add up, while a later key replaces an earlier one.
 */
#include "platform/menu_item_text.h"

#include <algorithm>
#include <charconv>

namespace qozvar {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// 1 to 12 for "f1".."f12" (already lower case), else 0.
int FunctionKeyNumber(std::string_view token) {
  // A leading zero is refused below, so "f05" gives 0 here and ends up as an ordinary key.
  if (token.size() < 2 || token.size() > 3 || token.front() != 'f') return 0;
  if (token[1] == '0') return 0;
  int number = 0;
  const auto [end, error] = std::from_chars(token.data() + 1, token.data() + token.size(), number);
  if (error != std::errc() || end != token.data() + token.size()) return 0;
  return number >= 1 && number <= 12 ? number : 0;
}

void ApplyToken(std::string_view raw, MenuShortcut& shortcut) {
  const std::string token = AsciiLower(raw);
  if (token.empty()) return;
  if (token == "cmd") {
    shortcut.command = true;
  } else if (token == "shift") {
    shortcut.shift = true;
  } else if (token == "alt") {
    shortcut.option = true;
  } else if (token == "ctrl") {
    shortcut.control = true;
  } else if (const int function_key = FunctionKeyNumber(token); function_key != 0) {
    shortcut.function_key = function_key;
    shortcut.key.clear();
  } else {
    // Whatever is no modifier or function key lands here unchecked, "f13" too. The two key fields
    // clear each other: "F5+Q" leaves key "q" and function_key 0.
    shortcut.key = token;
    shortcut.function_key = 0;
  }
}

}  // namespace

MenuItemText ParseMenuItemText(std::string_view text) {
  std::string plain(text);
  plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());

  MenuItemText parsed;
  const std::size_t tab = plain.find('\t');
  parsed.title = plain.substr(0, tab);
  if (tab == std::string::npos) return parsed;

  // A view into plain, which must stay unchanged while the loop runs.
  std::string_view rest = std::string_view(plain).substr(tab + 1);
  while (true) {
    const std::size_t plus = rest.find('+');
    ApplyToken(rest.substr(0, plus), parsed.shortcut);
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return parsed;
}

}  // namespace qozvar
