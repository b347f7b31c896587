// The compositor's outputs as wlr-output-management and wl_output/xdg_output tell them, kept
// up to date from their events, and the whole configurations sent back through the manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/output_protocol.h"
#include "platform/wlroots/output_heads.h"

namespace qozvar::wayland {
class WaylandConnection;
}

namespace qozvar::wlroots {

class OutputManagerClient final : public wayland::OutputProtocol {
 public:
  // Binds the globals the connection offers; Available() is false without the manager. The
  // first state is read when Roundtrip() has run twice (the heads, then what they announce).
  explicit OutputManagerClient(wayland::WaylandConnection& connection);
  ~OutputManagerClient() override;

  bool Available() const;
  // One configuration made against the latest serial, naming every head: enabled as it is, or
  // disabled when it is off already.
  void Apply(const std::vector<wayland::OutputSetting>& settings,
             std::function<void(wayland::ApplyResult)> answered) override;

  // The protocol objects and their listeners; public so that the listeners can name it.
  struct State;

 private:
  // Shows the heads as of the manager's last `done`, resolved through the named outputs; after
  // that `done`, or an output that came, changed or went.
  void ShowHeads();

  std::unique_ptr<State> state_;
};

}  // namespace qozvar::wlroots
