// The back end's own connection to the X server, and the scope every request runs in.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <string>

namespace qozvar {

class X11Connection {
 public:
  // Null when the display cannot be opened or lacks RandR 1.3 (the current-resources request);
  // `why_not` then says which, in a few words. `display_name` null means $DISPLAY.
  static std::unique_ptr<X11Connection> Open(const char* display_name, std::string& why_not);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return root_; }
  int randr_event_base() const { return randr_event_base_; }
  // Set once the connection broke; no request may be made after that.
  bool broken() const { return broken_; }

  Atom edid_atom() const { return edid_atom_; }
  Atom connector_type_atom() const { return connector_type_atom_; }
  Atom panel_atom() const { return panel_atom_; }
  // The root window's property that keeps the screen's density across resizes (ResizeScreen).
  Atom density_atom() const { return density_atom_; }

 private:
  explicit X11Connection(Display* display);
  static void OnConnectionLost(Display* display, void* connection);

  Display* display_;
  Window root_;
  int randr_event_base_ = 0;
  bool broken_ = false;
  Atom edid_atom_ = None;
  Atom connector_type_atom_ = None;
  Atom panel_atom_ = None;
  Atom density_atom_ = None;
};

// Open while the back end talks to the server. Xlib's default handlers end the process on a
// protocol error or a lost connection; inside this scope a protocol error is recorded instead
// and a lost connection only marks the connection broken. The handlers that were installed
// before (the toolkit's) are put back at the end, so they keep governing their own displays.
class X11RequestScope {
 public:
  explicit X11RequestScope(const X11Connection& connection);
  ~X11RequestScope();
  X11RequestScope(const X11RequestScope&) = delete;
  X11RequestScope& operator=(const X11RequestScope&) = delete;

  // Waits until the server has handled every request sent so far. The error code of the first
  // protocol error since the scope opened or the last call, or Success (0); BadImplementation
  // when the connection is broken.
  int Sync();

 private:
  static int RecordProtocolError(Display* display, XErrorEvent* error);
  static int ReturnToExitHandler(Display* display);

  const X11Connection& connection_;
  X11RequestScope* outer_;
  XErrorHandler previous_error_handler_;
  XIOErrorHandler previous_io_error_handler_;
  int first_error_ = Success;
};

}  // namespace qozvar
