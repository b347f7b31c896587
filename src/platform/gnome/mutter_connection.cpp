/*
 * Talks to Mutter over one sd-bus connection, with blocking calls for reads and an asynchronous
 * call for applying a configuration. The callbacks that sd-bus invokes only put work in
 * `deferred_`, and Dispatch runs that work once the bus has been drained. `broken_` guards each
 * use of the bus: it is set when connecting, subscribing or processing fails and is not cleared
 * again, so later calls return at once with an empty or false result.
 */
#include "platform/gnome/mutter_connection.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/gnome/mutter_messages.h"

namespace qozvar::mutter {
namespace {

constexpr const char* kName = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kPath = "/org/gnome/Mutter/DisplayConfig";
constexpr const char* kInterface = "org.gnome.Mutter.DisplayConfig";
// Mutter answers in milliseconds; a blocked compositor must not hang the menu for long.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
// The apply call is asynchronous, so this longer wait does not block the caller.
constexpr std::uint64_t kApplyTimeoutMicroseconds = 25'000'000;

struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd-bus needs an initialised error to fill in; the destructor frees what it allocated on each
// return path.
struct ScopedError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~ScopedError() { sd_bus_error_free(&error); }
};

// What ApplyMonitorsConfig's reply says, and who says it.
ApplyOutcome OutcomeOf(sd_bus_message* reply) {
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  if (error == nullptr) return ApplyOutcome::kApplied;
  if (sd_bus_error_has_name(error, SD_BUS_ERROR_ACCESS_DENIED)) return ApplyOutcome::kAccessDenied;
  // sd-bus itself produces NO_REPLY when the call times out, so a Mutter that stays silent for the
  // whole apply timeout also counts as gone.
  if (sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY) ||
      sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
      sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
      sd_bus_error_has_name(error, SD_BUS_ERROR_DISCONNECTED)) {
    return ApplyOutcome::kGone;
  }
  return ApplyOutcome::kRefused;
}

// One request in flight. It lives on the heap because the reply arrives after Apply has returned.
struct PendingApply {
  std::function<void(ApplyOutcome)> done;
  Connection* connection;
};

}  // namespace

Connection::Connection() {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;
    broken_ = true;
    return;
  }
  sd_bus_set_method_call_timeout(bus_, kCallTimeoutMicroseconds);
  // The null slots tie both matches to the lifetime of the bus. If either match fails the bus is
  // closed, since a connection with half its signals would miss changes unnoticed.
  const bool subscribed =
      sd_bus_match_signal(bus_, nullptr, kName, kPath, kInterface, "MonitorsChanged", &OnSignal,
                          this) >= 0 &&
      sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameOwnerChanged", &OnOwnerSignal, this) >= 0;
  if (!subscribed) {
    sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
    broken_ = true;
  }
}

Connection::~Connection() {
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

int Connection::Fd() const { return bus_ != nullptr && !broken_ ? sd_bus_get_fd(bus_) : -1; }

bool Connection::HasOwner() {
  if (broken_) return false;
  ScopedError error;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error.error, &reply, "s",
                         kName) < 0) {
    return false;
  }
  Message owned(reply);
  // sd-bus writes a 'b' as an int, so a C++ bool would be too small a target.
  int has_owner = 0;
  return sd_bus_message_read(reply, "b", &has_owner) > 0 && has_owner != 0;
}

std::optional<State> Connection::ReadState() {
  if (broken_) return std::nullopt;
  ScopedError error;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus_, kName, kPath, kInterface, "GetCurrentState", &error.error, &reply,
                         "") < 0) {
    return std::nullopt;
  }
  Message owned(reply);
  return ReadCurrentState(reply);
}

// nullopt means the property could not be read, which differs from a definite false;
// GnomeDisplayServices reports kNotAllowed only on the latter.
std::optional<bool> Connection::ApplyMonitorsConfigAllowed() {
  if (broken_) return std::nullopt;
  ScopedError error;
  int allowed = 0;
  if (sd_bus_get_property_trivial(bus_, kName, kPath, kInterface, "ApplyMonitorsConfigAllowed",
                                  &error.error, 'b', &allowed) < 0) {
    return std::nullopt;
  }
  return allowed != 0;
}

// On a false return after the message was built, `done` is destroyed without being called, so the
// caller has to give the answer itself.
bool Connection::Apply(const MonitorsConfig& config, std::function<void(ApplyOutcome)> done) {
  if (broken_) return false;
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus_, &call, kName, kPath, kInterface, "ApplyMonitorsConfig") <
      0) {
    return false;
  }
  Message owned(call);
  if (AppendMonitorsConfig(call, config) < 0) return false;
  auto pending = std::make_unique<PendingApply>(PendingApply{std::move(done), this});
  const auto on_reply = [](sd_bus_message* reply, void* data, sd_bus_error*) -> int {
    auto* answered = static_cast<PendingApply*>(data);
    // The outcome is worked out now because the reply is only borrowed during this callback, and
    // `done` is moved out because the slot later deletes its holder.
    answered->connection->Defer(
        [done = std::move(answered->done), outcome = OutcomeOf(reply)] { done(outcome); });
    return 0;
  };
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_async(bus_, &slot, call, on_reply, pending.get(), kApplyTimeoutMicroseconds) <
      0) {
    return false;
  }
  // The slot frees the request's state when the reply has come, or with the bus.
  sd_bus_slot_set_destroy_callback(slot,
                                   [](void* data) { delete static_cast<PendingApply*>(data); });
  // Floating hands the slot to the bus. Without it, the unref below would drop the last reference
  // and cancel the call before its reply.
  sd_bus_slot_set_floating(slot, 1);
  sd_bus_slot_unref(slot);
  // Ownership passes to the slot's destroy callback only now; the earlier failure return still
  // frees the request through the unique_ptr.
  pending.release();
  return true;
}

int Connection::OnSignal(sd_bus_message*, void* data, sd_bus_error*) {
  auto* connection = static_cast<Connection*>(data);
  connection->Defer([connection] {
    if (connection->monitors_changed_) connection->monitors_changed_();
  });
  return 0;
}

int Connection::OnOwnerSignal(sd_bus_message* message, void* data, sd_bus_error*) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  // The match covers owner changes of every bus name, so other names are dropped here.
  if (sd_bus_message_read(message, "sss", &name, &old_owner, &new_owner) <= 0 ||
      std::strcmp(name, kName) != 0) {
    return 0;
  }
  auto* connection = static_cast<Connection*>(data);
  // An empty new owner means the name was given up; a handover from one owner to another reports
  // true.
  const bool has_owner = new_owner[0] != '\0';
  connection->Defer([connection, has_owner] {
    if (connection->owner_changed_) connection->owner_changed_(has_owner);
  });
  return 0;
}

void Connection::Dispatch() {
  if (!broken_) {
    int r = sd_bus_flush(bus_);
    // sd_bus_process returns a positive number while it makes progress, 0 when nothing is left and
    // a negative errno on failure.
    while (r >= 0 && (r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) broken_ = true;
  }
  // Runs even when the bus has just broken, so work already queued is still delivered. Each item
  // leaves the queue before it runs, because a handler may call Dispatch again and must not meet
  // itself there.
  while (!deferred_.empty()) {
    std::function<void()> work = std::move(deferred_.front());
    deferred_.pop_front();
    work();
  }
}

}  // namespace qozvar::mutter
