// The status item, its icon, and the two display symbols of the menu.
#pragma once

#include <memory>
#include <string>

#include "core/program_state.h"

namespace qozvar {

void CreateStatusItem(ProgramState& state);
// Fills state.status.status_icon_image and returns its native image, or null when the file gives
// none.
Image* LoadStatusIcon(ProgramState& state, const std::string& path);
// Owned copy of a system symbol, 14 x 14 points, template; null when there is no such symbol.
std::unique_ptr<Image> MakeSymbolImage(ApplicationServices& app, const std::string& name);

}  // namespace qozvar
