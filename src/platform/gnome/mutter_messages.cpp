/*
 * Translates between D-Bus messages and the plain state and configuration structs. Reading goes
 * through Reader, whose calls advance the message's single read position, so fields have to be
 * read in exactly the order of the signature; chained && stops at the first failure and
 * ReadCurrentState then discards the partial state. Writing mirrors this in AppendMonitorsConfig,
 * where a running result code `r` turns the remaining steps into no-ops after an error.
 */
#include "platform/gnome/mutter_messages.h"

#include <string_view>

namespace qozvar::mutter {
namespace {

// sd-bus answers a negative errno on failure; each reader below stops at the first one.
class Reader {
 public:
  // The message is borrowed: whoever made the call keeps it alive and releases it.
  explicit Reader(sd_bus_message* message) : message_(message) {}

  // A result of 0 means there is nothing left to enter, which counts as failure here just like an
  // error.
  bool Enter(char type, const char* contents) {
    return sd_bus_message_enter_container(message_, type, contents) > 0;
  }
  // sd-bus refuses to leave a container with unread contents, so even unwanted fields have to be
  // read or skipped first.
  bool Exit() { return sd_bus_message_exit_container(message_) >= 0; }
  // True while an array being read has another element.
  bool AtElement() { return sd_bus_message_at_end(message_, 0) == 0; }

  bool Read(std::string& text) {
    const char* value = nullptr;
    if (sd_bus_message_read_basic(message_, 's', &value) <= 0) return false;
    // Copied, because `value` points into the message and dies with it.
    text = value;
    return true;
  }
  // The type of the destination picks the overload and with it the D-Bus type expected. Changing a
  // struct field from signed to unsigned would therefore make its read fail.
  bool Read(std::int32_t& value) { return sd_bus_message_read_basic(message_, 'i', &value) > 0; }
  bool Read(std::uint32_t& value) { return sd_bus_message_read_basic(message_, 'u', &value) > 0; }
  bool Read(double& value) { return sd_bus_message_read_basic(message_, 'd', &value) > 0; }
  bool Read(bool& value) {
    int flag = 0;
    if (sd_bus_message_read_basic(message_, 'b', &flag) <= 0) return false;
    value = flag != 0;
    return true;
  }

  bool Read(MonitorSpec& spec) {
    return Enter('r', "ssss") && Read(spec.connector) && Read(spec.vendor) && Read(spec.product) &&
           Read(spec.serial) && Exit();
  }

  bool Read(std::vector<double>& values) {
    const void* data = nullptr;
    size_t size = 0;
    if (sd_bus_message_read_array(message_, 'd', &data, &size) < 0) return false;
    const auto* first = static_cast<const double*>(data);
    // `size` is in bytes: 24 bytes make 3 doubles. The data belongs to the message, hence the
    // copy.
    values.assign(first, first + size / sizeof(double));
    return true;
  }

  // Reads an a{sv}, handing each key to `take`, which reads the value through ReadVariant or
  // leaves it to be skipped.
  template <typename Take>
  bool ReadProperties(Take take) {
    if (!Enter('a', "{sv}")) return false;
    while (AtElement()) {
      std::string key;
      if (!Enter('e', "sv") || !Read(key)) return false;
      // Tells whether the value still waits to be consumed. ReadVariant clears it on success;
      // otherwise the variant is skipped below, so unknown keys do no harm and the dict entry can
      // be left.
      pending_variant_ = true;
      take(std::string_view(key));
      if (pending_variant_ && sd_bus_message_skip(message_, "v") < 0) return false;
      if (!Exit()) return false;
    }
    return Exit();
  }

  // The variant value of the property being read, when it holds `type`; else it is skipped.
  template <typename Value>
  void ReadVariant(const char* type, Value& value) {
    const char* contents = nullptr;
    // Peeking leaves the read position alone, so on a type mismatch the untouched variant can
    // still be skipped and `value` keeps its default.
    if (sd_bus_message_peek_type(message_, nullptr, &contents) <= 0 || contents == nullptr ||
        std::string_view(contents) != type) {
      return;
    }
    // Read into a temporary so that `value` changes only once the whole variant has been read.
    Value read{};
    if (Enter('v', type) && Read(read) && Exit()) {
      value = read;
      pending_variant_ = false;
    }
  }

  template <typename Element, typename ReadElement>
  bool ReadArray(const char* contents, std::vector<Element>& elements, ReadElement read) {
    // `contents` is the signature of one element, and `read` has to consume exactly one, including
    // entering and leaving its struct. Elements read before a failure stay in the vector.
    if (!Enter('a', contents)) return false;
    while (AtElement()) {
      Element element;
      if (!read(element)) return false;
      elements.push_back(std::move(element));
    }
    return Exit();
  }

