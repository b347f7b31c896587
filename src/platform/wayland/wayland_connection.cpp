/*
 * Wraps one libwayland client connection. Open connects, listens to the registry and waits one
 * round trip, during which HandleGlobal fills globals_. From then on Dispatch takes in what has
 * arrived, and DispatchQueuedAndFlush runs queued events and sends requests. A failure in any of
 * them sets broken_, which is never cleared and makes later calls return before they touch the
 * display.
 */
#include "platform/wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>

namespace qozvar::wayland {

std::unique_ptr<WaylandConnection> WaylandConnection::Open(const char* socket_name) {
  wl_display* display = wl_display_connect(socket_name);
  if (display == nullptr) return nullptr;
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
  // On failure the unique_ptr destroys the half-opened connection, which also disconnects it.
  if (!connection->Roundtrip()) return nullptr;
  return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
  // Static because libwayland keeps the pointer to the listener instead of copying it.
  static const wl_registry_listener listener = {
      .global = &WaylandConnection::HandleGlobal,
      .global_remove = &WaylandConnection::HandleGlobalRemove,
  };
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection() {
  // The registry is a proxy on the display, so it has to go before the disconnect frees the
  // display.
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

int WaylandConnection::Fd() const { return wl_display_get_fd(display_); }

bool WaylandConnection::Offers(const std::string& interface) const {
  return std::any_of(globals_.begin(), globals_.end(),
                     [&](const WaylandGlobal& global) { return global.interface == interface; });
}

void* WaylandConnection::Bind(const WaylandGlobal& global, const wl_interface* interface,
                              std::uint32_t version) {
  if (broken_) return nullptr;
  // Binding above the advertised version is a protocol error that ends the connection: asking for
  // 4 where 2 is offered binds 2.
  return wl_registry_bind(registry_, global.name, interface, std::min(version, global.version));
}

// Globals already in the list are not replayed to the callback; a caller finds those through
// Globals().
void WaylandConnection::OnGlobalAdded(std::function<void(const WaylandGlobal&)> added) {
  global_added_ = std::move(added);
}

void WaylandConnection::OnGlobalRemoved(std::function<void(std::uint32_t)> removed) {
  global_removed_ = std::move(removed);
}

void WaylandConnection::HandleGlobal(void* data, wl_registry*, std::uint32_t name,
                                     const char* interface, std::uint32_t version) {
  auto& connection = *static_cast<WaylandConnection*>(data);
  connection.globals_.push_back(WaylandGlobal{name, interface, version});
  if (connection.global_added_) connection.global_added_(connection.globals_.back());
}

void WaylandConnection::HandleGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& connection = *static_cast<WaylandConnection*>(data);
  std::erase_if(connection.globals_,
                [name](const WaylandGlobal& global) { return global.name == name; });
  // The list no longer holds the global when the callback runs, so only its name is passed.
  if (connection.global_removed_) connection.global_removed_(name);
}

bool WaylandConnection::CheckError() {
  if (wl_display_get_error(display_) != 0) broken_ = true;
  return !broken_;
}

bool WaylandConnection::Dispatch() {
  if (broken_) return false;
  // Another reader (none today) may hold events of ours in the queue already: take those first,
  // as wl_display_prepare_read refuses while the queue is not empty.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      broken_ = true;
      return false;
    }
  }
  pollfd descriptor{.fd = Fd(), .events = POLLIN, .revents = 0};
  // Hang-up and error count as readable, so that the read meets the failure and marks the
  // connection broken. A successful prepare must end in either a read or a cancel, or other
  // readers would wait on it.
  if (poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display_) < 0) {
      broken_ = true;
      return false;
    }
  } else {
    wl_display_cancel_read(display_);
  }
  // Reading only queues the events; their listeners run here.
  if (wl_display_dispatch_pending(display_) < 0) broken_ = true;
  return CheckError();
}

bool WaylandConnection::DispatchQueuedAndFlush() {
  if (broken_) return false;
  if (wl_display_dispatch_pending(display_) < 0) broken_ = true;
  // A full socket (EAGAIN) sends the rest on the next flush; any other failure is a lost peer.
  if (!broken_ && wl_display_flush(display_) < 0 && errno != EAGAIN) broken_ = true;
  return CheckError();
}

bool WaylandConnection::Roundtrip() {
  if (broken_) return false;
  if (wl_display_roundtrip(display_) < 0) broken_ = true;
  return CheckError();
}

}  // namespace qozvar::wayland
