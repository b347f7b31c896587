// Whether Qt's platform can start here: Qt aborts the process when the only platform it is
// told to use (QT_QPA_PLATFORM) finds no display server.
#pragma once

#include <string>

namespace qozvar {

// "" when QT_QPA_PLATFORM is unset or names a platform other than Wayland first, or a Wayland
// compositor answers; otherwise one sentence saying why Qt could not start.
std::string WhyQtPlatformCannotStart();

}  // namespace qozvar
