// What the login items of the program's own write: its identifier and the path to start.
#pragma once

#include <string_view>

#include "platform/login_item.h"

namespace qozvar {

// The application identifier, which also names the login item's file.
inline constexpr std::string_view kAppId = "com.tamo.Qoz-Var";

// True when path is valid UTF-8 without control characters: only such a path can be written
// into a login item's text and read back unchanged.
bool IsPortablePathText(std::string_view path);

}  // namespace qozvar
