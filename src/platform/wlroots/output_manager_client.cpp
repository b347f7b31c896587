/*
 * Mirrors the compositor's heads and outputs in State through listeners, and sends configurations
 * back. Events fill in single fields and the done events set `changed`, which TakeChanged hands
 * out; Heads and Outputs then build plain copies. Listeners hold raw addresses of these objects,
 * so the lists keep them by unique_ptr and growing a list does not move them. Apply takes settings
 * whose indexes follow the order of Heads, allows one configuration at a time and reports its
 * result through a callback.
 */
#include "platform/wlroots/output_manager_client.h"

#include <wayland-client.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/wayland/wayland_connection.h"
#include "wlr-output-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace qozvar::wlroots {

namespace {

constexpr std::uint32_t kManagerVersion = 2;  // make, model and serial number
constexpr std::uint32_t kOutputVersion = 4;   // the name
constexpr std::uint32_t kXdgOutputVersion = 3;

}  // namespace

// A width of -1 marks a mode the compositor has finished; the object and its proxy stay until the
// next ManagerDone or until the head goes.
struct ModeObject {
  zwlr_output_mode_v1* proxy = nullptr;
  HeadMode mode;
};

struct HeadObject {
  OutputManagerClient::State* state = nullptr;
  zwlr_output_head_v1* proxy = nullptr;
  OutputHead head;  // without modes: those live in `modes`
  std::vector<std::unique_ptr<ModeObject>> modes;
  // The current mode's proxy, used only for comparing addresses; null when the head is off or has
  // named none.
  zwlr_output_mode_v1* current = nullptr;
};

struct OutputObject {
  OutputManagerClient::State* state = nullptr;
  // The registry's number for the output, the only thing a removal event carries.
  std::uint32_t global = 0;
  wl_output* proxy = nullptr;
  zxdg_output_v1* xdg = nullptr;
  NamedOutput value;
};

// A configuration that was sent and not yet answered. It owns its proxies, which DestroyPending
// gives back.
struct PendingApply {
  zwlr_output_configuration_v1* configuration = nullptr;
  std::vector<zwlr_output_configuration_head_v1*> head_settings;
  // Set only between the compositor's answer and the sync's return; a failure is answered without
  // it.
  wl_callback* sync = nullptr;
  std::function<void(ApplyResult)> answered;
};

// Its address is the data of the manager, configuration and sync listeners and is captured by the
// registry callbacks, so it must stay in one place while any of them can run.
struct OutputManagerClient::State {
  explicit State(WaylandConnection& c) : connection(c) {}
  ~State();

  void BindOutput(const WaylandGlobal& global);
  void RemoveOutput(std::uint32_t global);
  void RemoveHead(HeadObject& head);
  void Answer(ApplyResult result);
  void AnswerOnceRead(ApplyResult result);

  WaylandConnection& connection;
  zwlr_output_manager_v1* manager = nullptr;
  zxdg_output_manager_v1* xdg_manager = nullptr;
  // From the latest done event. The compositor cancels a configuration made with an outdated
  // serial.
  std::uint32_t serial = 0;
  bool changed = false;
  std::vector<std::unique_ptr<HeadObject>> heads;
  std::vector<std::unique_ptr<OutputObject>> outputs;
  std::unique_ptr<PendingApply> pending;
  ApplyResult pending_result = ApplyResult::kFailed;  // what the sync's return reports
};

