// Mutter's GetCurrentState reply as any peer on the bus may send it: the input describes a
// message (how many monitors, modes and properties, of which names and value types, and where
// the message departs from the documented form), the target writes it with sd-bus and reads it
// back with ReadCurrentState. A message of the documented form reads back to exactly what was
// written, the properties the back end knows taken only when their values have the expected
// type (the last such one winning); any other form reads as nothing.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/gnome/mutter_messages.h"

namespace qozvar::fuzz {
namespace {

using mutter::LogicalMonitor;
using mutter::Mode;
using mutter::Monitor;
using mutter::MonitorSpec;
using mutter::State;

// Upper bound of each list in a message: monitors, modes, scales and properties. Lists nest, so
// the bound multiplies: 3 monitors with 3 modes of 3 properties each already make 27 mode
// properties.
constexpr int kMaxElements = 3;

// A message can only be made on a bus that has started; one end of a socket pair does, and no
// message is ever sent on it.
sd_bus* MessageBus() {
  // The lambda runs at the first call alone, so all inputs share this one bus.
  static sd_bus* bus = [] {
    sd_bus* made = nullptr;
    int fds[2];
    // The order matters: a bus needs its descriptor before it can start. The same end of the pair
    // serves for reading and writing, and the first step that fails skips the rest.
    if (sd_bus_new(&made) < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 ||
        sd_bus_set_fd(made, fds[0], fds[0]) < 0 || sd_bus_start(made) < 0) {
      Fail("cannot make a bus for the messages");
    }
    return made;
  }();
  return bus;
}

// Writes the message the input describes and keeps what reading it must give.
class Writer {
 public:
  Writer(FuzzedDataProvider& input, sd_bus_message* message) : in_(input), m_(message) {}

  bool failed() const { return failed_; }

  // sd-bus reports an error as a negative number. The flag stays set once raised, so the writing
  // methods carry on without testing each call and the target asks failed() once at the end.
  void Check(int result) {
    if (result < 0) failed_ = true;
  }

  // Text without NUL (sd-bus strings end there) and valid UTF-8 (sd-bus refuses the rest):
  // ASCII and, now and then, a two-byte character.
  std::string TakeText() {
    std::string text;
    const std::size_t length = in_.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = in_.ConsumeIntegral<std::uint8_t>();
      // These are the lead bytes of two-byte UTF-8; 0xC0 and 0xC1 are left out because they would
      // start overlong forms. The next input byte is forced into 0x80 to 0xBF: 0xC3 followed by
      // 0x29 becomes 0xC3 0xA9.
      if (byte >= 0xC2 && byte <= 0xDF) {
        text.push_back(static_cast<char>(byte));
        text.push_back(static_cast<char>(0x80 | (in_.ConsumeIntegral<std::uint8_t>() & 0x3F)));
      } else {
        // Other bytes keep their low seven bits, so 0xE9 becomes 0x69, 'i'. Both 0x00 and 0x80
        // would become NUL and turn into 'a' instead.
        text.push_back(static_cast<char>((byte & 0x7F) == 0 ? 'a' : byte & 0x7F));
      }
    }
    return text;
  }

  // A property's name: one the back end reads, one it does not, or any text.
  std::string TakeKey(const std::vector<const char*>& known) {
    // The range goes one past the last index: with three known names, 0 to 2 pick a name and 3
    // asks for free text. Free text may happen to spell a known name, which does no harm because
    // the callers decide by the key itself.
    const std::size_t pick = in_.ConsumeIntegralInRange<std::size_t>(0, known.size());
    return pick < known.size() ? known[pick] : TakeText();
  }

  void AppendText(const std::string& text) {
    Check(sd_bus_message_append_basic(m_, 's', text.c_str()));
  }

  // Each text goes both into `spec` and into the message. The order of the fields is the order of
  // the four strings on the wire, so changing it would make every later comparison of specs look
  // at swapped fields.
  void Spec(MonitorSpec& spec) {
    Check(sd_bus_message_open_container(m_, 'r', "ssss"));
    for (std::string* field : {&spec.connector, &spec.vendor, &spec.product, &spec.serial}) {
      *field = TakeText();
      AppendText(*field);
    }
    Check(sd_bus_message_close_container(m_));
  }

