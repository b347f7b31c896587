// Display names with hostile content keep the status menu whole: one submenu per display, in
// order, each with every mode of its display, and the fixed items after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/status_menu.h"
#include "display_rig.h"
#include "services/text.h"

namespace qozvar::testing {
namespace {

const FakeMode kNative{1920, 1080, 60.0};
const FakeMode kHiDpi{2560, 1440, 60.0, 2.0};
const FakeMode kScaled{1920, 1080, 59.94, 1.2};

struct HostileName {
  const char* what;
  std::string name;
  std::string shown;  // the submenu title
};

// The order matters: "& &&" leaves no visible text, so its title falls back to "Display 2", which
// fits only the second entry. Dropped ampersands leave their spaces, hence the double space in "RD
// Co ". The length 17 takes in the literal's closing NUL; DEL, CR and LF each show as a space,
// while the control characters at both ends vanish. A long name is cut to 63 characters plus an
// ellipsis, and each malformed byte becomes one U+FFFD.
const std::vector<HostileName>& HostileNames() {
  static const std::vector<HostileName> names = {
      {"ampersands", "R&D && Co &", "RD  Co "},
      {"only ampersands", "& &&", "Display 2"},
      {"a TAB and a shortcut", "Left\tCmd+Q", "Left Cmd+Q"},
      {"control characters", std::string("\x01\x1b[31mred\x7f\r\nnext", 17), "[31mred   next"},
      {"right-to-left marks",
       "\xE2\x80\xAE"
       "evil\xE2\x80\x8F"
       "txt",
       "\xE2\x80\xAE"
       "evil\xE2\x80\x8F"
       "txt"},
      {"4,000 characters", std::string(4000, 'W'), std::string(63, 'W') + "\xE2\x80\xA6"},
      {"malformed UTF-8", "\xFF\xFE\xC3(", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD("},
  };
  return names;
}

// Relies on the conversion replacing malformed bytes: a text that comes back unchanged had none.
bool IsWellFormedUtf8(const std::string& text) { return ToUtf8(FromUtf8(text)) == text; }

TEST(StatusMenu, StaysWholeWhateverTheDisplaysAreNamed) {
  std::vector<FakeDisplay> displays;
  DisplayId id = 1;
  for (const HostileName& hostile : HostileNames()) {
    displays.push_back(MakeDisplay(id++, kNative, {kNative, kHiDpi, kScaled}));
    displays.back().name = hostile.name;
  }
  DisplayRig rig(displays);
  BuildStatusMenu(rig.state);

  const FakeMenu* menu = rig.StatusMenu();
  ASSERT_NE(menu, nullptr);
  // The ids run on across displays and are not reset per submenu: with three modes each, the third
  // display holds kFirstModeItemId + 6 to + 8.
  MenuItemId next_id = kFirstModeItemId;
  for (std::size_t i = 0; i < HostileNames().size(); ++i) {
    SCOPED_TRACE(HostileNames()[i].what);
    const FakeMenuItem* heading = menu->Item(i);
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(heading->SubmenuData(), nullptr);
    EXPECT_TRUE(IsWellFormedUtf8(heading->Title()));
    EXPECT_EQ(heading->Title(), HostileNames()[i].shown);
    for (int mode = 0; mode < 3; ++mode) {
      const FakeMenuItem* item = heading->SubmenuData()->FindItem(next_id++);
      ASSERT_NE(item, nullptr);
      EXPECT_NE(item->Title().find(" Hz"), std::string::npos) << item->Title();
    }
  }
  EXPECT_NE(menu->FindItem(kQuitItemId), nullptr);
}

}  // namespace
}  // namespace qozvar::testing
