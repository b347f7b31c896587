// Building the status menu from the catalogue and the recent lists.
#pragma once

#include "core/program_state.h"

namespace qozvar {

void BuildStatusMenu(ProgramState& state);
void DisableStatusMenuItem(ProgramState& state, MenuItemId id);
PlatformMenuItem* FindMenuItemByTag(PlatformMenu* menu, MenuItemId tag);
Text ShortcutGlyphsToText(std::u16string_view glyphs);

}  // namespace qozvar
