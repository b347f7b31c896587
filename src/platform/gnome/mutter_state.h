// What Mutter's org.gnome.Mutter.DisplayConfig reports and takes, as plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qozvar::mutter {

// How a monitor is named on the bus: every field of it is needed to find it again.
struct MonitorSpec {
  std::string connector;
  std::string vendor;
  std::string product;
  std::string serial;
  friend bool operator==(const MonitorSpec&, const MonitorSpec&) = default;
};

struct Mode {
  std::string id;          // what ApplyMonitorsConfig takes
  std::int32_t width = 0;  // pixels
  std::int32_t height = 0;
  double refresh_rate = 0;
  std::vector<double> supported_scales;
  bool is_current = false;
};

struct Monitor {
  MonitorSpec spec;
  std::vector<Mode> modes;
  bool is_builtin = false;
  std::string display_name;
};

struct LogicalMonitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1;
  std::uint32_t transform = 0;  // 0 normal, 1..3 rotated, 4..7 flipped and rotated
  bool primary = false;
  std::vector<MonitorSpec> monitors;  // several when mirrored
};

// Layout units: logical pixels (sizes divided by the scale), or pixels whatever the scale.
enum class LayoutMode : std::uint32_t { kLogical = 1, kPhysical = 2 };

struct State {
  std::uint32_t serial = 0;
  std::vector<Monitor> monitors;
  std::vector<LogicalMonitor> logical_monitors;
  LayoutMode layout_mode = LayoutMode::kLogical;  // when Mutter does not say
  bool supports_changing_layout_mode = false;
};

enum class ApplyMethod : std::uint32_t { kVerify = 0, kTemporary = 1, kPersistent = 2 };

struct MonitorAssignment {
  std::string connector;
  std::string mode_id;
};

struct LogicalMonitorConfig {
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1;
  std::uint32_t transform = 0;
  bool primary = false;
  std::vector<MonitorAssignment> monitors;
};

// The arguments of one ApplyMonitorsConfig: a monitor left out would be switched off.
struct MonitorsConfig {
  std::uint32_t serial = 0;
  ApplyMethod method = ApplyMethod::kTemporary;
  std::vector<LogicalMonitorConfig> logical_monitors;
  std::optional<LayoutMode> layout_mode;  // sent only where Mutter lets it be changed
};

}  // namespace qozvar::mutter
