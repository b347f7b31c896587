// The loop's hooks for a Wayland display back end: read without blocking when the socket is
// readable, take already queued events and flush before the loop sleeps, and after either let
// the back end tell what the events changed (once for a whole burst).
#pragma once

#include <functional>

#include "platform/display_services.h"

namespace qozvar::wayland {

class WaylandConnection;

// `connection` must outlive the returned source.
DisplayEventSource WaylandEventSource(WaylandConnection& connection,
                                      std::function<void()> after_events);

}  // namespace qozvar::wayland
