/*
 * Mirrors KWin's output devices as plain values and sends configurations back to them. Events
 * collect in a Device until `done`, which copies them to its shown state and publishes every
 * device that has one. Apply reads its settings as indices into that same list, finds the proxies
 * again and leaves a Configuration waiting for KWin's answer. Devices come and go through the
 * connection's global callbacks, and the destructor still uses the connection, so the connection
 * must outlive this object.
 */
#include "platform/kde/kde_output_devices.h"

#include <algorithm>
#include <utility>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "platform/kde/base64.h"
#include "platform/wayland/wayland_connection.h"

namespace qozvar::kde {

using wayland::ApplyResult;
using wayland::Output;
using wayland::OutputMode;
using wayland::OutputSetting;

namespace {

constexpr std::uint32_t kDeviceVersion = 2;  // 2 adds the connector name
constexpr std::uint32_t kManagementVersion = 3;

}  // namespace

// One kde_output_device_v2: the state being collected, and the state as of its last `done`.
class OutputDevices::Device {
 public:
  // The proxy identifies the mode in events and is what a switch request needs; `data` is the copy
  // that gets published.
  struct Mode {
    kde_output_device_mode_v2* proxy = nullptr;
    OutputMode data;
  };

  Device(OutputDevices& owner, std::uint32_t global_name, kde_output_device_v2* proxy)
      : owner_(owner), global_name_(global_name), proxy_(proxy) {
    // The listener keeps this address, so a Device must not move: copying is deleted and the owner
    // holds it by unique_ptr.
    kde_output_device_v2_add_listener(proxy_, &kListener, this);
  }
  // Mode proxies belong to the Device. ModeRemoved takes a mode off the list when it destroys it,
  // so none is destroyed twice.
  ~Device() {
    for (Mode& mode : modes_) kde_output_device_mode_v2_destroy(mode.proxy);
    kde_output_device_v2_destroy(proxy_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  std::uint32_t global_name() const { return global_name_; }
  kde_output_device_v2* proxy() const { return proxy_; }
  const std::optional<Output>& shown() const { return shown_; }

  // Callers know modes only by value. The search runs over the live list, so a mode removed since
  // the last `done` gives null even though shown() still has it; of equal modes the first
  // announced wins.
  kde_output_device_mode_v2* FindMode(const OutputMode& wanted) const {
    for (const Mode& mode : modes_) {
      if (mode.data == wanted) return mode.proxy;
    }
    return nullptr;
  }

 private:
  static Device& Of(void* data) { return *static_cast<Device*>(data); }

  static void Geometry(void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t,
                       int32_t, const char* make, const char* model, int32_t transform) {
    Output& next = Of(data).next_;
    next.x = x;
    next.y = y;
    next.make = wayland::WaylandText(make);
    next.model = wayland::WaylandText(model);
    next.transform = transform;
  }
  static void CurrentMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
    // Kept as a proxy, since its index can still change before `done`; Commit works out the index.
    Of(data).current_ = mode;
  }
  static void NewMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
    Device& device = Of(data);
    // The mode is listed with default values first; its own size and refresh events then find it
    // by proxy and fill it in.
    device.modes_.push_back(Mode{mode, {}});
    kde_output_device_mode_v2_add_listener(mode, &kModeListener, &device);
  }
  static void Done(void* data, kde_output_device_v2*) { Of(data).Commit(); }
  static void Scale(void* data, kde_output_device_v2*, wl_fixed_t factor) {
    Of(data).next_.scale = wl_fixed_to_double(factor);
  }
  static void Edid(void* data, kde_output_device_v2*, const char* raw) {
    // Text that does not decode leaves an empty EDID instead of the previous one.
    Of(data).next_.edid =
        DecodeBase64(wayland::WaylandText(raw)).value_or(std::vector<std::uint8_t>{});
  }
  static void Enabled(void* data, kde_output_device_v2*, int32_t enabled) {
    Of(data).next_.enabled = enabled != 0;
  }
  static void SerialNumber(void* data, kde_output_device_v2*, const char* serial) {
    Of(data).next_.serial_number = wayland::WaylandText(serial);
  }
  static void EisaId(void* data, kde_output_device_v2*, const char* eisa_id) {
    Of(data).next_.eisa_id = wayland::WaylandText(eisa_id);
  }
  // libwayland aborts when an event arrives for an empty listener slot, so events without a use
  // here still need a function.
  static void Ignored(void*, kde_output_device_v2*, uint32_t) {}
  static void IgnoredText(void*, kde_output_device_v2*, const char*) {}
  static void Name(void* data, kde_output_device_v2*, const char* name) {
    Of(data).next_.connector = wayland::WaylandText(name);
  }

