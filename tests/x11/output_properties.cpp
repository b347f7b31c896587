/*
 * Opens a connection of its own for one call, finds the output by its connector name, writes the
 * properties and closes the connection again. The sync before closing waits until the server has
 * handled the requests, so a caller can read the properties over another connection as soon as the
 * call returns.
 */
#include "x11/output_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <span>

namespace qozvar {

namespace {

RROutput FindOutput(Display* display, const std::string& name) {
  // The "Current" variant returns what the server already knows and does not probe the outputs
  // again.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return None;
  RROutput found = None;
  for (const RROutput output : std::span(resources->outputs, resources->noutput)) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (info != nullptr && name == std::string(info->name, info->nameLen)) found = output;
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(resources);
  return found;
}

}  // namespace

bool SetMonitorProperties(const std::string& display_name, const std::string& output,
                          const std::vector<std::uint8_t>& edid, bool panel) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  const RROutput id = FindOutput(display, output);
  if (id != None) {
    // With format 8 an item is one byte, so the item count is the size of `edid`.
    XRRChangeOutputProperty(display, id, XInternAtom(display, "EDID", False), XA_INTEGER, 8,
                            PropModeReplace, edid.data(), static_cast<int>(edid.size()));
    if (panel) {
      // Format 32 items travel as longs through Xlib.
      const long panel_atom = static_cast<long>(XInternAtom(display, "Panel", False));
      XRRChangeOutputProperty(display, id, XInternAtom(display, "ConnectorType", False), XA_ATOM,
                              32, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(&panel_atom), 1);
    }
    XSync(display, False);
  }
  XCloseDisplay(display);
  return id != None;
}

}  // namespace qozvar
