/*
 * Answers display queries from a snapshot of the compositor's heads and turns change requests into
 * whole configurations sent through the client. Refresh() rebuilds the snapshot, the parallel
 * vectors heads_ and ids_, in which FindHead() looks a display up. A change goes from
 * RequestChange() through Send() to Finish(), while pending_ holds the one request in flight.
 * AfterEvents() brings the snapshot up to date once events have been read, then tells the
 * registered callback.
 */
#include "platform/wlroots/wlroots_display_services.h"

#include <algorithm>
#include <utility>

#include "platform/display_rules/connector_names.h"
#include "platform/display_rules/display_identity.h"
#include "platform/display_rules/layout_planner.h"
#include "platform/display_rules/offered_scales.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_event_source.h"
#include "platform/wlroots/head_configuration.h"
#include "platform/wlroots/output_heads.h"
#include "platform/wlroots/output_manager_client.h"

namespace qozvar {

namespace {

using wlroots::HeadMode;
using wlroots::OutputHead;

// A head's mode at one scale, with what a configuration needs to set it again.
class WlrootsMode final : public DisplayMode {
 public:
  // The base class gets the size after rotation and the rate in hertz, while mode_ keeps the
  // unrotated numbers that a configuration needs: 2560x1440 at 59951 on a head whose transform
  // swaps the sides becomes 1440x2560 at 59.951.
  WlrootsMode(const OutputHead& head, const HeadMode& mode, double scale)
      : DisplayMode(RotatedWidth(head, mode), RotatedHeight(head, mode), mode.refresh_mhz / 1000.0,
                    scale, KeyOf(mode, scale)),
        head_name_(head.name),
        mode_(mode) {}

  const std::string& HeadName() const { return head_name_; }
  const HeadMode& Mode() const { return mode_; }

 private:
  static std::int64_t RotatedWidth(const OutputHead& head, const HeadMode& mode) {
    return TransformSwapsWidthAndHeight(head.transform) ? mode.height : mode.width;
  }
  static std::int64_t RotatedHeight(const OutputHead& head, const HeadMode& mode) {
    return TransformSwapsWidthAndHeight(head.transform) ? mode.width : mode.height;
  }
  // Built from the unrotated size, so turning the head leaves the key unchanged. A custom
  // 1920x1080 mode at 60000 and scale 1.5 gives "1920x1080@60000c*1.500000".
  static std::string KeyOf(const HeadMode& mode, double scale) {
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" +
           std::to_string(mode.refresh_mhz) + (mode.custom ? "c" : "") + "*" +
           std::to_string(scale);
  }

  std::string head_name_;
  HeadMode mode_;
};

// Make and model, else the description, else the connector.
std::string NameOf(const OutputHead& head) {
  std::string name = head.make;
  if (!head.model.empty()) name += (name.empty() ? "" : " ") + head.model;
  if (name.empty()) name = head.description;
  return name.empty() ? head.name : name;
}

}  // namespace

struct WlrootsDisplayServices::Pending {
  // Keyed by display id rather than by index, because a Refresh() before the second attempt can
  // move heads to other positions.
  std::vector<std::pair<DisplayId, std::shared_ptr<const WlrootsMode>>> wanted;
  ChangeAnswerCallback answer;
  bool retried = false;
};

std::unique_ptr<WlrootsDisplayServices> WlrootsDisplayServices::Create(
    std::unique_ptr<WaylandConnection> connection) {
  if (connection == nullptr) return nullptr;
  std::unique_ptr<WlrootsDisplayServices> services(
      new WlrootsDisplayServices(std::move(connection)));
  if (!services->client_->Available()) return nullptr;
  // The heads and outputs come in the first round trip; what they announce (modes, xdg_output)
  // in the second.
  services->connection_->Roundtrip();
  services->connection_->Roundtrip();
  // Drops the change mark left by the first events, so that AfterEvents() does not announce a
  // state that the Refresh() below already takes in.
  services->client_->TakeChanged();
  services->Refresh();
  return services;
}

// connection_ is declared before client_, so it is constructed first and destroyed last; in the
// other order the client would be built from an empty pointer.
WlrootsDisplayServices::WlrootsDisplayServices(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)),
      client_(std::make_unique<wlroots::OutputManagerClient>(*connection_)) {}

WlrootsDisplayServices::~WlrootsDisplayServices() = default;

// Replaces heads_ and ids_ together, since ids_[i] must belong to heads_[i]. Pointers obtained
// from FindHead() before this call are no longer valid after it.
void WlrootsDisplayServices::Refresh() {
  heads_ = wlroots::ResolveHeads(client_->Heads(), client_->Outputs());
  std::vector<DisplayIdentity> identities;
  for (const OutputHead& head : heads_) {
    identities.push_back({head.make, head.model, head.serial, head.name});
  }
  ids_ = DistinctDisplayIds(identities);
}

// A disabled head counts as not found, so queries and changes treat it like one that has gone.
const OutputHead* WlrootsDisplayServices::FindHead(DisplayId display) const {
  for (std::size_t i = 0; i < heads_.size(); ++i) {
    if (ids_[i] == display && heads_[i].enabled) return &heads_[i];
  }
  return nullptr;
}

int WlrootsDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                                 std::vector<DisplayId>& ids) {
  ids.clear();
  if (IsBroken()) return 1;
  for (std::size_t i = 0; i < heads_.size() && ids.size() < max_displays; ++i) {
    if (heads_[i].enabled) ids.push_back(ids_[i]);
  }
  return 0;
}

