/*
 * Uses libdbus to join the bus and build messages, but writes their bytes to the socket itself, so
 * nothing passes through libdbus's outgoing queue. The constructor must have registered the
 * connection before Send() can use its descriptor. A null connection_ marks both a failed start
 * and a peer that has left.
 */
#include "unread_call_flood.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qozvar::e2e {

UnreadCallFlood::UnreadCallFlood(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  // Private, because Leave() closes it and libdbus forbids closing a shared connection.
  connection_ = dbus_connection_open_private(address.c_str(), &error);
  if (connection_ != nullptr) {
    dbus_connection_set_exit_on_disconnect(connection_, false);
    if (!dbus_bus_register(connection_, &error) ||
        !dbus_connection_get_unix_fd(connection_, &fd_)) {
      Leave();
    }
  }
  dbus_error_free(&error);
}

UnreadCallFlood::~UnreadCallFlood() { Leave(); }

// The null check lets the destructor follow an explicit call.
void UnreadCallFlood::Leave() {
  if (connection_ == nullptr) return;
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
  connection_ = nullptr;
  fd_ = -1;
}

bool UnreadCallFlood::WriteAll(const char* bytes, int length) {
  while (length > 0) {
    // May take only part of a message; the rest must follow, or the bus would misread the next
    // one.
    const ssize_t written = write(fd_, bytes, static_cast<size_t>(length));
    if (written > 0) {
      bytes += written;
      length -= static_cast<int>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd writable{fd_, POLLOUT, 0};
    // The ten seconds start afresh at each wait.
    if (poll(&writable, 1, 10'000) <= 0) return false;
  }
  return true;
}

int UnreadCallFlood::Send(const BusCall& call, int count) {
  if (!connected()) return 0;
  int sent = 0;
  for (; sent < count; ++sent) {
    DBusMessage* message = dbus_message_new_method_call(
        call.service.c_str(), call.path.c_str(), call.interface.c_str(), call.member.c_str());
    // libdbus numbers its own messages from 1; these start far above them.
    dbus_message_set_serial(message, 1'000'000 + static_cast<dbus_uint32_t>(sent));
    char* bytes = nullptr;
    int length = 0;
    // Both buffers are released before the break, and a message cut short is not counted.
    const bool written = dbus_message_marshal(message, &bytes, &length) && WriteAll(bytes, length);
    dbus_free(bytes);
    dbus_message_unref(message);
    if (!written) break;
  }
  return sent;
}

}  // namespace qozvar::e2e
