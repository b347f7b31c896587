/*
 * Builds a plain value whose two hooks refer to the connection, each hold their own copy of
 * after_events, and call it once the connection has done its part.
 */
#include "platform/wayland/wayland_event_source.h"

#include <utility>

#include "platform/wayland/wayland_connection.h"

namespace qozvar::wayland {

DisplayEventSource WaylandEventSource(WaylandConnection& connection,
                                      std::function<void()> after_events) {
  DisplayEventSource source;
  source.fd = connection.Fd();
  source.on_readable = [&connection, after_events] {
    connection.Dispatch();
    after_events();
  };
  // The move comes last, since on_readable above still needed to copy the callback.
  source.before_sleep = [&connection, after_events = std::move(after_events)] {
    connection.DispatchQueuedAndFlush();
    after_events();
  };
  return source;
}

}  // namespace qozvar::wayland
