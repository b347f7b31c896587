/*
 * Asks the X server, over the connection Qt already holds, for the free work area and for the
 * window under a point. Both public functions convert between Qt's device-independent pixels and
 * the root window's device pixels with the screen's ratio. Each request waits for its reply.
 * Without X11, WorkAreaOf falls back to Qt's available geometry and TopLevelWindowAt returns an
 * empty rectangle.
 */
#include "platform/qt/qt_work_area.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace qozvar {

namespace {

// XCB hands out replies allocated with malloc, which the caller must free; a null reply is never
// passed to free.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The connection stays Qt's: use it, but never disconnect it. Null on any platform but X11.
xcb_connection_t* X11Connection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The first desktop's work area: CARDINAL x, y, width, height per desktop, on the root window.
QRect X11WorkArea(xcb_connection_t* connection, xcb_window_t root) {
  constexpr char kName[] = "_NET_WORKAREA";
  // The 1 asks only for an existing atom, so a name nobody has interned gives XCB_ATOM_NONE
  // instead of being created.
  const XcbReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName),
                            nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return {};
  const XcbReply<xcb_get_property_reply_t> property(
      xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  // Four 32-bit values take 16 bytes; a shorter or differently typed property must not be read
  // below.
  if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 16) {
    return {};
  }
  const auto* values = static_cast<const quint32*>(xcb_get_property_value(property.get()));
  return QRect(static_cast<int>(values[0]), static_cast<int>(values[1]),
               static_cast<int>(values[2]), static_cast<int>(values[3]));
}

}  // namespace

QRect TopLevelWindowAt(const QScreen& screen, QPoint point) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return {};
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (root == nullptr) return {};
  const qreal ratio = screen.devicePixelRatio();
  // At ratio 2 the point (100, 10) becomes (200, 20) on the root.
  const QPoint device = (QPointF(point) * ratio).toPoint();
  const XcbReply<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(connection,
                                      xcb_translate_coordinates(connection, root->root, root->root,
                                                                static_cast<int16_t>(device.x()),
                                                                static_cast<int16_t>(device.y())),
                                      nullptr),
      &std::free);
  if (!at || at->child == XCB_WINDOW_NONE) return {};
  // A child of the root: its geometry is in root coordinates.
  const XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, at->child), nullptr),
      &std::free);
  if (!geometry) return {};
  return QRect((QPointF(geometry->x, geometry->y) / ratio).toPoint(),
               (QSizeF(geometry->width, geometry->height) / ratio).toSize());
}

QRect WorkAreaOf(const QScreen& screen) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return screen.availableGeometry();
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (root == nullptr) return screen.availableGeometry();
  // Device pixels on the root window; Qt's screen geometry is in device-independent pixels.
  const qreal ratio = screen.devicePixelRatio();
  const QRect work = X11WorkArea(connection, root->root);
  const QRect scaled((QPointF(work.topLeft()) / ratio).toPoint(),
                     (QSizeF(work.size()) / ratio).toSize());
  const QRect free = scaled & screen.geometry();
  // A missing property gives an empty rectangle, which stays empty through scaling and
  // intersection, so it ends here too.
  return free.isEmpty() ? screen.availableGeometry() : free;
}

}  // namespace qozvar
