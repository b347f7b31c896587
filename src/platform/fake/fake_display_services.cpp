/*
 * Answers display queries from a list of displays held in memory and plays mode changes back onto
 * that list. CopyDisplayMode and CopyAllDisplayModes hand out handles that carry their display's
 * id, and a change is checked against the list as it stands when its answer is found. A change
 * goes from RequestChange to Finish, either at once or when AnswerPendingChange is called, and
 * Answer decides the outcome and updates the displays. Failure switches and programmed answers can
 * replace a normal result, and requests are recorded whatever their outcome.
 */
#include "platform/fake/fake_display_services.h"

#include <algorithm>
#include <utility>

namespace qozvar {
namespace {

// All four fields go into the key, so 1920x1080 at 60 Hz gets one key at scale 1 and another at
// scale 2, which differ after the "*".
std::string KeyOf(const FakeMode& mode) {
  return std::to_string(mode.pixel_width) + "x" + std::to_string(mode.pixel_height) + "@" +
         std::to_string(mode.refresh_hz) + "*" + std::to_string(mode.scale);
}

// A mode of the fake: remembers its display so that a change can tell whose it is, and
// counts itself while alive.
class FakeDisplayMode final : public DisplayMode {
 public:
  // The counter is shared, so a handle that outlives the services can still lower it.
  FakeDisplayMode(DisplayId display, const FakeMode& mode, std::shared_ptr<std::int64_t> live)
      : DisplayMode(mode.pixel_width, mode.pixel_height, mode.refresh_hz, mode.scale, KeyOf(mode)),
        display_(display),
        mode_(mode),
        live_(std::move(live)) {
    ++*live_;
  }
  ~FakeDisplayMode() override { --*live_; }
  // A copy would lower the count when destroyed without ever having raised it.
  FakeDisplayMode(const FakeDisplayMode&) = delete;
  FakeDisplayMode& operator=(const FakeDisplayMode&) = delete;

  DisplayId Display() const { return display_; }
  const FakeMode& Mode() const { return mode_; }

 private:
  DisplayId display_;
  FakeMode mode_;
  std::shared_ptr<std::int64_t> live_;
};

}  // namespace

FakeDisplayServices::FakeDisplayServices(std::vector<FakeDisplay> displays, SharedCallLog log)
    : displays_(std::move(displays)), log_(std::move(log)) {}

void FakeDisplayServices::RemoveDisplay(DisplayId id) {
  std::erase_if(displays_, [id](const FakeDisplay& display) { return display.id == id; });
}

// The pointer aims into displays_, so it must not be kept once a display is added or removed or
// the list is replaced.
FakeDisplay* FakeDisplayServices::Find(DisplayId id) {
  const auto found = std::find_if(displays_.begin(), displays_.end(),
                                  [id](const FakeDisplay& display) { return display.id == id; });
  return found == displays_.end() ? nullptr : &*found;
}

bool FakeDisplayServices::FireReconfiguration(DisplayId display, std::uint32_t flags) {
  if (!callback_) return false;
  // A copy: the callback may remove itself.
  const ReconfigurationCallback callback = callback_;
  callback(display, flags);
  return true;
}

// Each call makes a new object, so asking twice for the same mode raises the live count by two.
ModeHandle FakeDisplayServices::MakeHandle(DisplayId display, const FakeMode& mode) const {
  return std::make_shared<const FakeDisplayMode>(display, mode, live_handles_);
}

int FakeDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                              std::vector<DisplayId>& ids) {
  log_->Add("displays.GetActiveDisplayList");
  ids.clear();
  if (failures.active_display_list != 0) return failures.active_display_list;
  for (const FakeDisplay& display : displays_) {
    // Unlit displays do not use up the limit: with max_displays 2 and displays that are unlit, lit
    // and lit, both lit ones are returned.
    if (ids.size() >= max_displays) break;
    if (display.lit) ids.push_back(display.id);
  }
  return 0;
}

std::vector<DisplayId> FakeDisplayServices::UnlitDisplays() {
  log_->Add("displays.UnlitDisplays");
  std::vector<DisplayId> ids;
  // The failure switch of the active list also empties this one, but here the caller gets no error
  // code.
  if (failures.active_display_list != 0) return ids;
  for (const FakeDisplay& display : displays_) {
    if (!display.lit) ids.push_back(display.id);
  }
  return ids;
}

ModeHandle FakeDisplayServices::CopyDisplayMode(DisplayId display) {
  log_->Add("displays.CopyDisplayMode " + std::to_string(display));
  const FakeDisplay* found = Find(display);
  if (failures.current_mode || found == nullptr || !found->lit || !found->current) return nullptr;
  return MakeHandle(display, *found->current);
}

std::optional<ModeArray> FakeDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                  const ModeListOptions* options) {
  log_->Add("displays.CopyAllDisplayModes " + std::to_string(display));
  // Stored before the failure checks, so a call that answers nullopt still updates it.
  last_mode_list_options_ =
      options != nullptr ? std::optional<ModeListOptions>(*options) : std::nullopt;
  const FakeDisplay* found = Find(display);
  if (failures.all_modes || found == nullptr || found->modes_unavailable) return std::nullopt;
  ModeArray modes;
  modes.reserve(found->modes.size());
  for (const std::optional<FakeMode>& mode : found->modes) {
    // A null element keeps its place, so an index into the result matches the same index into the
    // programmed modes.
    modes.push_back(mode ? MakeHandle(display, *mode) : nullptr);
  }
  return modes;
}