 private:
  sd_bus_message* message_;
  bool pending_variant_ = false;
};

bool ReadMode(Reader& reader, Mode& mode) {
  // Read only to move past the field; the value is dropped.
  double preferred_scale = 0;
  // The signature spells out the reads that follow: s id, i width, i height, d refresh rate, d
  // preferred scale, ad supported scales, a{sv} properties.
  return reader.Enter('r', "siiddada{sv}") && reader.Read(mode.id) && reader.Read(mode.width) &&
         reader.Read(mode.height) && reader.Read(mode.refresh_rate) &&
         reader.Read(preferred_scale) && reader.Read(mode.supported_scales) &&
         reader.ReadProperties([&](std::string_view key) {
           if (key == "is-current") reader.ReadVariant("b", mode.is_current);
         }) &&
         reader.Exit();
}

bool ReadMonitor(Reader& reader, Monitor& monitor) {
  return reader.Enter('r', "(ssss)a(siiddada{sv})a{sv}") && reader.Read(monitor.spec) &&
         reader.ReadArray("(siiddada{sv})", monitor.modes,
                          [&](Mode& mode) { return ReadMode(reader, mode); }) &&
         reader.ReadProperties([&](std::string_view key) {
           if (key == "is-builtin") reader.ReadVariant("b", monitor.is_builtin);
           if (key == "display-name") reader.ReadVariant("s", monitor.display_name);
         }) &&
         reader.Exit();
}

// None of the properties is used, but the list still has to be walked, each value being skipped,
// before the struct can be left.
bool ReadLogicalMonitor(Reader& reader, LogicalMonitor& logical) {
  return reader.Enter('r', "iiduba(ssss)a{sv}") && reader.Read(logical.x) &&
         reader.Read(logical.y) && reader.Read(logical.scale) && reader.Read(logical.transform) &&
         reader.Read(logical.primary) &&
         reader.ReadArray("(ssss)", logical.monitors,
                          [&](MonitorSpec& spec) { return reader.Read(spec); }) &&
         reader.ReadProperties([](std::string_view) {}) && reader.Exit();
}

}  // namespace

std::optional<State> ReadCurrentState(sd_bus_message* reply) {
  Reader reader(reply);
  State state;
  std::uint32_t layout_mode = 0;
  const bool read =
      reader.Read(state.serial) &&
      reader.ReadArray("((ssss)a(siiddada{sv})a{sv})", state.monitors,
                       [&](Monitor& monitor) { return ReadMonitor(reader, monitor); }) &&
      reader.ReadArray(
          "(iiduba(ssss)a{sv})", state.logical_monitors,
          [&](LogicalMonitor& logical) { return ReadLogicalMonitor(reader, logical); }) &&
      reader.ReadProperties([&](std::string_view key) {
        if (key == "layout-mode") reader.ReadVariant("u", layout_mode);
        if (key == "supports-changing-layout-mode") {
          reader.ReadVariant("b", state.supports_changing_layout_mode);
        }
      });
  // A single malformed field rejects the whole reply, so callers do not see a half-filled state.
  if (!read) return std::nullopt;
  // The raw number is compared, not cast, so a missing or unknown layout mode keeps the default of
  // State.
  if (layout_mode == static_cast<std::uint32_t>(LayoutMode::kPhysical)) {
    state.layout_mode = LayoutMode::kPhysical;
  }
  return state;
}

// The appended parts together must form uua(iiduba(ssa{sv}))a{sv}. The variadic calls cannot check
// their arguments, so the types passed have to match the format letters exactly.
int AppendMonitorsConfig(sd_bus_message* call, const MonitorsConfig& config) {
  int r =
      sd_bus_message_append(call, "uu", config.serial, static_cast<std::uint32_t>(config.method));
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "(iiduba(ssa{sv}))");
  for (const LogicalMonitorConfig& logical : config.logical_monitors) {
    if (r >= 0) r = sd_bus_message_open_container(call, 'r', "iiduba(ssa{sv})");
    if (r >= 0) {
      // The 'b' in the format takes an int, hence the cast of the primary flag.
      r = sd_bus_message_append(call, "iidub", logical.x, logical.y, logical.scale,
                                logical.transform, static_cast<int>(logical.primary));
    }
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "(ssa{sv})");
    for (const MonitorAssignment& monitor : logical.monitors) {
      if (r >= 0) {
        // The trailing 0 is the element count of a{sv}: no properties for this monitor.
        r = sd_bus_message_append(call, "(ssa{sv})", monitor.connector.c_str(),
                                  monitor.mode_id.c_str(), 0);
      }
    }
    // Containers close innermost first: the monitor array, then the logical monitor's struct, and
    // after the loop the outer array.
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r >= 0) r = sd_bus_message_close_container(call);
  }
  if (r >= 0) r = sd_bus_message_close_container(call);
  if (r < 0) return r;
  if (config.layout_mode) {
    // The arguments are the entry count 1, the key, the type of the variant and its value.
    return sd_bus_message_append(call, "a{sv}", 1, "layout-mode", "u",
                                 static_cast<std::uint32_t>(*config.layout_mode));
  }
  // The property list is part of the signature, so it is written even when empty.
  return sd_bus_message_append(call, "a{sv}", 0);
}

}  // namespace qozvar::mutter
