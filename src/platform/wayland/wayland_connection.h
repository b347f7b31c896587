// A client's connection to the Wayland compositor, as every Wayland display back end uses it:
// the registry's globals, a descriptor for the toolkit's loop, reading without blocking, and a
// lost compositor seen as a broken connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_interface;

namespace qozvar::wayland {

struct WaylandGlobal {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

// Strings in events may arrive null; they read as empty.
inline std::string WaylandText(const char* text) { return text != nullptr ? text : ""; }

class WaylandConnection {
 public:
  // Null when no compositor answers. `socket_name` null means $WAYLAND_DISPLAY. The globals the
  // registry offers at connection time are known when this returns.
  static std::unique_ptr<WaylandConnection> Open(const char* socket_name);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }
  int Fd() const;
  const std::vector<WaylandGlobal>& Globals() const { return globals_; }
  bool Offers(const std::string& interface) const;
  // A proxy for the global, at the lower of `version` and the offered version; null when the
  // connection is broken.
  void* Bind(const WaylandGlobal& global, const wl_interface* interface, std::uint32_t version);

  // Globals that come and go later are told here, from inside Dispatch.
  void OnGlobalAdded(std::function<void(const WaylandGlobal&)> added);
  void OnGlobalRemoved(std::function<void(std::uint32_t name)> removed);

  // Reads what the compositor sent, without blocking, and calls the listeners. False once the
  // connection is broken.
  bool Dispatch();
  // Calls the listeners of events already read, then sends what is queued; to be called before
  // the loop sleeps. False once the connection is broken.
  bool DispatchQueuedAndFlush();
  // Waits until the compositor has answered every request sent so far (start-up only).
  bool Roundtrip();
  // Set once the compositor went away or sent a protocol error; nothing may be sent after that.
  bool broken() const { return broken_; }

 private:
  explicit WaylandConnection(wl_display* display);
  static void HandleGlobal(void* data, wl_registry* registry, std::uint32_t name,
                           const char* interface, std::uint32_t version);
  static void HandleGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  bool CheckError();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  std::vector<WaylandGlobal> globals_;
  std::function<void(const WaylandGlobal&)> global_added_;
  std::function<void(std::uint32_t)> global_removed_;
  bool broken_ = false;
};

}  // namespace qozvar::wayland
