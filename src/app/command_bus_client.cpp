#include "app/command_bus_client.h"

#include <dbus/dbus.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/command_bus.h"
#include "commands/keep_or_revert.h"
#include "services/files.h"
#include "services/text.h"

namespace qozvar {
namespace {

// A private libdbus connection must be closed by its owner before the last reference goes; unref
// alone is not enough.
struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Owns a DBusError so that its message is freed on every return path. Copying is off because two
// copies would free the same message. What() has a fallback text since an error that was never set
// has a null message.
class Error {
 public:
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError* get() { return &error_; }
  bool Is(const char* name) const { return dbus_error_has_name(&error_, name); }
  std::string What() const { return error_.message != nullptr ? error_.message : "no answer"; }

 private:
  DBusError error_;
};

// The bus that dbus-launch started for this user on the X display, as it announces it: the
// owner of a selection named after the user and the machine holds the address.
std::string AnnouncedBus(const SelectionOwnerText& announced) {
  if (!announced) return {};
  Error error;
  char* machine = dbus_try_get_local_machine_id(error.get());
  if (machine == nullptr) return {};
  const std::string machine_id = machine;
  dbus_free(machine);
  const passwd* user = getpwuid(getuid());
  if (user == nullptr) return {};
  return announced("_DBUS_SESSION_BUS_SELECTION_" + std::string(user->pw_name) + "_" + machine_id,
                   "_DBUS_SESSION_BUS_ADDRESS");
}

// The address without its autolaunch entries, which would start a bus that outlives the
// command. Entries are separated by ';', which no escaped value holds.
std::string WithoutAutolaunch(std::string_view address) {
  std::string kept;
  while (!address.empty()) {
    const std::size_t end = std::min(address.find(';'), address.size());
    const std::string_view entry = address.substr(0, end);
    if (!entry.empty() && !entry.starts_with("autolaunch:")) {
      if (!kept.empty()) kept += ';';
      kept += entry;
    }
    address.remove_prefix(std::min(end + 1, address.size()));
  }
  return kept;
}

class Deadline {
 public:
  explicit Deadline(std::chrono::seconds wait = kTrayWait)
      : end_(std::chrono::steady_clock::now() + wait) {}
  // At least 1 ms: libdbus takes 0 and less as its own default timeout.
  int MillisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 1));
  }
  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// The connection's authentication and the bus's Hello, as dbus_bus_register does them but within
// the deadline: libdbus would wait for a stopped bus's authentication without a limit, and for
// its Hello 25 s.
bool Register(DBusConnection* bus, const Deadline& deadline, Error& error) {
  while (!dbus_connection_get_is_authenticated(bus)) {
    if (deadline.Passed() || !dbus_connection_read_write(bus, deadline.MillisecondsLeft())) {
      return false;
    }
  }
  const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                   DBUS_INTERFACE_DBUS, "Hello"));
  if (!hello) return false;
  const Message answer(dbus_connection_send_with_reply_and_block(
      bus, hello.get(), deadline.MillisecondsLeft(), error.get()));
  const char* name = nullptr;
  if (!answer || !dbus_message_get_args(answer.get(), error.get(), DBUS_TYPE_STRING, &name,
                                        DBUS_TYPE_INVALID)) {
    return false;
  }
  return dbus_bus_set_unique_name(bus, name);
}

// Asked beside the tray's call when the tray may be missing: whether GNOME's display
// configuration is on this bus. Null when it cannot be sent.
DBusPendingCall* AskWhetherMutterIsThere(DBusConnection* bus, int timeout_ms) {
  Message ask(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                           "NameHasOwner"));
  const char* name = "org.gnome.Mutter.DisplayConfig";
  DBusPendingCall* pending = nullptr;
  if (!ask || !dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
      !dbus_connection_send_with_reply(bus, ask.get(), &pending, timeout_ms)) {
    return nullptr;
  }
  return pending;
}

// The answer to AskWhetherMutterIsThere: true only when the bus said that nobody owns it.
bool MutterAbsent(DBusPendingCall* pending) {
  if (pending == nullptr) return false;
  dbus_pending_call_block(pending);
  const Message answer(dbus_pending_call_steal_reply(pending));
  dbus_pending_call_unref(pending);
  Error error;
  dbus_bool_t owned = true;
  return answer &&
         dbus_message_get_args(answer.get(), error.get(), DBUS_TYPE_BOOLEAN, &owned,
                               DBUS_TYPE_INVALID) &&
         !owned;
}

Message CallFor(const CommandLine& line) {
  const char* member = line.kind == CommandKind::kList  ? "List"
                       : line.kind != CommandKind::kSet ? "Restore"
                       : line.confirm                   ? "SetModeAndAsk"
                                                        : "SetMode";
  Message call(dbus_message_new_method_call(kCommandBusService, kCommandBusPath,
                                            kCommandBusInterface, member));
  if (!call) return call;
  // No tray running must not start one through D-Bus activation.
  dbus_message_set_auto_start(call.get(), false);
  if (line.kind == CommandKind::kSet) {
    // libdbus aborts the process on a string that is not UTF-8.
    if (!IsUtf8(line.display) || !IsUtf8(line.mode)) return Message();
    const char* display = line.display.c_str();
    const char* mode = line.mode.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &display, DBUS_TYPE_STRING, &mode,
                             DBUS_TYPE_INVALID);
  }
  return call;
}

