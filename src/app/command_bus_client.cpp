#include "app/command_bus_client.h"

#include <dbus/dbus.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "app/command_bus.h"

namespace qozvar {
namespace {

// A switch may wait for a modal alert of the tray that someone has to close.
constexpr int kCallTimeoutMs = 120'000;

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
    const char* display = line.display.c_str();
    const char* mode = line.mode.c_str();
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &display, DBUS_TYPE_STRING, &mode,
                             DBUS_TYPE_INVALID);
  }
  return call;
}

std::optional<CommandReply> ReadAnswer(DBusMessage* answer, const CommandLine& line) {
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
  return CommandReply{CommandStatus::kRefused,
                      "the running qoz-var gave an answer of another form"};
}

// A recent mode's title as the menu shows it, in this program's language.
std::vector<ListedMode> ReadModes(const nlohmann::json& modes) {
  std::vector<ListedMode> out;
  if (!modes.is_array()) return out;
  for (const nlohmann::json& mode : modes) {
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

std::optional<CommandReply> AskRunningTray(const CommandLine& line) {
  Error error;
  const Connection bus(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
  if (!bus) return std::nullopt;
  dbus_connection_set_exit_on_disconnect(bus.get(), false);
  const Message call = CallFor(line);
  if (!call) return std::nullopt;
  const Message answer(dbus_connection_send_with_reply_and_block(bus.get(), call.get(),
                                                                 kCallTimeoutMs, error.get()));
  if (answer) return ReadAnswer(answer.get(), line);
  if (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return std::nullopt;
  }
  return CommandReply{CommandStatus::kRefused,
                      "the running qoz-var did not answer: " + error.What()};
}

std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json) {
  std::vector<ListedDisplay> displays;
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
        if (mode.title.empty()) mode.title = RecentModeTitle(state, entry.modes, mode);
      }
    }
  }
  return displays;
}

}  // namespace qozvar