ModeHandle WlrootsDisplayServices::CopyDisplayMode(DisplayId display) {
  const OutputHead* head = FindHead(display);
  if (head == nullptr) return nullptr;
  const HeadMode* current = wlroots::CurrentMode(*head);
  if (current == nullptr) return nullptr;
  return std::make_shared<WlrootsMode>(*head, *current, head->scale);
}

// An unknown or disabled display gives nullopt, while a head without a usable mode gives an empty
// list.
std::optional<ModeArray> WlrootsDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                     const ModeListOptions*) {
  const OutputHead* head = FindHead(display);
  if (head == nullptr) return std::nullopt;
  ModeArray modes;
  const HeadMode* current = wlroots::CurrentMode(*head);
  for (const HeadMode& mode : head->modes) {
    if (mode.width < 1 || mode.height < 1) continue;
    const WlrootsMode native(*head, mode, 1);
    // The mode at scale 1 serves only to supply the pixel size. The current mode is recognised by
    // its address, so the loop has to take modes by reference: a copy would never match.
    for (const double scale :
         OfferedScales(native.PixelWidth(), native.PixelHeight(), head->scale, &mode == current)) {
      modes.push_back(std::make_shared<WlrootsMode>(*head, mode, scale));
    }
  }
  return modes;
}

bool WlrootsDisplayServices::IsBuiltin(DisplayId display) {
  const OutputHead* head = FindHead(display);
  return head != nullptr && IsBuiltinConnectorName(head->name);
}

std::string WlrootsDisplayServices::ScreenName(DisplayId display) {
  const OutputHead* head = FindHead(display);
  return head != nullptr ? NameOf(*head) : "";
}

std::string WlrootsDisplayServices::ConnectorName(DisplayId display) {
  const OutputHead* head = FindHead(display);
  return head != nullptr ? head->name : "";
}

// Takes one request at a time; a second one is turned down at once and leaves the first untouched.
// The answer can therefore arrive before this returns. A single mode that is null or of another
// class refuses the whole request before anything is sent.
void WlrootsDisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  if (pending_) {
    answer(ChangeAnswer::kNotAllowed);
    return;
  }
  auto pending = std::make_unique<Pending>();
  pending->answer = std::move(answer);
  for (const DisplayChange& change : request.changes) {
    auto mode = std::dynamic_pointer_cast<const WlrootsMode>(change.mode);
    if (mode == nullptr || IsBroken()) {
      pending->answer(ChangeAnswer::kRefused);
      return;
    }
    pending->wanted.emplace_back(change.display, std::move(mode));
  }
  // Has to be stored before Send(), which reads the wanted modes from pending_ and may finish the
  // request straight away.
  pending_ = std::move(pending);
  Send();
}

// Plans the whole configuration from the latest state and sends it; the answer comes from the
// event loop.
void WlrootsDisplayServices::Send() {
  std::vector<wlroots::HeadChange> changes;
  for (const auto& [display, mode] : pending_->wanted) {
    const OutputHead* head = FindHead(display);
    if (head == nullptr) return Finish(ChangeAnswer::kDisplayGone);
    // The mode was made for one connector, so it is refused if the id now belongs to a head with
    // another name.
    if (head->name != mode->HeadName()) return Finish(ChangeAnswer::kRefused);
    // The distance from the start of heads_ is the head's index: the third head gives 2.
    changes.push_back(
        {static_cast<std::size_t>(head - heads_.data()), mode->Mode(), mode->Scale()});
  }
  const auto settings = wlroots::PlanConfiguration(heads_, changes);
  if (!settings) return Finish(ChangeAnswer::kRefused);
  client_->Apply(*settings, [this](wlroots::ApplyResult result) {
    switch (result) {
      case wlroots::ApplyResult::kSucceeded:
        // The change mark is not taken here, so AfterEvents() can still notify the registered
        // callback.
        Refresh();  // the new state's events have been read: the answer's rebuild shows them
        return Finish(ChangeAnswer::kApplied);
      case wlroots::ApplyResult::kFailed:
        return Finish(ChangeAnswer::kRefused);
      case wlroots::ApplyResult::kCancelled:
        // The state changed meanwhile and has been read: planned again on it, once.
        if (pending_->retried) return Finish(ChangeAnswer::kTryAgain);
        // Set before sending again, so that a second cancellation ends in kTryAgain instead of a
        // loop.
        pending_->retried = true;
        Refresh();
        return Send();
    }
  });
}

// The answer is moved out and pending_ cleared before the call, so the callback can make a new
// request without getting kNotAllowed.
void WlrootsDisplayServices::Finish(ChangeAnswer answer) {
  const ChangeAnswerCallback callback = std::move(pending_->answer);
  pending_.reset();
  callback(answer);
}

void WlrootsDisplayServices::AfterEvents() {
  if (connection_->broken()) {
    // No answer can come over a broken connection, so the waiting request is ended here.
    if (pending_) Finish(ChangeAnswer::kRefused);
    return;
  }
  if (!client_->TakeChanged()) return;
  Refresh();
  // Called after Refresh(), so that queries made from the callback see the new state.
  if (callback_) callback_(0, 0);
}

// There is one slot: a new callback replaces the earlier one, and an empty one is rejected with 1
// and changes nothing.
int WlrootsDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  if (!callback) return 1;
  callback_ = std::move(callback);
  return 0;
}

void WlrootsDisplayServices::RemoveReconfigurationCallback() { callback_ = nullptr; }

DisplayEventSource WlrootsDisplayServices::EventSource() {
  // The source refers to this object and its connection, so it must not run after the object is
  // destroyed.
  return WaylandEventSource(*connection_, [this] { AfterEvents(); });
}

bool WlrootsDisplayServices::IsBroken() { return connection_->broken(); }

}  // namespace qozvar
