// Which display back end a run uses: the one place that knows them all.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/display_services.h"

namespace qozvar {

struct DisplayBackend {
  std::string name;  // "x11"
  std::unique_ptr<DisplayServices> services;
  // The Qt platform plug-in the tray must run on beside it ("xcb": the same X server); "" for
  // Qt's own choice.
  std::string qt_platform;
};

// The first back end, in the order the list in the source gives, that finds its display
// system in this session; nullopt when none does. QOZVAR_BACKEND set to a back end's name
// ("kde", "wlroots", "x11") makes it the only one tried.
// `why_none` then says, back end by back end, what each found missing ("x11: the X server :1
// has no RandR ...").
std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none);

}  // namespace qozvar
