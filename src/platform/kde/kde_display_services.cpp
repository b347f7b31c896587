/*
 * Presents KWin's output devices as the program's displays and turns change requests into KWin
 * configurations. Queries go through Find(), which matches a display id against Ids(), a cache
 * parallel to devices_->Devices() and renewed when the device generation moves. RequestChange()
 * resolves each display to a device index, lets PlanConfiguration() work out modes and positions,
 * and hands the result to KdeOutputDevices::Apply(), whose answer comes in a later event. The
 * event source calls TellChanges() to report what the events altered.
 */
#include "platform/kde/kde_display_services.h"

#include "platform/display_rules/connector_names.h"
#include "platform/display_rules/display_identity.h"
#include "platform/display_rules/offered_scales.h"
#include "platform/kde/kde_display_mode.h"
#include "platform/kde/kde_display_names.h"
#include "platform/kde/kde_layout.h"
#include "platform/kde/kde_output_devices.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_event_source.h"

namespace qozvar {

namespace {

// The ids of all devices, in KWin's order, made distinct; disabled devices take part so that
// enabling one never changes another's id.
std::vector<DisplayId> IdsOf(const std::vector<const KdeOutputDevice*>& devices) {
  std::vector<DisplayIdentity> identities;
  for (const KdeOutputDevice* device : devices) identities.push_back(IdentityOf(*device));
  return DistinctDisplayIds(identities);
}

}  // namespace

std::unique_ptr<KdeDisplayServices> KdeDisplayServices::Connect(const char* socket_name) {
  return Create(WaylandConnection::Open(socket_name));
}

std::unique_ptr<KdeDisplayServices> KdeDisplayServices::Create(
    std::unique_ptr<WaylandConnection> connection) {
  if (!connection || !connection->Offers("kde_output_management_v2")) return nullptr;
  std::unique_ptr<KdeDisplayServices> services(new KdeDisplayServices(std::move(connection)));
  // The first round binds the devices, the second brings their state and `done`.
  if (!services->connection_->Roundtrip() || !services->devices_->HasManagement()) return nullptr;
  // The state read while connecting counts as known, so the first TellChanges() does not report it
  // as a reconfiguration.
  services->devices_->TakeChanged();
  return services;
}

KdeDisplayServices::KdeDisplayServices(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)),
      devices_(std::make_unique<KdeOutputDevices>(*connection_)) {}

// Defined here because the header only declares the classes behind the two unique_ptr members, and
// deleting them needs the full types.
KdeDisplayServices::~KdeDisplayServices() = default;

// ids_generation_ starts out empty, so the first call reads the ids even at generation 0. The
// reference stays good until a later call rebuilds the list.
const std::vector<DisplayId>& KdeDisplayServices::Ids() {
  if (ids_generation_ != devices_->Generation()) {
    ids_ = IdsOf(devices_->Devices());
    ids_generation_ = devices_->Generation();
  }
  return ids_;
}

// The index counts disabled devices too, as PlanConfiguration() and Apply() expect. The pointer
// leads into state owned by devices_, so it must not be kept while further events are handled.
const KdeOutputDevice* KdeDisplayServices::Find(DisplayId display, std::size_t* index) {
  if (display == 0) return nullptr;
  const auto devices = devices_->Devices();
  const auto& ids = Ids();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (ids[i] != display || !devices[i]->enabled) continue;
    if (index != nullptr) *index = i;
    return devices[i];
  }
  return nullptr;
}

int KdeDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                             std::vector<DisplayId>& ids) {
  ids.clear();
  const auto devices = devices_->Devices();
  const auto& all_ids = Ids();
  // The limit counts enabled devices only, and a limit of 0 gives an empty list. Both vectors
  // follow the order of Devices(), so one index serves for both.
  for (std::size_t i = 0; i < devices.size() && ids.size() < max_displays; ++i) {
    if (devices[i]->enabled) ids.push_back(all_ids[i]);
  }
  return 0;
}

ModeHandle KdeDisplayServices::CopyDisplayMode(DisplayId display) {
  const KdeOutputDevice* device = Find(display);
  if (device == nullptr || !device->current_mode) return nullptr;
  const KdeOutputMode& mode = device->modes[*device->current_mode];
  return std::make_shared<KdeDisplayMode>(mode.pixel_width, mode.pixel_height,
                                          mode.refresh_millihertz, device->scale);
}

