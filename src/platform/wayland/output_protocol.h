// What a Wayland display back end adapts to its compositor's output-management protocol: the
// outputs as of the last complete state, and one configuration sent and answered. The display
// services over it are the same for every protocol.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/wayland/output_configuration.h"
#include "platform/wayland/wayland_outputs.h"

namespace qozvar::wayland {

enum class ApplyResult {
  kApplied,    // the compositor says it runs the configuration
  kFailed,     // it refused, or none could be sent
  kCancelled,  // the outputs changed before it could apply; planned again, it may go through
};

// Holds the compositor's protocol objects, so it is never copied.
class OutputProtocol {
 public:
  OutputProtocol() = default;
  OutputProtocol(const OutputProtocol&) = delete;
  OutputProtocol& operator=(const OutputProtocol&) = delete;
  virtual ~OutputProtocol() = default;

  // The outputs as the compositor last finished telling them, in its order.
  const std::vector<Output>& Outputs() const { return outputs_; }
  // True once after events changed what Outputs() gives, so that a burst of them counts once.
  bool TakeChanged() { return std::exchange(changed_, false); }
  // Sends `settings` (one per output of Outputs(), in its order) as one configuration.
  // `answered` is called once, from a later dispatch, or at once with kFailed when nothing could
  // be sent; never after this object is gone.
  virtual void Apply(const std::vector<OutputSetting>& settings,
                     std::function<void(ApplyResult)> answered) = 0;

 protected:
  // What the compositor has finished telling, after its `done` or an output that came or went.
  void Show(std::vector<Output> outputs) {
    outputs_ = std::move(outputs);
    changed_ = true;
  }

 private:
  std::vector<Output> outputs_;
  bool changed_ = false;
};

}  // namespace qozvar::wayland
