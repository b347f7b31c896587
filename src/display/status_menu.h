// Building the status menu from the catalogue and the recent lists.
#pragma once

#include "core/program_state.h"

namespace qozvar {

inline constexpr int kStatusMenuNumber = 0;
inline constexpr MenuItemId kAboutItemId = 1;
inline constexpr MenuItemId kStartAtLoginItemId = 2;
inline constexpr MenuItemId kDonationItemId = 3;
inline constexpr MenuItemId kNoCommandItemId = -1;

void BuildStatusMenu(ProgramState& state);
void DisableStatusMenuItem(ProgramState& state, MenuItemId id);
PlatformMenuItem* FindMenuItemByTag(PlatformMenu* menu, MenuItemId tag);
Text ShortcutGlyphsToText(std::u16string_view glyphs);

}  // namespace qozvar