  // The mode events carry no device; each mode's listener data is its device.
  Mode* ModeOf(kde_output_device_mode_v2* proxy) {
    const auto found = std::find_if(modes_.begin(), modes_.end(),
                                    [proxy](const Mode& mode) { return mode.proxy == proxy; });
    return found != modes_.end() ? &*found : nullptr;
  }
  static void ModeSize(void* data, kde_output_device_mode_v2* proxy, int32_t width,
                       int32_t height) {
    if (Mode* mode = Of(data).ModeOf(proxy)) {
      mode->data.pixel_width = width;
      mode->data.pixel_height = height;
    }
  }
  static void ModeRefresh(void* data, kde_output_device_mode_v2* proxy, int32_t refresh) {
    if (Mode* mode = Of(data).ModeOf(proxy)) mode->data.refresh_millihertz = refresh;
  }
  static void ModeIgnored(void*, kde_output_device_mode_v2*) {}
  static void ModeRemoved(void* data, kde_output_device_mode_v2* proxy) {
    Device& device = Of(data);
    // Both references go before the proxy is destroyed: a stale `current_` could match a later
    // mode created at the same address. The published state changes only with the next `done`.
    std::erase_if(device.modes_, [proxy](const Mode& mode) { return mode.proxy == proxy; });
    if (device.current_ == proxy) device.current_ = nullptr;
    kde_output_device_mode_v2_destroy(proxy);
  }

  void Commit() {
    next_.modes.clear();
    next_.current_mode.reset();
    for (const Mode& mode : modes_) {
      // The size before the push is the index of this mode: with the second of three modes
      // current, it is 1. When `current_` is null, no current mode is set.
      if (mode.proxy == current_) next_.current_mode = next_.modes.size();
      next_.modes.push_back(mode.data);
    }
    // Copied, not moved: a field that no event mentions before the next `done` must keep its
    // value.
    shown_ = next_;
    owner_.ShowDevices();
  }

  static constexpr kde_output_device_v2_listener kListener = {
      .geometry = &Geometry,
      .current_mode = &CurrentMode,
      .mode = &NewMode,
      .done = &Done,
      .scale = &Scale,
      .edid = &Edid,
      .enabled = &Enabled,
      .uuid = &IgnoredText,
      .serial_number = &SerialNumber,
      .eisa_id = &EisaId,
      .capabilities = &Ignored,
      .overscan = &Ignored,
      .vrr_policy = &Ignored,
      .rgb_range = &Ignored,
      .name = &Name,
  };
  static constexpr kde_output_device_mode_v2_listener kModeListener = {
      .size = &ModeSize,
      .refresh = &ModeRefresh,
      .preferred = &ModeIgnored,
      .removed = &ModeRemoved,
  };

  OutputDevices& owner_;
  std::uint32_t global_name_;
  kde_output_device_v2* proxy_;
  std::vector<Mode> modes_;
  kde_output_device_mode_v2* current_ = nullptr;
  // Its modes and current mode are filled only in Commit, from `modes_` and `current_`.
  Output next_;
  // Empty until the first `done`, which keeps a half-described device out of ShownDevices.
  std::optional<Output> shown_;
};

// One kde_output_configuration_v2 waiting for its answer.
class OutputDevices::Configuration {
 public:
  Configuration(OutputDevices& owner, kde_output_configuration_v2* proxy,
                std::function<void(ApplyResult)> answer)
      : owner_(owner), proxy_(proxy), answer_(std::move(answer)) {
    kde_output_configuration_v2_add_listener(proxy_, &kListener, this);
  }
  ~Configuration() { kde_output_configuration_v2_destroy(proxy_); }
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

 private:
  static void Applied(void* data, kde_output_configuration_v2*) {
    static_cast<Configuration*>(data)->Finish(ApplyResult::kApplied);
  }
  static void Failed(void* data, kde_output_configuration_v2*) {
    static_cast<Configuration*>(data)->Finish(ApplyResult::kFailed);
  }
  // The answer may start the next configuration, so this one leaves the list first.
  void Finish(ApplyResult result) {
    std::function<void(ApplyResult)> answer = std::move(answer_);
    auto& list = owner_.configurations_;
    const auto self = std::find_if(list.begin(), list.end(),
                                   [this](const auto& entry) { return entry.get() == this; });
    // Moving the pointer to a local keeps this object alive while its own function runs; erasing
    // the slot would otherwise destroy it. It goes, with its proxy, on return, and no member is
    // used after the answer.
    std::unique_ptr<Configuration> keep = std::move(*self);
    list.erase(self);
    if (answer) answer(result);
  }

  static constexpr kde_output_configuration_v2_listener kListener = {
      .applied = &Applied,
      .failed = &Failed,
  };

