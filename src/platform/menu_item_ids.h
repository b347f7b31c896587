// The ids of the status menu's items, all in one place: the toolkit reports a click by its id,
// the menu gives the ids and the event loop dispatches on them.
#pragma once

#include <cstdint>

namespace qozvar {

using MenuItemId = std::int64_t;

// The toolkit's number of the status menu.
inline constexpr int kStatusMenuNumber = 0;

// The fixed items keep their ids on every build.
inline constexpr MenuItemId kAboutItemId = 1;
inline constexpr MenuItemId kStartAtLoginItemId = 2;
inline constexpr MenuItemId kDonationItemId = 3;
// The Quit item's id. It and the system's request are quit requests: the toolkit closes an
// open alert for them, so that the loop can take them at once.
inline constexpr MenuItemId kQuitItemId = 4;
// The id a MenuEvent carries when the system asks the program to terminate.
inline constexpr MenuItemId kSystemQuitRequestId = -4;
// Every item without a command: the display submenus, the section headers, the placeholders.
inline constexpr MenuItemId kNoCommandItemId = -1;
// Mode items take their ids from here upward, anew on every build.
inline constexpr MenuItemId kFirstModeItemId = 2000;

}  // namespace qozvar
