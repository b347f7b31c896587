// The compositor's outputs as wlr-output-management and wl_output/xdg_output tell them, kept
// up to date from their events, and the whole configurations sent back through the manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wlroots/head_configuration.h"
#include "platform/wlroots/output_heads.h"

namespace qozvar {
class WaylandConnection;
}

namespace qozvar::wlroots {

enum class ApplyResult { kSucceeded, kFailed, kCancelled };

class OutputManagerClient {
 public:
  // Binds the globals the connection offers; Available() is false without the manager. The
  // first state is read when Roundtrip() has run twice (the heads, then what they announce).
  explicit OutputManagerClient(WaylandConnection& connection);
  ~OutputManagerClient();
  OutputManagerClient(const OutputManagerClient&) = delete;
  OutputManagerClient& operator=(const OutputManagerClient&) = delete;

  bool Available() const;
  // Heads as the manager reports them, and the named outputs, as of the last events read.
  std::vector<OutputHead> Heads() const;
  std::vector<NamedOutput> Outputs() const;

  // True once after events changed what Heads() or Outputs() give (the manager's `done`, an
  // output that came, changed or went), so that a burst of them counts once.
  bool TakeChanged();

  // Sends one configuration made against the latest serial; `answered` is called from event
  // dispatch once the compositor has answered and every event it sent before the answer (the
  // new state, or the change that made the configuration stale) has been read. The settings
  // name heads by their index in Heads().
  void Apply(const std::vector<HeadSetting>& settings, std::function<void(ApplyResult)> answered);

  // The protocol objects and their listeners; public so that the listeners can name it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qozvar::wlroots
