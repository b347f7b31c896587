/*
 * Opens an X connection of its own, asks RandR for CRTC change events on the root window, and on
 * each count drains the queue and tallies the changes that left a CRTC without a mode.
 */
#include "x11/crtc_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace qozvar {

struct CrtcWatch::Connection {
  Display* display = nullptr;
  int event_base = 0;
};

CrtcWatch::CrtcWatch(const std::string& display_name)
    : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(display_name.c_str());
  Display* display = connection_->display;
  int error_base = 0;
  if (display == nullptr || !XRRQueryExtension(display, &connection_->event_base, &error_base)) {
    return;
  }
  XRRSelectInput(display, DefaultRootWindow(display), RRCrtcChangeNotifyMask);
  // The round trip makes the server take the selection before the constructor returns, so a change
  // made right after it is heard.
  XSync(display, False);
}

CrtcWatch::~CrtcWatch() {
  if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

// Extension events are numbered from 64 up, so a base of 0 means the RandR query did not succeed.
bool CrtcWatch::Watching() const {
  return connection_->display != nullptr && connection_->event_base != 0;
}

// The sync's reply comes after every event of the requests the server handled before it.
int CrtcWatch::CrtcsSwitchedOff() {
  Display* display = connection_->display;
  if (display == nullptr) return 0;
  XSync(display, False);
  int switched_off = 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != connection_->event_base + RRNotify) continue;
    if (reinterpret_cast<const XRRNotifyEvent&>(event).subtype != RRNotify_CrtcChange) continue;
    if (reinterpret_cast<const XRRCrtcChangeNotifyEvent&>(event).mode == None) ++switched_off;
  }
  return switched_off;
}

}  // namespace qozvar
