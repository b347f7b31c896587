// The display services of a KDE Plasma session: KWin's enabled output devices are the
// displays, each mode offered at the scales the shared rule gives; a switch is one
// kde_output_management_v2 configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display_services.h"

namespace qozvar {

class WaylandConnection;
class KdeOutputDevices;
struct KdeOutputDevice;

class KdeDisplayServices final : public DisplayServices {
 public:
  // Null when `connection` is null or its compositor offers no kde_output_management_v2. The
  // devices are read before this returns.
  static std::unique_ptr<KdeDisplayServices> Create(std::unique_ptr<WaylandConnection> connection);
  // Create on a connection to `socket_name` (null: $WAYLAND_DISPLAY).
  static std::unique_ptr<KdeDisplayServices> Connect(const char* socket_name);
  ~KdeDisplayServices() override;

  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  std::string ScreenName(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;
  void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  DisplayEventSource EventSource() override;
  bool IsBroken() override;

 private:
  explicit KdeDisplayServices(std::unique_ptr<WaylandConnection> connection);
  // One id per device of Devices(), read again only when the devices changed.
  const std::vector<DisplayId>& Ids();
  // The enabled device with this id and its index among the devices, or null.
  const KdeOutputDevice* Find(DisplayId display, std::size_t* index = nullptr);
  // After a read: one reconfiguration for everything that changed since the last one.
  void TellChanges();

  std::unique_ptr<WaylandConnection> connection_;  // outlives devices_, declared after it
  std::unique_ptr<KdeOutputDevices> devices_;
  std::vector<DisplayId> ids_;
  std::optional<std::uint64_t> ids_generation_;  // of devices_, when ids_ was read
  ReconfigurationCallback callback_;
  bool change_pending_ = false;
};

}  // namespace qozvar