  OutputDevices& owner_;
  kde_output_configuration_v2* proxy_;
  std::function<void(ApplyResult)> answer_;
};

OutputDevices::OutputDevices(wayland::WaylandConnection& connection) : connection_(connection) {
  // Globals already announced are taken here, later ones through the callbacks.
  for (const wayland::WaylandGlobal& global : connection_.Globals()) AddDevice(global);
  connection_.OnGlobalAdded([this](const wayland::WaylandGlobal& global) { AddDevice(global); });
  connection_.OnGlobalRemoved([this](std::uint32_t name) { RemoveDevice(name); });
}

OutputDevices::~OutputDevices() {
  // The callbacks capture this object, so they are detached before anything is torn down.
  // Configurations still waiting are dropped without calling their answers.
  connection_.OnGlobalAdded(nullptr);
  connection_.OnGlobalRemoved(nullptr);
  configurations_.clear();
  devices_.clear();
  if (management_ != nullptr) {
    kde_output_management_v2_destroy(static_cast<kde_output_management_v2*>(management_));
  }
}

void OutputDevices::AddDevice(const wayland::WaylandGlobal& global) {
  // The first manager bound is kept. When binding gives null, a later global may still supply one.
  if (global.interface == kde_output_management_v2_interface.name && management_ == nullptr) {
    management_ = connection_.Bind(global, &kde_output_management_v2_interface, kManagementVersion);
  } else if (global.interface == kde_output_device_v2_interface.name) {
    void* proxy = connection_.Bind(global, &kde_output_device_v2_interface, kDeviceVersion);
    if (proxy == nullptr) return;
    devices_.push_back(
        std::make_unique<Device>(*this, global.name, static_cast<kde_output_device_v2*>(proxy)));
  }
}

// Called for every global that goes, so it publishes only if a device was among them. Indices
// close up: after the first of three shown devices leaves, the other two become 0 and 1.
void OutputDevices::RemoveDevice(std::uint32_t global_name) {
  const auto removed =
      std::erase_if(devices_, [global_name](const std::unique_ptr<Device>& device) {
        return device->global_name() == global_name;
      });
  if (removed > 0) ShowDevices();
}

bool OutputDevices::Available() const { return management_ != nullptr; }

// The order here defines OutputSetting::output, so ShowDevices and Apply must both use it. With
// three devices of which the second has had no `done`, index 1 is the third. The pointers hold
// until `devices_` changes.
std::vector<const OutputDevices::Device*> OutputDevices::ShownDevices() const {
  std::vector<const Device*> shown;
  for (const auto& device : devices_) {
    if (device->shown()) shown.push_back(device.get());
  }
  return shown;
}

void OutputDevices::ShowDevices() {
  std::vector<Output> outputs;
  for (const Device* device : ShownDevices()) outputs.push_back(*device->shown());
  Show(std::move(outputs));
}

void OutputDevices::Apply(const std::vector<OutputSetting>& settings,
                          std::function<void(ApplyResult)> answered) {
  const std::vector<const Device*> shown = ShownDevices();
  // Everything is checked before a configuration is created, so one unknown index or vanished mode
  // fails the whole request with nothing sent. That failure is answered before Apply returns;
  // KWin's own answer comes later.
  const auto sendable = [&shown](const OutputSetting& setting) {
    return setting.output < shown.size() &&
           (!setting.switched || shown[setting.output]->FindMode(setting.mode) != nullptr);
  };
  if (management_ == nullptr || !std::ranges::all_of(settings, sendable)) {
    answered(ApplyResult::kFailed);
    return;
  }
  auto* proxy = kde_output_management_v2_create_configuration(
      static_cast<kde_output_management_v2*>(management_));
  for (const OutputSetting& setting : settings) {
    const Device& device = *shown[setting.output];
    const Output& now = *device.shown();
    // Nothing is sent for a disabled output, so this never switches one off.
    if (!setting.enabled) continue;
    if (setting.switched) {
      kde_output_configuration_v2_mode(proxy, device.proxy(), device.FindMode(setting.mode));
      // The scale travels in steps of 1/256: 1.25 goes exactly, as 320, while 1.1 has no exact
      // form.
      kde_output_configuration_v2_scale(proxy, device.proxy(), wl_fixed_from_double(setting.scale));
    }
    // Compared with the last published position, so that only outputs that move get a position
    // request.
    if (setting.x != now.x || setting.y != now.y) {
      kde_output_configuration_v2_position(proxy, device.proxy(), setting.x, setting.y);
    }
  }
  kde_output_configuration_v2_apply(proxy);
  // The Configuration owns the proxy from here. Attaching its listener after the request is early
  // enough, since libwayland delivers events only when the connection is dispatched.
  configurations_.push_back(std::make_unique<Configuration>(*this, proxy, std::move(answered)));
}

}  // namespace qozvar::kde