  // An a{sv}: each entry's value has a type picked from the input. `take(key, type)` is told
  // each one and writes the value when it wants it; any other value is written here.
  template <typename Take>
  void Properties(const std::vector<const char*>& known, Take take) {
    Check(sd_bus_message_open_container(m_, 'a', "{sv}"));
    const int count = in_.ConsumeIntegralInRange(0, kMaxElements);
    for (int i = 0; i < count; ++i) {
      Check(sd_bus_message_open_container(m_, 'e', "sv"));
      const std::string key = TakeKey(known);
      AppendText(key);
      static constexpr const char* kTypes[] = {"b", "s", "u", "i", "d", "as"};
      const char* type = kTypes[in_.ConsumeIntegralInRange<std::size_t>(0, 5)];
      // An entry holds one key and one variant. So a `take` that returns true must have written
      // exactly one variant, and one that returns false must have written nothing, or the content
      // would not match "sv".
      if (!take(key, std::string_view(type))) AnyValue(type);
      Check(sd_bus_message_close_container(m_));
    }
    Check(sd_bus_message_close_container(m_));
  }

  void AnyValue(const char* type) {
    const std::string_view kind(type);
    if (kind == "b") return Variant("b", static_cast<int>(in_.ConsumeBool()));
    if (kind == "u") return Variant("u", in_.ConsumeIntegral<std::uint32_t>());
    if (kind == "i") return Variant("i", in_.ConsumeIntegral<std::int32_t>());
    if (kind == "d") return Variant("d", TakeDouble());
    if (kind == "s") return Variant("s", TakeText().c_str());
    // What is left is "as": the variant's own type, then the number of strings, then the strings.
    // The temporary text lives until the call has returned.
    Check(sd_bus_message_append(m_, "v", "as", 1, TakeText().c_str()));
  }

  // The value passes through C variable arguments, where sd-bus relies on `type` to know what to
  // fetch. It must therefore be an int for "b", 32 bits wide for "u" and "i", a double for "d" and
  // a char pointer for "s".
  template <typename Value>
  void Variant(const char* type, Value value) {
    Check(sd_bus_message_append(m_, "v", type, value));
  }

  // Returns true so that it can end a `take` condition as "value written". A repeated property
  // overwrites `kept`: true and then false leaves false, which is what the reader must give back.
  bool Bool(bool& kept) {
    kept = in_.ConsumeBool();
    Variant("b", static_cast<int>(kept));
    return true;
  }

