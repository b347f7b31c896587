// What a connector name (the kernel's, as X11 and the compositors give it) says about the
// display behind it.
#pragma once

#include <string_view>

namespace qozvar {

// True for the connectors of built-in panels: names starting with "eDP", "LVDS" or "DSI", as
// the kernel's drivers name them.
bool IsBuiltinConnectorName(std::string_view connector);

}  // namespace qozvar
