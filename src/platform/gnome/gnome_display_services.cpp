#include "platform/gnome/gnome_display_services.h"

#include <algorithm>
#include <utility>

#include "platform/display_rules/display_identity.h"
#include "platform/gnome/monitors_config_plan.h"
#include "platform/gnome/mutter_connection.h"
#include "platform/gnome/scaled_modes.h"

namespace qozvar {
namespace {

struct ShownMonitor {
  DisplayId id = 0;
  DisplayId former_id = 0;      // as releases before this one gave it
  std::size_t monitor = 0;      // in mutter::State::monitors
  double scale = 1;             // of the logical monitor that shows it
  std::uint32_t transform = 0;  // of that logical monitor
};

// A request in flight: what it asked, by display, so that it can be planned again.
struct PendingChange {
  std::vector<DisplayChange> changes;
  mutter::ApplyMethod method = mutter::ApplyMethod::kTemporary;
  ChangeAnswerCallback answer;
  bool may_retry = true;
};

}  // namespace

struct GnomeDisplayServices::State {
  mutter::Connection bus;
  std::optional<mutter::State> mutter;  // as read by the last refresh
  std::vector<ShownMonitor> shown;
  ReconfigurationCallback callback;
  bool change_pending = false;

  void Refresh() {
    mutter = bus.ReadState().value_or(mutter::State{});
    shown.clear();
    std::vector<DisplayIdentity> identities;
    for (const mutter::LogicalMonitor& logical : mutter->logical_monitors) {
      for (const mutter::MonitorSpec& spec : logical.monitors) {
        const auto found =
            std::find_if(mutter->monitors.begin(), mutter->monitors.end(),
                         [&](const mutter::Monitor& monitor) { return monitor.spec == spec; });
        if (found == mutter->monitors.end()) continue;
        identities.push_back({spec.vendor, spec.product, spec.serial, spec.connector});
        shown.push_back({0, 0, static_cast<std::size_t>(found - mutter->monitors.begin()),
                         logical.scale, logical.transform});
      }
    }
    const std::vector<DisplayId> ids = DistinctDisplayIds(identities);
    const std::vector<DisplayId> former_ids = DistinctFormerDisplayIds(identities);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      shown[i].id = ids[i];
      shown[i].former_id = former_ids[i] != ids[i] ? former_ids[i] : 0;
    }
  }

  const mutter::Monitor* Find(DisplayId display, const ShownMonitor** shown_as = nullptr) {
    if (!mutter) Refresh();
    for (const ShownMonitor& entry : shown) {
      if (entry.id != display) continue;
      if (shown_as != nullptr) *shown_as = &entry;
      return &mutter->monitors[entry.monitor];
    }
    return nullptr;
  }

  // What was read is stale from here on, also for a lookup before the next list. Every reader
  // of `shown` refreshes first once `mutter` is reset, so it needs no clearing.
  void Invalidate() {
    mutter.reset();
    if (callback) callback(0, 0);
  }

  void Answer(PendingChange& pending, ChangeAnswer answer) {
    change_pending = false;
    const ChangeAnswerCallback callback_once = std::move(pending.answer);
    callback_once(answer);
  }

  // Plans the request against the state read last and sends it.
  void Attempt(PendingChange pending) {
    std::vector<mutter::MonitorChoice> choices;
    for (const DisplayChange& change : pending.changes) {
      const mutter::Monitor* monitor = Find(change.display);
      if (monitor == nullptr) return Answer(pending, ChangeAnswer::kDisplayGone);
      if (!change.mode) return Answer(pending, ChangeAnswer::kRefused);
      choices.push_back({monitor->spec.connector, change.mode->Key(), change.mode->Scale()});
    }
    const std::optional<mutter::MonitorsConfig> config =
        mutter::PlanMonitorsConfig(*mutter, choices, pending.method);
    if (!config) return Answer(pending, ChangeAnswer::kRefused);
    change_pending = true;
    auto shared = std::make_shared<PendingChange>(std::move(pending));
    const bool sent = bus.Apply(*config, [this, shared](mutter::ApplyOutcome outcome) {
      Answered(std::move(*shared), outcome);
    });
    if (!sent) Answer(*shared, ChangeAnswer::kRefused);
  }