  // Mixes finite values of any size, NaN and minus infinity with ordinary ones: the default case
  // gives quarters from -0.75 to 100, which a double holds exactly.
  double TakeDouble() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return in_.ConsumeFloatingPoint<double>();
      case 1:
        return std::nan("");
      case 2:
        return -INFINITY;
      default:
        return static_cast<double>(in_.ConsumeIntegralInRange(-3, 400)) / 4;
    }
  }

  void WriteMode(Mode& mode) {
    Check(sd_bus_message_open_container(m_, 'r', "siiddada{sv}"));
    mode.id = TakeText();
    mode.width = in_.ConsumeIntegral<std::int32_t>();
    mode.height = in_.ConsumeIntegral<std::int32_t>();
    mode.refresh_rate = TakeDouble();
    // The last double is written but not kept in `mode`, so nothing read back is compared with it.
    Check(sd_bus_message_append(m_, "siidd", mode.id.c_str(), mode.width, mode.height,
                                mode.refresh_rate, TakeDouble()));
    const int scales = in_.ConsumeIntegralInRange(0, kMaxElements);
    for (int i = 0; i < scales; ++i) mode.supported_scales.push_back(TakeDouble());
    // The size is in bytes, not elements: three scales are 24 bytes. With no scales an empty array
    // is written, which the signature still requires.
    Check(sd_bus_message_append_array(m_, 'd', mode.supported_scales.data(),
                                      mode.supported_scales.size() * sizeof(double)));
    Properties({"is-current", "is-preferred", "is-interlaced"},
               [&](const std::string& key, std::string_view type) {
                 // The tests run from left to right, so Bool takes input and writes only for a
                 // matching key and type. An "is-current" of type "s" gives false here, gets its
                 // value from AnyValue and leaves `is_current` as it was.
                 return key == "is-current" && type == "b" && Bool(mode.is_current);
               });
    Check(sd_bus_message_close_container(m_));
  }

  // The signature given when a container is opened must equal the matching piece of the one around
  // it. A change to the form of a mode therefore has to be made here, in WriteMode and in
  // WriteState together.
  void WriteMonitor(Monitor& monitor) {
    Check(sd_bus_message_open_container(m_, 'r', "(ssss)a(siiddada{sv})a{sv}"));
    Spec(monitor.spec);
    Check(sd_bus_message_open_container(m_, 'a', "(siiddada{sv})"));
    // The list gets its final size first; each element is then filled in place through a
    // reference.
    monitor.modes.resize(in_.ConsumeIntegralInRange<std::size_t>(0, kMaxElements));
    for (Mode& mode : monitor.modes) WriteMode(mode);
    Check(sd_bus_message_close_container(m_));
    Properties({"is-builtin", "display-name", "is-underscanning"},
               [&](const std::string& key, std::string_view type) {
                 if (key == "is-builtin" && type == "b") return Bool(monitor.is_builtin);
                 // A display name of another type is turned down before anything is written, so
                 // the expected name stays as it was.
                 if (key != "display-name" || type != "s") return false;
                 monitor.display_name = TakeText();
                 Variant("s", monitor.display_name.c_str());
                 return true;
               });
    Check(sd_bus_message_close_container(m_));
  }

  void WriteLogicalMonitor(LogicalMonitor& logical) {
    Check(sd_bus_message_open_container(m_, 'r', "iiduba(ssss)a{sv}"));
    logical.x = in_.ConsumeIntegral<std::int32_t>();
    logical.y = in_.ConsumeIntegral<std::int32_t>();
    logical.scale = TakeDouble();
    logical.transform = in_.ConsumeIntegral<std::uint32_t>();
    logical.primary = in_.ConsumeBool();
    // A bool travels as an int, the form in which sd-bus fetches a "b".
    Check(sd_bus_message_append(m_, "iidub", logical.x, logical.y, logical.scale, logical.transform,
                                static_cast<int>(logical.primary)));
    Check(sd_bus_message_open_container(m_, 'a', "(ssss)"));
    // These specs are drawn afresh, not copied from the monitors written earlier. A logical
    // monitor may thus name a monitor that is not in the message, and must still read back
    // unchanged.
    logical.monitors.resize(in_.ConsumeIntegralInRange<std::size_t>(0, kMaxElements));
    for (MonitorSpec& spec : logical.monitors) Spec(spec);
    Check(sd_bus_message_close_container(m_));
    // Turning down each entry leaves all values to AnyValue. Nothing is kept, so the reader has to
    // step over these properties whatever they hold.
    Properties({"presentation"}, [](const std::string&, std::string_view) { return false; });
    Check(sd_bus_message_close_container(m_));
  }

  // The whole reply. Returns whether it has the documented form: `cut` of its four arguments
  // are left out, or the first one is of another type.
  bool WriteState(State& state) {
    // 0 is the plain message. 3 stops after the serial, 2 after the monitors and 1 after the
    // logical monitors, while 4 leaves nothing out and adds an argument at the end.
    const int cut = in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0, 4) : 0;
    // An exhausted input yields the lowest value of a range, here 0, so an empty input describes a
    // message with a serial of the wrong type.
    const bool serial_of_another_type = in_.ConsumeIntegralInRange(0, 15) == 0;
    state.serial = in_.ConsumeIntegral<std::uint32_t>();
    if (serial_of_another_type) {
      // The same 32 bits under a signed type, so that the type alone sets this message apart.
      Check(sd_bus_message_append(m_, "i", static_cast<std::int32_t>(state.serial)));
    } else {
      Check(sd_bus_message_append(m_, "u", state.serial));
    }
    // Each early return comes when all containers are closed, so the shortened message can still
    // be sealed.
    if (cut == 3) return false;
    Check(sd_bus_message_open_container(m_, 'a', "((ssss)a(siiddada{sv})a{sv})"));
    state.monitors.resize(in_.ConsumeIntegralInRange<std::size_t>(0, kMaxElements));
    for (Monitor& monitor : state.monitors) WriteMonitor(monitor);
    Check(sd_bus_message_close_container(m_));
    if (cut == 2) return false;
    Check(sd_bus_message_open_container(m_, 'a', "(iiduba(ssss)a{sv})"));
    state.logical_monitors.resize(in_.ConsumeIntegralInRange<std::size_t>(0, kMaxElements));
    for (LogicalMonitor& logical : state.logical_monitors) WriteLogicalMonitor(logical);
    Check(sd_bus_message_close_container(m_));
    if (cut == 1) return false;
    Properties({"layout-mode", "supports-changing-layout-mode", "legacy-ui-scaling-factor"},
               [&](const std::string& key, std::string_view type) {
                 if (key == "supports-changing-layout-mode" && type == "b") {
                   return Bool(state.supports_changing_layout_mode);
                 }
                 if (key != "layout-mode" || type != "u") return false;
                 const auto layout = in_.ConsumeIntegralInRange<std::uint32_t>(0, 3);
                 // Of the values 0 to 3, 2 alone means physical; 0, 1 and 3 are all expected to
                 // read as logical.
                 state.layout_mode =
                     layout == 2 ? mutter::LayoutMode::kPhysical : mutter::LayoutMode::kLogical;
                 Variant("u", layout);
                 return true;
               });
    // Arguments after the four are not read.
    if (cut == 4) Check(sd_bus_message_append(m_, "s", "more"));
    // After a serial of another type the rest is still written in full, so the reader must refuse
    // the message for its first argument even when all that follows is well formed.
    return !serial_of_another_type;
  }

 private:
  FuzzedDataProvider& in_;
  // Borrowed: the target creates the message and releases it after reading.
  sd_bus_message* m_;
  bool failed_ = false;
};

