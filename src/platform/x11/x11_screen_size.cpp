#include "platform/x11/x11_screen_size.h"

#include <X11/Xatom.h>

#include <array>
#include <optional>

#include "platform/x11/screen_density.h"

namespace qozvar {
namespace {

struct LatestScreenChange {
  int event_type = 0;
  Window root = None;
  std::optional<ScreenExtent> extent;
};

// Looks at every queued event and takes none: the events stay for the loop, which has the menu
// rebuilt for them. Xlib forbids calls into it from here.
Bool NoteScreenChange(Display*, XEvent* event, XPointer latest_change) {
  auto& latest = *reinterpret_cast<LatestScreenChange*>(latest_change);
  if (event->type != latest.event_type) return False;
  const auto& change = *reinterpret_cast<const XRRScreenChangeNotifyEvent*>(event);
  if (change.root != latest.root) return False;
  // The notice gives the size as the first CRTC's rotation shows it, as XRRUpdateConfiguration
  // reads it.
  if ((change.rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0) {
    latest.extent = ScreenExtent{change.height, change.width, change.mheight, change.mwidth};
  } else {
    latest.extent = ScreenExtent{change.width, change.height, change.mwidth, change.mheight};
  }
  return False;
}

// The server's size and millimetres as of the last reply read. Xlib keeps them from the
// connection's start and from every screen change the event loop takes; those that other
// clients made since are still queued, every one the server sent before that reply, and the
// last one is the state then.
ScreenExtent ExtentAsOfLastReply(const X11Connection& connection) {
  Display* display = connection.display();
  LatestScreenChange latest{connection.randr_event_base() + RRScreenChangeNotify, connection.root(),
                            std::nullopt};
  XEvent unused;
  XCheckIfEvent(display, &unused, &NoteScreenChange, reinterpret_cast<XPointer>(&latest));
  if (latest.extent) return *latest.extent;
  const int screen = DefaultScreen(display);
  return ScreenExtent{DisplayWidth(display, screen), DisplayHeight(display, screen),
                      DisplayWidthMM(display, screen), DisplayHeightMM(display, screen)};
}

// The reference on the root window: four CARDINALs, width, height, width_mm, height_mm. Any
// other content counts as none.
std::optional<ScreenExtent> KeptReference(const X11Connection& connection) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection.display(), connection.root(), connection.density_atom(), 0, 4,
                         False, XA_CARDINAL, &type, &format, &items, &bytes_after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<ScreenExtent> kept;
  if (type == XA_CARDINAL && format == 32 && items == 4 && bytes_after == 0 && data != nullptr) {
    // Xlib hands 32-bit property items out as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    kept = ScreenExtent{static_cast<std::int64_t>(values[0]), static_cast<std::int64_t>(values[1]),
                        static_cast<std::int64_t>(values[2]), static_cast<std::int64_t>(values[3])};
  }
  if (data != nullptr) XFree(data);
  return kept;
}

void KeepReference(const X11Connection& connection, const ScreenExtent& reference) {
  std::array<unsigned long, 4> values = {static_cast<unsigned long>(reference.width),
                                         static_cast<unsigned long>(reference.height),
                                         static_cast<unsigned long>(reference.width_mm),
                                         static_cast<unsigned long>(reference.height_mm)};
  XChangeProperty(connection.display(), connection.root(), connection.density_atom(), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

}  // namespace

ScreenSize CurrentScreenSize(const X11Connection& connection) {
  Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  XGetGeometry(connection.display(), connection.root(), &root, &x, &y, &width, &height, &border,
               &depth);
  return ScreenSize{width, height};
}

void ResizeScreen(const X11Connection& connection, const ScreenSize& size) {
  // The property's reply, with the server grabbed, makes the screen read after it current.
  const std::optional<ScreenExtent> kept = KeptReference(connection);
  const ScreenExtent reference = DensityReference(kept, ExtentAsOfLastReply(connection));
  if (reference != kept) KeepReference(connection, reference);
  const ScreenExtent resized = AtDensityOf(reference, size.width, size.height);
  XRRSetScreenSize(connection.display(), connection.root(), static_cast<int>(resized.width),
                   static_cast<int>(resized.height), static_cast<int>(resized.width_mm),
                   static_cast<int>(resized.height_mm));
}

}  // namespace qozvar
