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

// What a connection to the session bus made for another purpose already learned, so that the
// choice need not open one of its own.
struct SessionBusFacts {
  // The bus answered and nobody owns Mutter's DisplayConfig: GNOME's back end is not there.
  bool mutter_absent = false;
};

// The back end for this session: the one QOZVAR_BACKEND names when it is set; else, on a
// Wayland session (WAYLAND_DISPLAY set), the first compositor's interface in the list that is
// there; else X11. nullopt when there is none, with `why_none` saying why in one line.
std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none,
                                                   const SessionBusFacts& bus_facts = {});

}  // namespace qozvar
