/*
 * Opens the connection, checks what the server offers and routes Xlib's errors for it. Scopes form
 * a per-thread chain through innermost_scope: each one swaps in the handlers on entry, and on exit
 * restores those it found, so scopes must close in the reverse order of opening. A protocol error
 * ends up in the first_error_ of a scope, to be fetched by Sync; a lost connection sets broken_,
 * which callers check before they make further requests.
 */
#include "platform/x11/x11_connection.h"

#include <array>
#include <cstdlib>
#include <string>

namespace qozvar {

namespace {

// Xlib reports protocol errors to one process-wide function, without user data; it finds the
// innermost open scope of this thread through this pointer.
thread_local X11RequestScope* innermost_scope = nullptr;

constexpr int kRequiredRandrMajor = 1;
constexpr int kRequiredRandrMinor = 3;

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(const char* display_name, std::string& why_not) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) {
    const char* name = display_name != nullptr ? display_name : std::getenv("DISPLAY");
    // An empty DISPLAY is reported like an unset one.
    why_not = name != nullptr && name[0] != '\0'
                  ? "cannot open the X display \"" + std::string(name) + "\""
                  : std::string("no X display (DISPLAY is not set)");
    return nullptr;
  }
  std::unique_ptr<X11Connection> connection(new X11Connection(display));
  // Declared after the connection, so that on an early return the scope closes first, while the
  // connection it refers to still exists.
  X11RequestScope scope(*connection);

  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &connection->randr_event_base_, &error_base) ||
      !XRRQueryVersion(display, &major, &minor)) {
    why_not = "the X server " + std::string(DisplayString(display)) +
              " has no RandR (the Resize and Rotate extension)";
    return nullptr;
  }
  // 1.2 is turned away here, while 1.3 and 2.0 both pass.
  if ((major == kRequiredRandrMajor && minor < kRequiredRandrMinor) ||
      major < kRequiredRandrMajor) {
    why_not = "the X server " + std::string(DisplayString(display)) + " has RandR " +
              std::to_string(major) + "." + std::to_string(minor) + ", older than the 1.3 needed";
    return nullptr;
  }

  std::array<char*, 4> names = {
      const_cast<char*>(RR_PROPERTY_RANDR_EDID), const_cast<char*>(RR_PROPERTY_CONNECTOR_TYPE),
      const_cast<char*>("Panel"), const_cast<char*>("_QOZ_VAR_SCREEN_DENSITY")};
  std::array<Atom, 4> atoms{};
  // One call fetches all four atoms, in the order of names. False has the server create those it
  // does not know yet, so a successful call leaves none of them None.
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
  connection->edid_atom_ = atoms[0];
  connection->connector_type_atom_ = atoms[1];
  connection->panel_atom_ = atoms[2];
  connection->density_atom_ = atoms[3];

  XRRSelectInput(display, connection->root_,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // Selecting events has no reply, so a refusal shows only once the server has been waited for.
  if (scope.Sync() != Success || connection->broken_) {
    why_not = "the X server " + std::string(DisplayString(display)) + " refused RandR's events";
    return nullptr;
  }
  return connection;
}

X11Connection::X11Connection(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
  // Xlib keeps this pointer for the life of the display, which is one reason the object must stay
  // at its address.
  XSetIOErrorExitHandler(display_, &X11Connection::OnConnectionLost, this);
}

X11Connection::~X11Connection() {
  const X11RequestScope scope(*this);
  XCloseDisplay(display_);
  // The scope above closes after this line, and the null display keeps its destructor from syncing
  // on a closed one.
  display_ = nullptr;
}

void X11Connection::OnConnectionLost(Display*, void* connection) {
  static_cast<X11Connection*>(connection)->broken_ = true;
}

// The members are set before innermost_scope changes, so outer_ gets the enclosing scope, or null
// for the outermost.
X11RequestScope::X11RequestScope(const X11Connection& connection)
    : connection_(connection),
      outer_(innermost_scope),
      previous_error_handler_(XSetErrorHandler(&X11RequestScope::RecordProtocolError)),
      previous_io_error_handler_(XSetIOErrorHandler(&X11RequestScope::ReturnToExitHandler)) {
  innermost_scope = this;
}

X11RequestScope::~X11RequestScope() {
  // Errors of requests that have no reply arrive later; wait for them only when such requests
  // are still unanswered, which saves a round trip after a read.
  Display* display = connection_.display();
  // With request 41 the last one sent, NextRequest is 42: if 41 is processed, 42 < 42 skips the
  // sync; if only 40 is, 41 < 42 waits. The wait must precede the restoring below, or late errors
  // would reach the previous handlers.
  if (display != nullptr && !connection_.broken() &&
      LastKnownRequestProcessed(display) + 1 < NextRequest(display)) {
    XSync(display, False);
  }
  innermost_scope = outer_;
  XSetIOErrorHandler(previous_io_error_handler_);
  XSetErrorHandler(previous_error_handler_);
}

int X11RequestScope::Sync() {
  if (!connection_.broken()) XSync(connection_.display(), False);
  // Asked again because XSync itself may be what discovers the loss.
  if (connection_.broken()) return BadImplementation;
  const int error = first_error_;
  first_error_ = Success;
  return error;
}

// Nested scopes can belong to different connections, so the error goes to the innermost one on its
// display. Later errors do not replace the first, which is usually the cause.
int X11RequestScope::RecordProtocolError(Display* display, XErrorEvent* error) {
  for (X11RequestScope* scope = innermost_scope; scope != nullptr; scope = scope->outer_) {
    if (scope->connection_.display() == display) {
      if (scope->first_error_ == Success) scope->first_error_ = error->error_code;
      return 0;
    }
  }
  return 0;
}

// Returning lets Xlib go on to the connection's exit handler, which marks it broken; a
// connection without one of ours still ends the process through Xlib's default exit handler.
int X11RequestScope::ReturnToExitHandler(Display*) { return 0; }

}  // namespace qozvar