std::optional<CommandReply> ReadAnswer(DBusMessage* answer, const CommandLine& line,
                                       const CommandTexts& texts) {
  Error error;
  const char* text = nullptr;
  dbus_int32_t status = 0;
  if (line.kind == CommandKind::kList) {
    if (dbus_message_get_args(answer, error.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
      return CommandReply{CommandStatus::kDone, text};
    }
  } else if (dbus_message_get_args(answer, error.get(), DBUS_TYPE_INT32, &status, DBUS_TYPE_STRING,
                                   &text, DBUS_TYPE_INVALID)) {
    return CommandReply{static_cast<CommandStatus>(status), text};
  }
  return CommandReply{CommandStatus::kRefused, texts.Say(CommandText::kTrayAnswerOfAnotherForm)};
}

// A recent mode's title as the menu shows it, in this program's language.
std::vector<ListedMode> ReadModes(const nlohmann::json& modes) {
  std::vector<ListedMode> out;
  if (!modes.is_array()) return out;
  for (const nlohmann::json& mode : modes) {
    // A missing key takes the default given to value(), so a mode without a title keeps an empty
    // one, which ListingFromJson looks for.
    ListedMode& entry = out.emplace_back();
    entry.width = mode.value("width", std::int64_t{0});
    entry.height = mode.value("height", std::int64_t{0});
    entry.pixel_width = mode.value("pixel_width", std::int64_t{0});
    entry.pixel_height = mode.value("pixel_height", std::int64_t{0});
    entry.refresh_hz = mode.value("refresh_hz", 0.0);
    entry.label = mode.value("label", std::string());
    entry.current = mode.value("current", false);
    entry.title = mode.value("title", std::string());
  }
  return out;
}

}  // namespace

std::string SessionBusAddress(const SelectionOwnerText& announced) {
  // An address of autolaunch entries alone asks for the bus the X display announces.
  const std::string session = WithoutAutolaunch(EnvironmentValue("DBUS_SESSION_BUS_ADDRESS"));
  if (!session.empty()) return session;
  if (const std::string_view runtime = EnvironmentValue("XDG_RUNTIME_DIR"); !runtime.empty()) {
    const std::string user_bus = std::string(runtime) + "/bus";
    struct stat status {};
    if (stat(user_bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
        status.st_uid == getuid()) {
      return "unix:path=" + user_bus;
    }
  }
  return WithoutAutolaunch(AnnouncedBus(announced));
}

std::optional<CommandReply> AskRunningTray(const CommandLine& line, const std::string& bus_address,
                                           const CommandTexts& texts, SessionBusFacts* bus_facts) {
  if (bus_address.empty()) return std::nullopt;
  const Deadline deadline;
  const std::string seconds = std::to_string(kTrayWait.count());
  Error error;
  const Connection bus(dbus_connection_open_private(bus_address.c_str(), error.get()));
  if (!bus) return std::nullopt;
  dbus_connection_set_exit_on_disconnect(bus.get(), false);
  if (!Register(bus.get(), deadline, error)) {
    if (deadline.Passed()) {
      return CommandReply{CommandStatus::kRefused, texts.Say(CommandText::kBusSilent, {seconds})};
    }
    return std::nullopt;
  }
  const Message call = CallFor(line);
  if (!call) return std::nullopt;
  // Sent ahead of the tray's call, so that its answer costs no extra wait.
  DBusPendingCall* mutter_asked =
      bus_facts != nullptr ? AskWhetherMutterIsThere(bus.get(), deadline.MillisecondsLeft())
                           : nullptr;
  // set --confirm is answered once the dialog is: within its countdown, beyond the usual wait.
  const Deadline answered(line.confirm ? kTrayWait + std::chrono::seconds(kKeepModeSeconds)
                                       : kTrayWait);
  const Message answer(dbus_connection_send_with_reply_and_block(
      bus.get(), call.get(), answered.MillisecondsLeft(), error.get()));
  const bool no_tray =
      !answer && (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER));
  if (mutter_asked != nullptr && no_tray) {
    bus_facts->mutter_absent = MutterAbsent(mutter_asked);
  } else if (mutter_asked != nullptr) {
    dbus_pending_call_cancel(mutter_asked);
    dbus_pending_call_unref(mutter_asked);
  }
  if (answer) return ReadAnswer(answer.get(), line, texts);
  if (no_tray) return std::nullopt;
  if (error.Is(DBUS_ERROR_NO_REPLY) && answered.Passed()) {
    return CommandReply{CommandStatus::kRefused, texts.Say(CommandText::kTraySilent, {seconds})};
  }
  return CommandReply{CommandStatus::kRefused, texts.Say(CommandText::kTrayFailed, {error.What()})};
}

std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json) {
  std::vector<ListedDisplay> displays;
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // result is an empty list.
  const nlohmann::json document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object() || !document.contains("displays") || !document["displays"].is_array()) {
    return displays;
  }
  for (const nlohmann::json& display : document["displays"]) {
    ListedDisplay& entry = displays.emplace_back();
    entry.id = display.value("id", std::int32_t{0});
    entry.name = display.value("name", std::string());
    entry.connector = display.value("connector", std::string());
    entry.builtin = display.value("builtin", false);
    entry.modes = ReadModes(display.value("modes", nlohmann::json::array()));
    entry.recent = ReadModes(display.value("recent", nlohmann::json::array()));
    // Titled by the menu's rule, as the listing without the tray titles them.
    for (std::vector<ListedMode>* modes : {&entry.modes, &entry.recent}) {
      for (ListedMode& mode : *modes) {
        // A title sent by the tray is kept. Both lists are titled against entry.modes, so that
        // list has to be read before this loop.
        if (mode.title.empty()) mode.title = RecentModeTitle(state, entry.modes, mode);
      }
    }
  }
  return displays;
}

}  // namespace qozvar
