// What a client announces on the X display through a selection it owns: a text property of the
// owner's window (dbus-launch announces the session bus it started this way).
#pragma once

#include <string>

namespace qozvar {

// The property (type STRING) of the owner of `selection` on $DISPLAY; empty when the display
// cannot be opened, nobody owns the selection or the owner has no such text. Creates no atom.
std::string X11SelectionOwnerText(const std::string& selection, const std::string& property);

}  // namespace qozvar