namespace {

// --- zwlr_output_mode_v1
ModeObject& Mode(void* data) { return *static_cast<ModeObject*>(data); }

void ModeSize(void* data, zwlr_output_mode_v1*, std::int32_t width, std::int32_t height) {
  Mode(data).mode.width = width;
  Mode(data).mode.height = height;
}
void ModeRefresh(void* data, zwlr_output_mode_v1*, std::int32_t refresh) {
  Mode(data).mode.refresh_mhz = refresh;
}
void ModePreferred(void* data, zwlr_output_mode_v1*) { Mode(data).mode.preferred = true; }
// A mode that goes is dropped with its head, or when the head lists it no more (done).
void ModeFinished(void* data, zwlr_output_mode_v1*) { Mode(data).mode.width = -1; }

constexpr zwlr_output_mode_v1_listener kModeListener = {
    .size = ModeSize, .refresh = ModeRefresh, .preferred = ModePreferred, .finished = ModeFinished};

// --- zwlr_output_head_v1
HeadObject& Head(void* data) { return *static_cast<HeadObject*>(data); }

void HeadName(void* data, zwlr_output_head_v1*, const char* name) {
  Head(data).head.name = WaylandText(name);
}
void HeadDescription(void* data, zwlr_output_head_v1*, const char* description) {
  Head(data).head.description = WaylandText(description);
}
void HeadPhysicalSize(void*, zwlr_output_head_v1*, std::int32_t, std::int32_t) {}
// The event itself creates the mode's proxy, and the size and rate follow as events on it. The
// listener has to be set here, before those are dispatched, or they would be lost.
void HeadAddMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
  auto mode = std::make_unique<ModeObject>();
  mode->proxy = proxy;
  zwlr_output_mode_v1_add_listener(proxy, &kModeListener, mode.get());
  Head(data).modes.push_back(std::move(mode));
}
void HeadEnabled(void* data, zwlr_output_head_v1*, std::int32_t enabled) {
  Head(data).head.enabled = enabled != 0;
  // A head that is off has no current mode, and without this Heads would go on reporting the old
  // one. Turning on sets nothing here: the mode comes with its own event.
  if (enabled == 0) Head(data).current = nullptr;
}
void HeadCurrentMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* mode) {
  Head(data).current = mode;
}
void HeadPosition(void* data, zwlr_output_head_v1*, std::int32_t x, std::int32_t y) {
  Head(data).head.x = x;
  Head(data).head.y = y;
}
void HeadTransform(void* data, zwlr_output_head_v1*, std::int32_t transform) {
  Head(data).head.transform = transform;
}
// The scale arrives as a fixed-point number with 8 fractional bits: 384 reads as 1.5.
void HeadScale(void* data, zwlr_output_head_v1*, wl_fixed_t scale) {
  Head(data).head.scale = wl_fixed_to_double(scale);
}
void HeadFinished(void* data, zwlr_output_head_v1*) {
  HeadObject& head = Head(data);
  // This frees `head`, so nothing may touch it afterwards.
  head.state->RemoveHead(head);
}
void HeadMake(void* data, zwlr_output_head_v1*, const char* make) {
  Head(data).head.make = WaylandText(make);
}
void HeadModel(void* data, zwlr_output_head_v1*, const char* model) {
  Head(data).head.model = WaylandText(model);
}
void HeadSerial(void* data, zwlr_output_head_v1*, const char* serial) {
  Head(data).head.serial = WaylandText(serial);
}

constexpr zwlr_output_head_v1_listener kHeadListener = {
    .name = HeadName,
    .description = HeadDescription,
    .physical_size = HeadPhysicalSize,
    .mode = HeadAddMode,
    .enabled = HeadEnabled,
    .current_mode = HeadCurrentMode,
    .position = HeadPosition,
    .transform = HeadTransform,
    .scale = HeadScale,
    .finished = HeadFinished,
    .make = HeadMake,
    .model = HeadModel,
    .serial_number = HeadSerial,
};

// --- zwlr_output_manager_v1
using State = OutputManagerClient::State;

// New heads go to the end, and this order is what HeadSetting::head counts in. When a head is
// removed, those behind it move down by one.
void ManagerHead(void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* proxy) {
  auto& state = *static_cast<State*>(data);
  auto head = std::make_unique<HeadObject>();
  head->state = &state;
  head->proxy = proxy;
  zwlr_output_head_v1_add_listener(proxy, &kHeadListener, head.get());
  state.heads.push_back(std::move(head));
}
// Closes a burst of head and mode events: only now do the fields belong together, and the serial
// names exactly this state.
void ManagerDone(void* data, zwlr_output_manager_v1*, std::uint32_t serial) {
  auto& state = *static_cast<State*>(data);
  state.serial = serial;
  state.changed = true;
  for (auto& head : state.heads) {
    std::erase_if(head->modes, [&head](const std::unique_ptr<ModeObject>& mode) {
      if (mode->mode.width >= 0) return false;
      // Cleared along with the mode, as a later proxy could be allocated at the same address and
      // pass for the current one.
      if (head->current == mode->proxy) head->current = nullptr;
      zwlr_output_mode_v1_destroy(mode->proxy);
      return true;
    });
  }
}
// The compositor gave up on us: what we knew stays as it was, and no configuration is possible.
void ManagerFinished(void* data, zwlr_output_manager_v1* manager) {
  auto& state = *static_cast<State*>(data);
  zwlr_output_manager_v1_destroy(manager);
  // Null makes Available false and Apply fail at once, and keeps the destructor from destroying
  // the proxy a second time.
  state.manager = nullptr;
  state.changed = true;
}

