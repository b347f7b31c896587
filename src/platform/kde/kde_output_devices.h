// KWin's output devices read over kde_output_device_v2, and configurations sent over
// kde_output_management_v2. Every device collects its events until its `done` and only then
// shows the new state, so a change is never seen half made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/output_protocol.h"

namespace qozvar::wayland {
class WaylandConnection;
struct WaylandGlobal;
}  // namespace qozvar::wayland

namespace qozvar::kde {

class OutputDevices final : public wayland::OutputProtocol {
 public:
  // Binds the management global and every device the connection's registry offers, and follows
  // devices that come and go. The connection must outlive this object.
  explicit OutputDevices(wayland::WaylandConnection& connection);
  ~OutputDevices() override;

  // True when KWin offers its output management.
  bool Available() const;
  // Sets the mode and scale of the switched devices and the position of those that move; KWin
  // keeps the rest as it is. Fails at once when a device is gone or a mode is not offered (KWin
  // has no custom modes).
  void Apply(const std::vector<wayland::OutputSetting>& settings,
             std::function<void(wayland::ApplyResult)> answered) override;

 private:
  class Device;
  class Configuration;

  void AddDevice(const wayland::WaylandGlobal& global);
  void RemoveDevice(std::uint32_t global_name);
  std::vector<const Device*> ShownDevices() const;
  // Shows the devices that have sent their first `done`, in the order KWin announced them.
  void ShowDevices();

  wayland::WaylandConnection& connection_;
  void* management_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::unique_ptr<Configuration>> configurations_;
};

}  // namespace qozvar::kde
