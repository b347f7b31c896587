/*
 * Checks how one menu string becomes a title and a shortcut. The first tab separates them, and the
 * shortcut is split at plus signs into modifiers and a key, ignoring case.
 */
#include "platform/menu_item_text.h"

#include <gtest/gtest.h>

namespace qozvar {
namespace {

struct MenuTextCase {
  const char* text;
  MenuItemText parsed;
};

MenuShortcut Keys(std::string key, bool command = false, bool shift = false, bool option = false,
                  bool control = false, int function_key = 0) {
  // The order follows the fields of MenuShortcut, not this helper's parameters, which put the key
  // first so that a case can omit unused modifiers.
  return {command, shift, option, control, function_key, std::move(key)};
}

class MenuItemTextTest : public testing::TestWithParam<MenuTextCase> {};

// Ampersands vanish even when doubled, so "&Save && &Quit" keeps two spaces. F1 and F12 set the
// function key number and leave the key empty, while F0 and F13 stay ordinary key text.
TEST_P(MenuItemTextTest, SplitsTitleAndShortcut) {
  EXPECT_EQ(ParseMenuItemText(GetParam().text), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MenuItemTextTest,
    testing::Values(
        MenuTextCase{"About Qoz-Var", {"About Qoz-Var", {}}},
        MenuTextCase{"&Save && &Quit", {"Save  Quit", {}}},
        MenuTextCase{"Quit\tCmd+Q", {"Quit", Keys("q", true)}},
        MenuTextCase{"Quit\tcMd+sHiFt+q", {"Quit", Keys("q", true, true)}},
        MenuTextCase{"X\tALT+CTRL+Del", {"X", Keys("del", false, false, true, true)}},
        MenuTextCase{"Help\tF1", {"Help", Keys("", false, false, false, false, 1)}},
        MenuTextCase{"Help\tshift+f12", {"Help", Keys("", false, true, false, false, 12)}},
        MenuTextCase{"Not a key\tF13", {"Not a key", Keys("f13")}},
        MenuTextCase{"Not a key\tF0", {"Not a key", Keys("f0")}},
        MenuTextCase{"Last key counts\tCmd+A+B", {"Last key counts", Keys("b", true)}},
        MenuTextCase{"Empty tokens\t+Cmd++", {"Empty tokens", Keys("", true)}},
        MenuTextCase{"Ampersand in shortcut\tCmd+&W", {"Ampersand in shortcut", Keys("w", true)}},
        MenuTextCase{"\tCmd+Q", {"", Keys("q", true)}}, MenuTextCase{"", {"", {}}}));

}  // namespace
}  // namespace qozvar