constexpr zwlr_output_manager_v1_listener kManagerListener = {
    .head = ManagerHead, .done = ManagerDone, .finished = ManagerFinished};

// --- wl_output and zxdg_output_v1
OutputObject& Output(void* data) { return *static_cast<OutputObject*>(data); }

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  Output(data).value.transform = transform;
}
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t refresh) {
  // A compositor may also list modes that are not running; those must not overwrite the current
  // size.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  NamedOutput& value = Output(data).value;
  value.pixel_width = width;
  value.pixel_height = height;
  value.refresh_mhz = refresh;
}
void OutputDone(void* data, wl_output*) { Output(data).state->changed = true; }
void OutputScale(void* data, wl_output*, std::int32_t factor) {
  Output(data).value.integer_scale = factor;
}
void OutputName(void* data, wl_output*, const char* name) {
  Output(data).value.name = WaylandText(name);
}
void OutputDescription(void*, wl_output*, const char*) {}

constexpr wl_output_listener kOutputListener = {.geometry = OutputGeometry,
                                                .mode = OutputMode,
                                                .done = OutputDone,
                                                .scale = OutputScale,
                                                .name = OutputName,
                                                .description = OutputDescription};

void XdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  Output(data).value.logical_x = x;
  Output(data).value.logical_y = y;
}
// The scale follows from the width alone.
void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t) {
  Output(data).value.logical_width = width;
}
// From version 3 on, wl_output's done stands in for this event; older compositors send it. If both
// come, the flag is simply set twice.
void XdgDone(void* data, zxdg_output_v1*) { Output(data).state->changed = true; }
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}

constexpr zxdg_output_v1_listener kXdgOutputListener = {.logical_position = XdgPosition,
                                                        .logical_size = XdgSize,
                                                        .done = XdgDone,
                                                        .name = XdgName,
                                                        .description = XdgDescription};

// --- zwlr_output_configuration_v1
State& ConfigurationState(void* data) { return *static_cast<State*>(data); }

// Answered only after a sync, so the caller already finds the new state in Heads when it hears of
// the success.
void ConfigurationSucceeded(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).AnswerOnceRead(ApplyResult::kSucceeded);
}
// Answered at once: this result waits for no further events.
void ConfigurationFailed(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).Answer(ApplyResult::kFailed);
}
void ConfigurationCancelled(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).AnswerOnceRead(ApplyResult::kCancelled);
}

constexpr zwlr_output_configuration_v1_listener kConfigurationListener = {
    .succeeded = ConfigurationSucceeded,
    .failed = ConfigurationFailed,
    .cancelled = ConfigurationCancelled};

// The callback's proxy is still in `pending`, so Answer destroys it together with the
// configuration.
void SyncDone(void* data, wl_callback*, std::uint32_t) {
  State& state = ConfigurationState(data);
  state.Answer(state.pending_result);
}

constexpr wl_callback_listener kSyncListener = {.done = SyncDone};

// Used both after an answer and at shutdown, when the answer may still be due and `sync` null.
void DestroyPending(PendingApply& pending) {
  for (auto* head_setting : pending.head_settings) {
    zwlr_output_configuration_head_v1_destroy(head_setting);
  }
  if (pending.configuration != nullptr) {
    zwlr_output_configuration_v1_destroy(pending.configuration);
  }
  if (pending.sync != nullptr) wl_callback_destroy(pending.sync);
}

// Each mode is a protocol object of its own, which destroying the head's proxy would leave behind.
// Finished modes not yet dropped are included.
void DestroyHead(HeadObject& head) {
  for (auto& mode : head.modes) zwlr_output_mode_v1_destroy(mode->proxy);
  zwlr_output_head_v1_destroy(head.proxy);
}

void DestroyOutput(OutputObject& output) {
  if (output.xdg != nullptr) zxdg_output_v1_destroy(output.xdg);
  // The release request, which tells the compositor that the output is no longer used, exists from
  // version 3 on. An output bound at version 2 can only be destroyed on the client's side.
  if (wl_output_get_version(output.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.proxy);
  } else {
    wl_output_destroy(output.proxy);
  }
}

}  // namespace