// Compares bits, which tells 0.0 from -0.0. Two NaNs count as equal whatever their bits, since ==
// would call even a NaN and itself different.
bool SameDouble(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Sizes are compared before elements, here and for the scales, so no index runs past the shorter
// list. Order counts: the same modes in another order are a difference.
bool SameModes(const std::vector<Mode>& a, const std::vector<Mode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].width != b[i].width || a[i].height != b[i].height ||
        !SameDouble(a[i].refresh_rate, b[i].refresh_rate) || a[i].is_current != b[i].is_current ||
        a[i].supported_scales.size() != b[i].supported_scales.size()) {
      return false;
    }
    for (std::size_t k = 0; k < a[i].supported_scales.size(); ++k) {
      if (!SameDouble(a[i].supported_scales[k], b[i].supported_scales[k])) return false;
    }
  }
  return true;
}

// Fail does not return, so the first difference ends the run, and each loop starts only after both
// lists are known to have the same length.
void CheckSame(const State& read, const State& written) {
  if (read.serial != written.serial) Fail("the serial changed");
  if (read.layout_mode != written.layout_mode) Fail("the layout mode changed");
  if (read.supports_changing_layout_mode != written.supports_changing_layout_mode) {
    Fail("supports-changing-layout-mode changed");
  }
  if (read.monitors.size() != written.monitors.size()) Fail("monitors lost or added");
  for (std::size_t i = 0; i < read.monitors.size(); ++i) {
    const Monitor& a = read.monitors[i];
    const Monitor& b = written.monitors[i];
    if (a.spec != b.spec) Fail("a monitor's spec changed");
    if (a.is_builtin != b.is_builtin) Fail("is-builtin changed");
    if (a.display_name != b.display_name) Fail("display-name changed");
    if (!SameModes(a.modes, b.modes)) Fail("a monitor's modes changed");
  }
  if (read.logical_monitors.size() != written.logical_monitors.size()) {
    Fail("logical monitors lost or added");
  }
  for (std::size_t i = 0; i < read.logical_monitors.size(); ++i) {
    const LogicalMonitor& a = read.logical_monitors[i];
    const LogicalMonitor& b = written.logical_monitors[i];
    if (a.x != b.x || a.y != b.y || !SameDouble(a.scale, b.scale) || a.transform != b.transform ||
        a.primary != b.primary || a.monitors != b.monitors) {
      Fail("a logical monitor changed");
    }
  }
}

}  // namespace
}  // namespace qozvar::fuzz

// Builds one message per input, lets Writer fill it and record the expected State, reads it back
// and compares. WriteState's answer decides which outcome is right: an equal State, or nothing at
// all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar::fuzz;
  FuzzedDataProvider input(data, size);
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(MessageBus(), &message, "org.gnome.Mutter.DisplayConfig",
                                     "/org/gnome/Mutter/DisplayConfig",
                                     "org.gnome.Mutter.DisplayConfig", "GetCurrentState") < 0) {
    Fail("cannot make a message");
  }
  Writer writer(input, message);
  State written;
  const bool documented_form = writer.WriteState(written);
  // Tested before reading, because a message with a refused part would differ from `written`
  // through no doing of the reader.
  if (writer.failed()) Fail("sd-bus refused to write the message");
  // sd-bus reads a message only once it is sealed. The rewind then puts the read position at the
  // first argument.
  if (sd_bus_message_seal(message, 1, 0) < 0 || sd_bus_message_rewind(message, 1) < 0) {
    Fail("cannot seal the message");
  }
  const std::optional<State> read = qozvar::mutter::ReadCurrentState(message);
  // The message can go before the comparison: the texts in a State are std::string and hold their
  // own copies.
  sd_bus_message_unref(message);
  if (!documented_form) {
    if (read) Fail("a reply of another form was read");
    return 0;
  }
  if (!read) Fail("a reply of the documented form was not read");
  CheckSame(*read, written);
  return 0;
}
