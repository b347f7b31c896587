// A session bus connection to Mutter's DisplayConfig (sd-bus). Main thread only.
//
// Nothing it is told comes back from inside sd-bus: replies and signals are queued while the
// bus is processed and handed on afterwards, so that a handler may show a modal dialog, whose
// loop processes the bus again.
#pragma once

#include <systemd/sd-bus.h>

#include <deque>
#include <functional>
#include <optional>

#include "platform/gnome/mutter_state.h"

namespace qozvar::mutter {

enum class ApplyOutcome {
  kApplied,
  kAccessDenied,  // a stale serial, or changes not allowed
  kRefused,       // an invalid configuration, or any other error
  kGone,          // Mutter left the bus before it answered
};

class Connection {
 public:
  // Connects to the session bus ($DBUS_SESSION_BUS_ADDRESS); Fd() is -1 when that fails.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int Fd() const;
  // True once the session bus connection broke; it does not come back.
  bool IsBroken() const { return broken_; }
  // Whether org.gnome.Mutter.DisplayConfig has an owner now.
  bool HasOwner();

  // Blocking reads; nullopt when Mutter does not answer in the documented form.
  std::optional<State> ReadState();
  std::optional<bool> ApplyMonitorsConfigAllowed();

  // Sends the configuration; `done` follows from a later Dispatch. False (and no `done`) when
  // it could not be sent.
  bool Apply(const MonitorsConfig& config, std::function<void(ApplyOutcome)> done);

  // Called from Dispatch on MonitorsChanged, and when the name gains or loses its owner.
  void OnMonitorsChanged(std::function<void()> handler) { monitors_changed_ = std::move(handler); }
  void OnOwnerChanged(std::function<void(bool has_owner)> handler) {
    owner_changed_ = std::move(handler);
  }

  // Sends what is queued, processes what has arrived, then runs the handlers; never blocks
  // for long.
  void Dispatch();

 private:
  static int OnSignal(sd_bus_message* message, void* connection, sd_bus_error* error);
  static int OnOwnerSignal(sd_bus_message* message, void* connection, sd_bus_error* error);
  void Defer(std::function<void()> work) { deferred_.push_back(std::move(work)); }

  sd_bus* bus_ = nullptr;
  bool broken_ = false;
  std::function<void()> monitors_changed_;
  std::function<void(bool)> owner_changed_;
  std::deque<std::function<void()>> deferred_;
};

}  // namespace qozvar::mutter