bool FakeDisplayServices::IsBuiltin(DisplayId display) {
  const FakeDisplay* found = Find(display);
  return found != nullptr && found->builtin;
}

void FakeDisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  log_->Add("displays.RequestChange " + std::to_string(request.changes.size()));
  FakeRequest& recorded = requests_.emplace_back();
  recorded.purpose = request.purpose;
  for (const DisplayChange& change : request.changes) {
    // A handle that is null or of another type is still recorded, with a default FakeMode of 0x0
    // pixels.
    const auto* mode = dynamic_cast<const FakeDisplayMode*>(change.mode.get());
    recorded.switches.push_back({change.display, mode ? mode->Mode() : FakeMode{}, std::nullopt});
  }
  // One request waits at a time. A second one is turned down at once, leaves the waiting one alone
  // and does not use up next_answer_.
  if (pending_) {
    recorded.answer = ChangeAnswer::kNotAllowed;
    for (FakeSwitch& each : recorded.switches) each.answer = recorded.answer;
    answer(ChangeAnswer::kNotAllowed);
    return;
  }
  // The record is kept by index because requests_ may grow while this one waits. The programmed
  // answer is taken now, so it stays with this request even when the answer comes later.
  PendingChange pending{requests_.size() - 1, std::move(request), std::exchange(next_answer_, {}),
                        std::move(answer)};
  if (answer_later_) {
    pending_ = std::move(pending);
  } else {
    Finish(std::move(pending));
  }
}

bool FakeDisplayServices::AnswerPendingChange() {
  if (!pending_) return false;
  PendingChange pending = std::move(*pending_);
  // Emptied before Finish, so a request made from inside the answer callback is taken up and not
  // turned down with kNotAllowed.
  pending_.reset();
  Finish(std::move(pending));
  return true;
}

// Forced answers come first, the one programmed for this request before the standing one, and both
// return before a display is looked up or changed.
ChangeAnswer FakeDisplayServices::Answer(const PendingChange& pending) {
  if (pending.programmed) return *pending.programmed;
  if (failures.changes) return *failures.changes;
  // The changes are all checked before the first is applied, so when the second of two is refused,
  // the first display keeps its mode.
  std::vector<std::pair<FakeDisplay*, FakeMode>> applied;
  for (const DisplayChange& change : pending.change.changes) {
    FakeDisplay* display = Find(change.display);
    const bool may_light = pending.change.purpose == ChangePurpose::kRestore;
    if (display == nullptr || (!display->lit && !may_light)) return ChangeAnswer::kDisplayGone;
    const auto* mode = dynamic_cast<const FakeDisplayMode*>(change.mode.get());
    // The handle must come from this very display; an equal mode of another one is refused. Modes
    // are compared by value with the present list, so an older handle still works while its mode
    // is listed, and null elements never match.
    const bool offered = mode != nullptr && mode->Display() == change.display &&
                         std::find(display->modes.begin(), display->modes.end(), mode->Mode()) !=
                             display->modes.end();
    if (!offered) return ChangeAnswer::kRefused;
    applied.emplace_back(display, mode->Mode());
  }
  for (auto& [display, mode] : applied) {
    display->current = mode;
    display->lit = true;
  }
  return ChangeAnswer::kApplied;
}

// Ready for the next request before the answer is given, as the interface promises.
void FakeDisplayServices::Finish(PendingChange pending) {
  const ChangeAnswer answer = Answer(pending);
  FakeRequest& recorded = requests_[pending.request];
  recorded.answer = answer;
  for (FakeSwitch& each : recorded.switches) each.answer = answer;
  log_->Add("displays.ChangeAnswered");
  // Must stay last: the callback may send another request, which can move the elements of
  // requests_ and leave `recorded` dangling.
  pending.answer(answer);
}

// Switches that were turned down or still wait are included, and a request with two changes adds
// two entries.
std::vector<FakeSwitch> FakeDisplayServices::Switches() const {
  std::vector<FakeSwitch> switches;
  for (const FakeRequest& request : requests_) {
    switches.insert(switches.end(), request.switches.begin(), request.switches.end());
  }
  return switches;
}

int FakeDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  log_->Add("displays.RegisterReconfigurationCallback");
  // A failed registration keeps a callback registered earlier; a successful one replaces it.
  if (failures.register_callback != 0) return failures.register_callback;
  callback_ = std::move(callback);
  return 0;
}

void FakeDisplayServices::RemoveReconfigurationCallback() {
  log_->Add("displays.RemoveReconfigurationCallback");
  callback_ = nullptr;
}

std::string FakeDisplayServices::ScreenName(DisplayId display) {
  const FakeDisplay* found = Find(display);
  return found != nullptr ? found->name : std::string();
}

std::string FakeDisplayServices::ConnectorName(DisplayId display) {
  const FakeDisplay* found = Find(display);
  return found != nullptr ? found->connector : std::string();
}

}  // namespace qozvar
