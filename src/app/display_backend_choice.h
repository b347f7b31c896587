// Which display back end a run uses: the one place that knows them all.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display_services.h"

namespace qozvar {

struct DisplayBackend {
  std::unique_ptr<DisplayServices> services;
  // The Qt platform plug-in the tray must run on beside it ("xcb": the same X server); "" for
  // Qt's own choice.
  std::string qt_platform;
};

// The back end for this session: the one QOZVAR_BACKEND names when it is set; else, on a
// Wayland session (WAYLAND_DISPLAY set), the first compositor's interface in the list that is
// there; else X11. nullopt when there is none, with `why_none` saying why in one line.
std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none);

}  // namespace qozvar