std::optional<ModeArray> KdeDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                 const ModeListOptions*) {
  const KdeOutputDevice* device = Find(display);
  if (device == nullptr) return std::nullopt;
  ModeArray modes;
  for (std::size_t i = 0; i < device->modes.size(); ++i) {
    const KdeOutputMode& mode = device->modes[i];
    // An empty current_mode compares unequal to every index, so then no mode counts as running.
    const bool runs_now = device->current_mode == i;
    for (const double scale :
         OfferedScales(mode.pixel_width, mode.pixel_height, device->scale, runs_now)) {
      modes.push_back(std::make_shared<KdeDisplayMode>(mode.pixel_width, mode.pixel_height,
                                                       mode.refresh_millihertz, scale));
    }
  }
  return modes;
}

bool KdeDisplayServices::IsBuiltin(DisplayId display) {
  const KdeOutputDevice* device = Find(display);
  return device != nullptr && IsBuiltinConnectorName(device->connector);
}

std::string KdeDisplayServices::ScreenName(DisplayId display) {
  const KdeOutputDevice* device = Find(display);
  return device != nullptr ? ScreenNameOf(*device) : "";
}

std::string KdeDisplayServices::ConnectorName(DisplayId display) {
  const KdeOutputDevice* device = Find(display);
  return device != nullptr ? device->connector : "";
}

// Every path out of here either answers at once or leaves the answer to the pending configuration.
// All changes are checked before anything is sent, so one bad change refuses the whole request.
void KdeDisplayServices::RequestChange(ChangeRequest request, ChangeAnswerCallback answer) {
  if (change_pending_) {
    answer(ChangeAnswer::kNotAllowed);
    return;
  }
  if (connection_->broken()) {
    answer(ChangeAnswer::kDisplayGone);
    return;
  }
  std::vector<KdeModeSwitch> switches;
  for (const DisplayChange& change : request.changes) {
    std::size_t index = 0;
    if (Find(change.display, &index) == nullptr) {
      answer(ChangeAnswer::kDisplayGone);
      return;
    }
    // Only a KdeDisplayMode carries the millihertz needed to find KWin's mode again; a null mode
    // or one of another type ends up as a null pointer here and is refused.
    const auto* mode = dynamic_cast<const KdeDisplayMode*>(change.mode.get());
    if (mode == nullptr) {
      answer(ChangeAnswer::kRefused);
      return;
    }
    const KdeOutputMode wanted{static_cast<std::int32_t>(mode->PixelWidth()),
                               static_cast<std::int32_t>(mode->PixelHeight()),
                               mode->RefreshMillihertz()};
    switches.push_back(KdeModeSwitch{index, wanted, mode->Scale()});
  }
  const auto settings = PlanConfiguration(devices_->Devices(), switches);
  // Shared because both the callback and the failure path below need it. Apply() keeps the
  // callback only when it returns true, so just one of the two runs. `answer` is moved from after
  // this line.
  const auto answer_once = std::make_shared<ChangeAnswerCallback>(std::move(answer));
  if (!settings || !devices_->Apply(*settings, [this, answer_once](bool applied) {
        // Cleared before answering, so that the answer may itself request the next change.
        change_pending_ = false;
        (*answer_once)(applied ? ChangeAnswer::kApplied : ChangeAnswer::kRefused);
      })) {
    (*answer_once)(ChangeAnswer::kRefused);
    return;
  }
  // Set before the next call, because an answer handled in there clears the flag, and setting it
  // afterwards would block later requests.
  change_pending_ = true;
  connection_->DispatchQueuedAndFlush();
}

int KdeDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  callback_ = std::move(callback);
  return 0;
}

void KdeDisplayServices::RemoveReconfigurationCallback() { callback_ = nullptr; }

void KdeDisplayServices::TellChanges() {
  // TakeChanged() comes first so that changes are used up even with no callback registered; a
  // callback registered later does not hear of old ones.
  if (devices_->TakeChanged() && callback_) callback_(0, 0);
}

// The handler holds a plain `this`, so the source must not run after this object is gone.
DisplayEventSource KdeDisplayServices::EventSource() {
  return WaylandEventSource(*connection_, [this] { TellChanges(); });
}

bool KdeDisplayServices::IsBroken() { return connection_->broken(); }

}  // namespace qozvar
