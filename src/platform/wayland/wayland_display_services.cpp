#include "platform/wayland/wayland_display_services.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/display_rules/connector_names.h"
#include "platform/display_rules/display_identity.h"
#include "platform/display_rules/offered_scales.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_display_mode.h"
#include "platform/wayland/wayland_event_source.h"

namespace qozvar::wayland {

namespace {

// wl_fixed_t carries a scale in 1/256 steps, and a scale read back from a logical size is
// rounded to whole logical pixels.
constexpr double kScaleTolerance = 0.01;

// The compositor runs `wanted` when it shows its size and scale, at its rate where it tells one.
bool Runs(const Output& output, const WaylandDisplayMode& wanted) {
  const OutputMode* current = CurrentMode(output);
  if (!output.enabled || current == nullptr) return false;
  const OutputMode& mode = wanted.Mode();
  return current->pixel_width == mode.pixel_width && current->pixel_height == mode.pixel_height &&
         (current->refresh_millihertz == mode.refresh_millihertz ||
          current->refresh_millihertz == 0) &&
         std::abs(output.scale - wanted.Scale()) < kScaleTolerance;
}

}  // namespace

struct WaylandDisplayServices::Pending {
  Pending() = default;
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    if (sync != nullptr) wl_callback_destroy(sync);
  }

  std::vector<std::pair<DisplayId, std::shared_ptr<const WaylandDisplayMode>>> wanted;
  ChangeAnswerCallback answer;
  bool retried = false;
  wl_callback* sync = nullptr;  // set while the events before the compositor's answer are read
  ApplyResult result = ApplyResult::kFailed;  // the answer, once they have been
};

std::unique_ptr<WaylandDisplayServices> WaylandDisplayServices::Create(
    std::unique_ptr<WaylandConnection> connection, std::unique_ptr<OutputProtocol> protocol) {
  if (connection == nullptr || protocol == nullptr) return nullptr;
  std::unique_ptr<WaylandDisplayServices> services(
      new WaylandDisplayServices(std::move(connection), std::move(protocol)));
  // The outputs come in the first round trip; what they announce (modes, xdg_output) in the
  // second.
  if (!services->connection_->Roundtrip() || !services->connection_->Roundtrip()) return nullptr;
  services->protocol_->TakeChanged();
  services->Refresh();
  return services;
}

WaylandDisplayServices::WaylandDisplayServices(std::unique_ptr<WaylandConnection> connection,
                                               std::unique_ptr<OutputProtocol> protocol)
    : connection_(std::move(connection)), protocol_(std::move(protocol)) {}

WaylandDisplayServices::~WaylandDisplayServices() = default;

// Disabled outputs take part in the ids, so that enabling one never changes another's id.
void WaylandDisplayServices::Refresh() {
  outputs_ = protocol_->Outputs();
  std::vector<DisplayIdentity> identities;
  std::vector<DisplayIdentity> former_identities;
  for (const Output& output : outputs_) {
    identities.push_back(IdentityOf(output));
    former_identities.push_back(FormerIdentityOf(output));
  }
  ids_ = DistinctDisplayIds(identities);
  former_ids_ = DistinctFormerDisplayIds(former_identities);
}

const Output* WaylandDisplayServices::Find(DisplayId display) const {
  if (connection_->broken()) return nullptr;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (ids_[i] == display && outputs_[i].enabled) return &outputs_[i];
  }
  return nullptr;
}

int WaylandDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                                 std::vector<DisplayId>& ids) {
  ids.clear();
  if (connection_->broken()) return 1;  // what it last had is gone with the compositor
  for (std::size_t i = 0; i < outputs_.size() && ids.size() < max_displays; ++i) {
    if (outputs_[i].enabled) ids.push_back(ids_[i]);
  }
  return 0;
}

ModeHandle WaylandDisplayServices::CopyDisplayMode(DisplayId display) {
  const Output* output = Find(display);
  const OutputMode* current = output != nullptr ? CurrentMode(*output) : nullptr;
  if (current == nullptr) return nullptr;
  return std::make_shared<WaylandDisplayMode>(*output, *current, output->scale);
}

std::optional<ModeArray> WaylandDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                     const ModeListOptions*) {
  const Output* output = Find(display);
  if (output == nullptr) return std::nullopt;
  ModeArray modes;
  for (std::size_t i = 0; i < output->modes.size(); ++i) {
    const OutputMode& mode = output->modes[i];
    if (mode.pixel_width < 1 || mode.pixel_height < 1) continue;
    for (const double scale : OfferedScales(mode.pixel_width, mode.pixel_height, output->scale,
                                            output->current_mode == i)) {
      modes.push_back(std::make_shared<WaylandDisplayMode>(*output, mode, scale));
    }
  }
  return modes;
}

bool WaylandDisplayServices::IsBuiltin(DisplayId display) {
  const Output* output = Find(display);
  return output != nullptr && IsBuiltinConnectorName(output->connector);
}

