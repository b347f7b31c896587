// The display services of wlroots compositors (sway, Hyprland, river, labwc, Wayfire...): the
// outputs as wlr-output-management reports them, with sway 1.7's disabled heads resolved through
// wl_output; each change sent as one whole configuration and answered from the event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_services.h"

namespace qozvar {
class WaylandConnection;
}

namespace qozvar::wlroots {
class OutputManagerClient;
struct OutputHead;
}  // namespace qozvar::wlroots

namespace qozvar {

class WlrootsDisplayServices final : public DisplayServices {
 public:
  // Null when the compositor offers no zwlr_output_manager_v1. Reads the first state before it
  // returns.
  static std::unique_ptr<WlrootsDisplayServices> Create(
      std::unique_ptr<WaylandConnection> connection);
  ~WlrootsDisplayServices() override;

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
  struct Pending;
  explicit WlrootsDisplayServices(std::unique_ptr<WaylandConnection> connection);
  void Refresh();
  void AfterEvents();
  const wlroots::OutputHead* FindHead(DisplayId display) const;
  void Send();
  void Finish(ChangeAnswer answer);

  std::unique_ptr<WaylandConnection> connection_;
  std::unique_ptr<wlroots::OutputManagerClient> client_;
  std::vector<wlroots::OutputHead> heads_;  // resolved, as of the last events read
  std::vector<DisplayId> ids_;              // one per head
  ReconfigurationCallback callback_;
  std::unique_ptr<Pending> pending_;
};

}  // namespace qozvar
