#include "platform/x11/x11_display_services.h"

#include <utility>

#include "platform/x11/x11_configuration.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_display_mode.h"
#include "platform/x11/x11_mode_switch.h"

namespace qozvar {

struct X11DisplayServices::State {
  std::unique_ptr<X11Connection> connection;
  ReconfigurationCallback callback;
  // The configuration of the last display list; every menu build starts with a new list, and
  // any display event or switch makes it out of date.
  std::optional<X11Configuration> configuration;

  bool Usable() const { return connection != nullptr && !connection->broken(); }

  const X11Configuration* Configuration() {
    if (!Usable()) return nullptr;
    if (!configuration) {
      const X11RequestScope scope(*connection);
      const ScreenResources resources = ReadScreenResources(*connection);
      if (resources == nullptr || connection->broken()) return nullptr;
      configuration = ReadConfiguration(*connection, *resources);
      if (connection->broken()) configuration.reset();
    }
    return configuration ? &*configuration : nullptr;
  }

  const X11Output* Output(DisplayId display) {
    const X11Configuration* current = Configuration();
    return current != nullptr ? current->FindOutput(display) : nullptr;
  }

  bool IsDisplayChange(const XEvent& event) const {
    const int base = connection->randr_event_base();
    if (event.type == base + RRScreenChangeNotify) return true;
    if (event.type != base + RRNotify) return false;
    const int subtype = reinterpret_cast<const XRRNotifyEvent&>(event).subtype;
    return subtype == RRNotify_CrtcChange || subtype == RRNotify_OutputChange;
  }

  void Notify() {
    if (callback) callback(0, 0);
  }

  ChangeAnswer Switch(const DisplayChange& change, ChangePurpose purpose) {
    const auto* mode = dynamic_cast<const X11DisplayMode*>(change.mode.get());
    if (mode == nullptr) return ChangeAnswer::kRefused;
    if (!Usable()) return ChangeAnswer::kDisplayGone;
    configuration.reset();
    const ModeSwitchResult result =
        SwitchDisplayMode(*connection, change.display, *mode, purpose == ChangePurpose::kRestore);
    if (connection->broken()) return ChangeAnswer::kDisplayGone;
    switch (result) {
      case ModeSwitchResult::kApplied:
        return ChangeAnswer::kApplied;
      case ModeSwitchResult::kDisplayGone:
        return ChangeAnswer::kDisplayGone;
      case ModeSwitchResult::kModeNotListed:
      case ModeSwitchResult::kDoesNotFit:
      case ModeSwitchResult::kNoFreeCrtc:
      case ModeSwitchResult::kRefusedByServer:
        break;
    }
    return ChangeAnswer::kRefused;
  }
};

X11DisplayServices::X11DisplayServices(const char* display_name)
    : state_(std::make_unique<State>()) {
  state_->connection = X11Connection::Open(display_name, why_not_connected_);
}

X11DisplayServices::~X11DisplayServices() = default;

int X11DisplayServices::ConnectionFd() const {
  return state_->Usable() ? ConnectionNumber(state_->connection->display()) : -1;
}

bool X11DisplayServices::IsBroken() {
  return state_->connection != nullptr && state_->connection->broken();
}

DisplayEventSource X11DisplayServices::EventSource() {
  const auto take_events = [this] { ProcessPendingEvents(); };
  return DisplayEventSource{ConnectionFd(), take_events, take_events};
}

void X11DisplayServices::ProcessPendingEvents() {
  if (!state_->Usable()) return;
  Display* display = state_->connection->display();
  bool changed = false;
  {
    const X11RequestScope scope(*state_->connection);
    while (!state_->connection->broken() && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // Keeps Xlib's idea of the screen size current.
      XRRUpdateConfiguration(&event);
      if (state_->IsDisplayChange(event)) changed = true;
    }
  }
  // One change of the arrangement comes as a burst of notifications (a single xrandr command
  // sends some twenty: every CRTC and output it touched, then the screen); each callback costs
  // a complete menu rebuild, so a burst read at once is answered once.
  if (changed || state_->connection->broken()) {
    state_->configuration.reset();
    state_->Notify();
  }
}

int X11DisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                             std::vector<DisplayId>& ids) {
  ids.clear();
  state_->configuration.reset();
  const X11Configuration* configuration = state_->Configuration();
  if (configuration == nullptr) return 1;
  for (const X11Output& output : configuration->outputs) {
    if (ids.size() >= max_displays) break;
    if (output.Lit()) ids.push_back(output.id);
  }
  return 0;
}

std::vector<DisplayId> X11DisplayServices::UnlitDisplays() {
  std::vector<DisplayId> ids;
  const X11Configuration* configuration = state_->Configuration();
  if (configuration == nullptr) return ids;
  for (const X11Output& output : configuration->outputs) {
    if (!output.Lit()) ids.push_back(output.id);
  }
  return ids;
}

ModeHandle X11DisplayServices::CopyDisplayMode(DisplayId display) {
  const X11Output* output = state_->Output(display);
  if (output == nullptr) return nullptr;
  const X11ModeInfo* info = state_->configuration->FindMode(output->current_mode);
  if (info == nullptr) return nullptr;
  return std::make_shared<X11DisplayMode>(output->output, *info);
}

// RandR has no scaled twins of a mode to leave out or add, so the options change nothing.
std::optional<ModeArray> X11DisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                 const ModeListOptions*) {
  const X11Output* output = state_->Output(display);
  if (output == nullptr) return std::nullopt;
  ModeArray modes;
  modes.reserve(output->modes.size());
  for (const RRMode id : output->modes) {
    const X11ModeInfo* info = state_->configuration->FindMode(id);
    if (info != nullptr) modes.push_back(std::make_shared<X11DisplayMode>(output->output, *info));
  }
  return modes;
}

bool X11DisplayServices::IsBuiltin(DisplayId display) {
  const X11Output* output = state_->Output(display);
  return output != nullptr && output->builtin;
}

// The displays are switched one after another, each with the server grabbed; one that cannot
// take its mode leaves the others to be tried all the same, and the first failure is the
// answer. X11 keeps no configuration of its own: the purpose only says whether a dark output
// may be lit.
void X11DisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  ChangeAnswer result = ChangeAnswer::kApplied;
  for (const DisplayChange& change : request.changes) {
    const ChangeAnswer one = state_->Switch(change, request.purpose);
    if (result == ChangeAnswer::kApplied) result = one;
  }
  answer(result);
}

int X11DisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  if (!callback) return 1;
  state_->callback = std::move(callback);
  return 0;
}

void X11DisplayServices::RemoveReconfigurationCallback() { state_->callback = nullptr; }

std::string X11DisplayServices::ScreenName(DisplayId display) {
  const X11Output* output = state_->Output(display);
  return output != nullptr ? output->screen_name : std::string();
}

std::string X11DisplayServices::ConnectorName(DisplayId display) {
  const X11Output* output = state_->Output(display);
  return output != nullptr ? output->connector : std::string();
}

}  // namespace qozvar
