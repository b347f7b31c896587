// The display services of a Wayland compositor, whatever protocol manages its outputs: the
// enabled outputs are the displays, each mode offered at the scales the shared rule gives; a
// switch is one whole configuration, planned on the latest state, and counts as applied only
// when the state the compositor sends back runs what was asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_services.h"
#include "platform/wayland/output_protocol.h"
#include "platform/wayland/wayland_connection.h"

namespace qozvar::wayland {

class WaylandDisplayServices final : public DisplayServices {
 public:
  // `protocol` reads and configures the outputs over `connection`, which it was made on. Reads
  // the first state before it returns; null when `connection` or `protocol` is null or the
  // compositor does not answer.
  static std::unique_ptr<WaylandDisplayServices> Create(
      std::unique_ptr<WaylandConnection> connection, std::unique_ptr<OutputProtocol> protocol);
  ~WaylandDisplayServices() override;

  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  std::string ScreenName(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;
  DisplayId FormerId(DisplayId display) override;
  void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  DisplayEventSource EventSource() override;
  bool IsBroken() override;

 private:
  struct Pending;
  WaylandDisplayServices(std::unique_ptr<WaylandConnection> connection,
                         std::unique_ptr<OutputProtocol> protocol);
  void Refresh();
  void AfterEvents();
  // The enabled output with this id, or null (also once the connection is broken).
  const Output* Find(DisplayId display) const;
  void Send();
  void Answered(ApplyResult result);
  void AnswerOnceRead(ApplyResult result);
  // Whether every display of the pending change runs the mode it asked for.
  bool RunsWhatWasAsked() const;
  void Finish(ChangeAnswer answer);

  std::unique_ptr<WaylandConnection> connection_;  // outlives protocol_, declared before it
  std::unique_ptr<OutputProtocol> protocol_;
  std::vector<Output> outputs_;        // as of the last events read
  std::vector<DisplayId> ids_;         // one per output
  std::vector<DisplayId> former_ids_;  // one per output, as releases before this one gave
  ReconfigurationCallback callback_;
  std::unique_ptr<Pending> pending_;
};

// The services over the protocol that `Protocol` (an OutputProtocol made on the connection)
// adapts; null when `connection` is null, the compositor does not offer the protocol
// (`Protocol::Available()`) or does not answer. The first state is read before this returns.
template <typename Protocol>
std::unique_ptr<DisplayServices> CreateDisplayServices(
    std::unique_ptr<WaylandConnection> connection) {
  if (connection == nullptr) return nullptr;
  auto protocol = std::make_unique<Protocol>(*connection);
  if (!protocol->Available()) return nullptr;
  return WaylandDisplayServices::Create(std::move(connection), std::move(protocol));
}

}  // namespace qozvar::wayland