// A configuration still waiting is dropped without calling `answered`. The proxies need the
// display, so the connection must outlive this object.
OutputManagerClient::State::~State() {
  if (pending) DestroyPending(*pending);
  for (auto& head : heads) DestroyHead(*head);
  for (auto& output : outputs) DestroyOutput(*output);
  if (manager != nullptr) zwlr_output_manager_v1_destroy(manager);
  if (xdg_manager != nullptr) zxdg_output_manager_v1_destroy(xdg_manager);
}

// Used for the outputs present at the start and for those plugged in later. The position and
// logical width come only through xdg_output, so xdg_manager must be bound before the first call.
void OutputManagerClient::State::BindOutput(const WaylandGlobal& global) {
  auto* proxy =
      static_cast<wl_output*>(connection.Bind(global, &wl_output_interface, kOutputVersion));
  if (proxy == nullptr) return;
  auto output = std::make_unique<OutputObject>();
  output->state = this;
  output->global = global.name;
  output->proxy = proxy;
  wl_output_add_listener(proxy, &kOutputListener, output.get());
  if (xdg_manager != nullptr) {
    output->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_manager, proxy);
    zxdg_output_v1_add_listener(output->xdg, &kXdgOutputListener, output.get());
  }
  outputs.push_back(std::move(output));
}

// Called for every global that goes, of whatever interface; a number that is no output's matches
// nothing and leaves `changed` alone.
void OutputManagerClient::State::RemoveOutput(std::uint32_t global) {
  std::erase_if(outputs, [&](const std::unique_ptr<OutputObject>& output) {
    if (output->global != global) return false;
    DestroyOutput(*output);
    changed = true;
    return true;
  });
}

void OutputManagerClient::State::RemoveHead(HeadObject& gone) {
  // Compares addresses only, as `gone` is freed in the course of this pass.
  std::erase_if(heads, [&](const std::unique_ptr<HeadObject>& head) {
    if (head.get() != &gone) return false;
    DestroyHead(*head);
    changed = true;
    return true;
  });
}

void OutputManagerClient::State::Answer(ApplyResult result) {
  if (!pending) return;
  // Taken out of `pending` before the callback runs, so that `answered` may call Apply again;
  // otherwise that call would find a configuration still under way and fail.
  const std::unique_ptr<PendingApply> done = std::move(pending);
  DestroyPending(*done);
  done->answered(result);
}

// The compositor sends the new state's events (after a success, or the change that made it cancel)
// before it reads requests sent after the answer, so once a sync sent now comes back they have
// all been read.
void OutputManagerClient::State::AnswerOnceRead(ApplyResult result) {
  if (!pending) return;
  // Kept in State because the sync's event carries no result of its own.
  pending_result = result;
  // Only queues the request; it goes out with the connection's next flush.
  pending->sync = wl_display_sync(connection.display());
  wl_callback_add_listener(pending->sync, &kSyncListener, this);
}

OutputManagerClient::OutputManagerClient(WaylandConnection& connection)
    : state_(std::make_unique<State>(connection)) {
  // Binds the first global of each of the two manager interfaces. Without the output manager the
  // client still follows the outputs, but Available is false.
  for (const WaylandGlobal& global : connection.Globals()) {
    if (global.interface == zwlr_output_manager_v1_interface.name && state_->manager == nullptr) {
      state_->manager = static_cast<zwlr_output_manager_v1*>(
          connection.Bind(global, &zwlr_output_manager_v1_interface, kManagerVersion));
    } else if (global.interface == zxdg_output_manager_v1_interface.name &&
               state_->xdg_manager == nullptr) {
      state_->xdg_manager = static_cast<zxdg_output_manager_v1*>(
          connection.Bind(global, &zxdg_output_manager_v1_interface, kXdgOutputVersion));
    }
  }
  if (state_->manager != nullptr) {
    // Set before anything is dispatched, so that the first heads and their done event are not
    // missed.
    zwlr_output_manager_v1_add_listener(state_->manager, &kManagerListener, state_.get());
  }
  // A second pass, because the registry may list an output ahead of the xdg_output manager, and
  // BindOutput needs that manager.
  for (const WaylandGlobal& global : connection.Globals()) {
    if (global.interface == wl_output_interface.name) state_->BindOutput(global);
  }
  State* state = state_.get();
  // Captures the State rather than the client: the unique_ptr keeps its address fixed.
  connection.OnGlobalAdded([state](const WaylandGlobal& global) {
    if (global.interface == wl_output_interface.name) state->BindOutput(global);
  });
  connection.OnGlobalRemoved([state](std::uint32_t name) { state->RemoveOutput(name); });
}

