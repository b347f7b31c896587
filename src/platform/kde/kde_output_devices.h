// KWin's output devices as plain data, read over kde_output_device_v2, and changes to them sent
// over kde_output_management_v2. Every device collects its events until its `done` and only
// then shows the new state, so a change is never seen half made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qozvar {

class WaylandConnection;
struct WaylandGlobal;

struct KdeOutputMode {
  std::int32_t pixel_width = 0;
  std::int32_t pixel_height = 0;
  std::int32_t refresh_millihertz = 0;
  friend bool operator==(const KdeOutputMode&, const KdeOutputMode&) = default;
};

struct KdeOutputDevice {
  std::string connector;  // "DP-1", "Virtual-0"
  std::string make;
  std::string model;
  std::string serial_number;
  std::string eisa_id;
  std::vector<std::uint8_t> edid;  // decoded; empty when KWin sent none or a damaged one
  bool enabled = false;
  std::int32_t x = 0;  // logical coordinates
  std::int32_t y = 0;
  double scale = 1;
  std::int32_t transform = 0;
  std::vector<KdeOutputMode> modes;         // in KWin's order
  std::optional<std::size_t> current_mode;  // index into modes
};

// What one configuration sets on one device; an empty field is left as it is.
struct KdeOutputSetting {
  std::size_t device = 0;             // index into Devices()
  std::optional<KdeOutputMode> mode;  // matched by size and refresh rate
  std::optional<double> scale;
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
};

class KdeOutputDevices {
 public:
  // Binds the management global and every device the connection's registry offers, and follows
  // devices that come and go. The connection must outlive this object.
  explicit KdeOutputDevices(WaylandConnection& connection);
  ~KdeOutputDevices();
  KdeOutputDevices(const KdeOutputDevices&) = delete;
  KdeOutputDevices& operator=(const KdeOutputDevices&) = delete;

  bool HasManagement() const;
  // The devices that have sent their first `done`, in the order KWin announced them.
  std::vector<const KdeOutputDevice*> Devices() const;
  // True once a device finished a change, appeared or went since the last call; clears it.
  bool TakeChanged();
  // Moves on whenever Devices() or a device in it changes; equal values, equal devices.
  std::uint64_t Generation() const { return generation_; }

  // Sends one configuration and applies it. `answer` gets true for `applied`, false for
  // `failed`, from inside a later dispatch; it is dropped with this object. False (and no
  // answer) when there is no management global, a device index is out of range or a mode is
  // not offered.
  bool Apply(const std::vector<KdeOutputSetting>& settings, std::function<void(bool)> answer);

 private:
  class Device;
  class Configuration;

  void AddDevice(const WaylandGlobal& global);
  void RemoveDevice(std::uint32_t global_name);

  WaylandConnection& connection_;
  void* management_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::unique_ptr<Configuration>> configurations_;
  std::uint64_t generation_ = 0;
  std::uint64_t taken_ = 0;  // the generation TakeChanged last saw
};

}  // namespace qozvar