  void Answered(PendingChange pending, mutter::ApplyOutcome outcome) {
    switch (outcome) {
      case mutter::ApplyOutcome::kApplied:
        return Answer(pending, ChangeAnswer::kApplied);
      case mutter::ApplyOutcome::kRefused:
        return Answer(pending, ChangeAnswer::kRefused);
      case mutter::ApplyOutcome::kGone:
        return Answer(pending, ChangeAnswer::kDisplayGone);
      case mutter::ApplyOutcome::kAccessDenied:
        break;
    }
    // Mutter denies a configuration based on a stale serial, and every one while changes over
    // D-Bus are not allowed.
    if (bus.ApplyMonitorsConfigAllowed() == false) {
      return Answer(pending, ChangeAnswer::kNotAllowed);
    }
    if (!pending.may_retry) return Answer(pending, ChangeAnswer::kTryAgain);
    pending.may_retry = false;
    Refresh();
    Attempt(std::move(pending));
  }
};

GnomeDisplayServices::GnomeDisplayServices() : state_(std::make_unique<State>()) {
  // An owner gone leaves no displays until a new one is there: the next read finds none.
  state_->bus.OnMonitorsChanged([this] { state_->Invalidate(); });
  state_->bus.OnOwnerChanged([this](bool) { state_->Invalidate(); });
}

GnomeDisplayServices::~GnomeDisplayServices() = default;

bool GnomeDisplayServices::HasMutter() { return state_->bus.HasOwner(); }

int GnomeDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                               std::vector<DisplayId>& ids) {
  state_->Refresh();
  ids.clear();
  for (const ShownMonitor& entry : state_->shown) {
    if (ids.size() >= max_displays) break;
    ids.push_back(entry.id);
  }
  return 0;
}

ModeHandle GnomeDisplayServices::CopyDisplayMode(DisplayId display) {
  const ShownMonitor* shown = nullptr;
  const mutter::Monitor* monitor = state_->Find(display, &shown);
  return monitor != nullptr ? mutter::CurrentScaledMode(*monitor, shown->scale, shown->transform)
                            : nullptr;
}

std::optional<ModeArray> GnomeDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                   const ModeListOptions*) {
  const ShownMonitor* shown = nullptr;
  const mutter::Monitor* monitor = state_->Find(display, &shown);
  if (monitor == nullptr) return std::nullopt;
  return mutter::ScaledModes(*monitor, shown->transform);
}

bool GnomeDisplayServices::IsBuiltin(DisplayId display) {
  const mutter::Monitor* monitor = state_->Find(display);
  return monitor != nullptr && monitor->is_builtin;
}

// Mutter's product is the EDID's monitor name when it has one: the name every other back end
// shows; its display name ("Dell Inc. 24\"") is for a monitor without one.
std::string GnomeDisplayServices::ScreenName(DisplayId display) {
  const mutter::Monitor* monitor = state_->Find(display);
  if (monitor == nullptr) return "";
  std::string name = ProductName({monitor->spec.vendor, monitor->spec.product, "", ""});
  return !name.empty() ? name : monitor->display_name;
}

DisplayId GnomeDisplayServices::FormerId(DisplayId display) {
  if (!state_->mutter) state_->Refresh();
  for (const ShownMonitor& entry : state_->shown) {
    if (entry.id == display) return entry.former_id;
  }
  return 0;
}

std::string GnomeDisplayServices::ConnectorName(DisplayId display) {
  const mutter::Monitor* monitor = state_->Find(display);
  return monitor != nullptr ? monitor->spec.connector : "";
}

void GnomeDisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  if (state_->change_pending) return answer(ChangeAnswer::kNotAllowed);
  // A choice from the menu is kept by GNOME (and its shell asks the user to keep it); the
  // restore is temporary, so that nothing asks at login.
  const mutter::ApplyMethod method = request.purpose == ChangePurpose::kUserChoice
                                         ? mutter::ApplyMethod::kPersistent
                                         : mutter::ApplyMethod::kTemporary;
  state_->Attempt({std::move(request.changes), method, std::move(answer), true});
}

int GnomeDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  state_->callback = std::move(callback);
  return 0;
}

void GnomeDisplayServices::RemoveReconfigurationCallback() { state_->callback = nullptr; }

DisplayEventSource GnomeDisplayServices::EventSource() {
  // sd-bus may have read messages into its queue during a blocking call; they are taken
  // before the loop sleeps, or they would wait for the next wake-up.
  const auto dispatch = [this] { state_->bus.Dispatch(); };
  return DisplayEventSource{state_->bus.Fd(), dispatch, dispatch};
}

bool GnomeDisplayServices::IsBroken() { return state_->bus.IsBroken(); }

}  // namespace qozvar