OutputManagerClient::~OutputManagerClient() {
  // The connection lives on and would otherwise call into the freed State at the next hotplug.
  state_->connection.OnGlobalAdded(nullptr);
  state_->connection.OnGlobalRemoved(nullptr);
}

bool OutputManagerClient::Available() const { return state_->manager != nullptr; }

// Turns the current mode's proxy into an index. With modes A (finished), B and C (current), A is
// skipped and C gets index 1, its place in the copied list. When the proxy matches no mode,
// current_mode stays empty.
std::vector<OutputHead> OutputManagerClient::Heads() const {
  std::vector<OutputHead> heads;
  for (const auto& object : state_->heads) {
    OutputHead head = object->head;
    for (const auto& mode : object->modes) {
      if (mode->mode.width < 0) continue;  // finished
      if (mode->proxy == object->current) head.current_mode = head.modes.size();
      head.modes.push_back(mode->mode);
    }
    heads.push_back(std::move(head));
  }
  return heads;
}

std::vector<NamedOutput> OutputManagerClient::Outputs() const {
  std::vector<NamedOutput> outputs;
  for (const auto& output : state_->outputs) {
    // Without a name an output cannot be matched to a head. Names come with version 4, so outputs
    // bound lower are left out, as are those whose name has not arrived yet.
    if (!output->value.name.empty()) outputs.push_back(output->value);
  }
  return outputs;
}

// Reads and clears in one step, so several done events before a call give a single true.
bool OutputManagerClient::TakeChanged() { return std::exchange(state_->changed, false); }

// Sends all settings as one configuration. The result comes later through `answered`, from inside
// a dispatch, except when there is no manager or a configuration is still under way: then it is
// called before Apply returns.
void OutputManagerClient::Apply(const std::vector<HeadSetting>& settings,
                                std::function<void(ApplyResult)> answered) {
  if (state_->manager == nullptr || state_->pending) {
    answered(ApplyResult::kFailed);
    return;
  }
  auto pending = std::make_unique<PendingApply>();
  pending->answered = std::move(answered);
  pending->configuration =
      zwlr_output_manager_v1_create_configuration(state_->manager, state_->serial);
  zwlr_output_configuration_v1_add_listener(pending->configuration, &kConfigurationListener,
                                            state_.get());
  for (const HeadSetting& setting : settings) {
    if (setting.head >= state_->heads.size()) continue;
    const HeadObject& head = *state_->heads[setting.head];
    if (!setting.enabled) {
      // The protocol wants every head named in a configuration, so one that is off is explicitly
      // disabled rather than left out.
      zwlr_output_configuration_v1_disable_head(pending->configuration, head.proxy);
      continue;
    }
    auto* configured = zwlr_output_configuration_v1_enable_head(pending->configuration, head.proxy);
    pending->head_settings.push_back(configured);
    // Looks for the compositor's own mode object by size and rate. A custom setting matches none
    // on purpose, and a size that is no longer listed also goes out as a custom mode.
    const auto listed = std::find_if(head.modes.begin(), head.modes.end(), [&](const auto& mode) {
      return !setting.mode.custom && mode->mode.width == setting.mode.width &&
             mode->mode.height == setting.mode.height &&
             mode->mode.refresh_mhz == setting.mode.refresh_mhz;
    });
    if (listed != head.modes.end()) {
      zwlr_output_configuration_head_v1_set_mode(configured, (*listed)->proxy);
    } else {
      zwlr_output_configuration_head_v1_set_custom_mode(
          configured, setting.mode.width, setting.mode.height, setting.mode.refresh_mhz);
    }
    zwlr_output_configuration_head_v1_set_position(configured, setting.x, setting.y);
    zwlr_output_configuration_head_v1_set_transform(configured, setting.transform);
    // The reverse of HeadScale: 1.25 is sent as 320, and finer steps than 1/256 are rounded.
    zwlr_output_configuration_head_v1_set_scale(configured, wl_fixed_from_double(setting.scale));
  }
  zwlr_output_configuration_v1_apply(pending->configuration);
  // Storing it after the request is early enough, as the answer can only arrive in a later
  // dispatch.
  state_->pending = std::move(pending);
}

}  // namespace qozvar::wlroots