std::string WaylandDisplayServices::ScreenName(DisplayId display) {
  const Output* output = Find(display);
  return output != nullptr ? ScreenNameOf(*output) : "";
}

DisplayId WaylandDisplayServices::FormerId(DisplayId display) {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (ids_[i] == display && former_ids_[i] != display) return former_ids_[i];
  }
  return 0;
}

std::string WaylandDisplayServices::ConnectorName(DisplayId display) {
  const Output* output = Find(display);
  return output != nullptr ? output->connector : "";
}

void WaylandDisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  if (pending_) {
    answer(ChangeAnswer::kNotAllowed);
    return;
  }
  auto pending = std::make_unique<Pending>();
  for (const DisplayChange& change : request.changes) {
    auto mode = std::dynamic_pointer_cast<const WaylandDisplayMode>(change.mode);
    if (mode == nullptr) {
      answer(ChangeAnswer::kRefused);
      return;
    }
    pending->wanted.emplace_back(change.display, std::move(mode));
  }
  if (connection_->broken()) {
    answer(ChangeAnswer::kDisplayGone);
    return;
  }
  pending->answer = std::move(answer);
  pending_ = std::move(pending);
  Send();
  if (pending_ && !connection_->DispatchQueuedAndFlush()) Finish(ChangeAnswer::kDisplayGone);
}

// Plans the whole configuration from the latest state and sends it; the answer comes from the
// event loop.
void WaylandDisplayServices::Send() {
  std::vector<OutputSwitch> switches;
  for (const auto& [display, mode] : pending_->wanted) {
    const Output* output = Find(display);
    if (output == nullptr) return Finish(ChangeAnswer::kDisplayGone);
    // A mode of another output, or one its output lists no more.
    if (output->connector != mode->Connector()) return Finish(ChangeAnswer::kRefused);
    if (!mode->Mode().custom &&
        std::ranges::find(output->modes, mode->Mode()) == output->modes.end())
      return Finish(ChangeAnswer::kRefused);
    switches.push_back(
        {static_cast<std::size_t>(output - outputs_.data()), mode->Mode(), mode->Scale()});
  }
  const auto settings = PlanConfiguration(outputs_, switches);
  if (!settings) return Finish(ChangeAnswer::kRefused);
  protocol_->Apply(*settings, [this](ApplyResult result) { AnswerOnceRead(result); });
}

// The compositor sends the new state's events (after a success, or the change that made it
// cancel) before it reads requests sent after its answer, so once a sync sent now comes back
// they have all been read.
void WaylandDisplayServices::AnswerOnceRead(ApplyResult result) {
  if (!pending_) return;
  static constexpr wl_callback_listener kSyncListener = {
      .done = [](void* data, wl_callback*, std::uint32_t) {
        auto& services = *static_cast<WaylandDisplayServices*>(data);
        wl_callback_destroy(std::exchange(services.pending_->sync, nullptr));
        services.Answered(services.pending_->result);
      }};
  pending_->result = result;
  pending_->sync = wl_display_sync(connection_->display());
  wl_callback_add_listener(pending_->sync, &kSyncListener, this);
}

void WaylandDisplayServices::Answered(ApplyResult result) {
  Refresh();  // the answer's rebuild shows the state the compositor sent before it
  switch (result) {
    case ApplyResult::kApplied:
      // Some compositors (Wayfire) answer success and change nothing.
      return Finish(RunsWhatWasAsked() ? ChangeAnswer::kApplied : ChangeAnswer::kRefused);
    case ApplyResult::kFailed:
      return Finish(ChangeAnswer::kRefused);
    case ApplyResult::kCancelled:
      // The state changed meanwhile and has been read: planned again on it, once.
      if (pending_->retried) return Finish(ChangeAnswer::kTryAgain);
      pending_->retried = true;
      return Send();
  }
}

bool WaylandDisplayServices::RunsWhatWasAsked() const {
  return std::ranges::all_of(pending_->wanted, [this](const auto& wanted) {
    const Output* output = Find(wanted.first);
    return output != nullptr && Runs(*output, *wanted.second);
  });
}

void WaylandDisplayServices::Finish(ChangeAnswer answer) {
  const ChangeAnswerCallback callback = std::move(pending_->answer);
  pending_.reset();
  callback(answer);
}

void WaylandDisplayServices::AfterEvents() {
  if (connection_->broken()) {
    if (pending_) Finish(ChangeAnswer::kDisplayGone);
    return;
  }
  if (!protocol_->TakeChanged()) return;
  Refresh();
  if (callback_) callback_(0, 0);
}

int WaylandDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  if (!callback) return 1;
  callback_ = std::move(callback);
  return 0;
}

void WaylandDisplayServices::RemoveReconfigurationCallback() { callback_ = nullptr; }

DisplayEventSource WaylandDisplayServices::EventSource() {
  return WaylandEventSource(*connection_, [this] { AfterEvents(); });
}

bool WaylandDisplayServices::IsBroken() { return connection_->broken(); }

}  // namespace qozvar::wayland
