/*
 * Mirrors the compositor's heads and wl_outputs in objects owned by State and hands them, through
 * ShowHeads, to Show. Head and mode events change the working objects in `heads`, and the
 * manager's `done` copies those into `shown`; wl_output and xdg_output events write their values
 * directly and show again on their own `done`. The listeners get raw pointers to these objects, so
 * an object and its proxy must go together. Apply turns settings, indexed like `heads`, into one
 * configuration and keeps it in `pending` until the compositor answers.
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

using wayland::ApplyResult;
using wayland::Output;
using wayland::OutputMode;
using wayland::OutputSetting;
using wayland::WaylandConnection;
using wayland::WaylandGlobal;
using wayland::WaylandText;

namespace {

// The listener tables below have handlers for the events of these versions. A higher version can
// bring events without one, and libwayland aborts the program when an event finds a null handler.
constexpr std::uint32_t kManagerVersion = 2;  // make, model and serial number
constexpr std::uint32_t kOutputVersion = 4;   // the name
constexpr std::uint32_t kXdgOutputVersion = 3;

}  // namespace

struct HeadObject;

// One listed mode, filled in by its own events; `head` lets ModeFinished reach the list that owns
// it.
struct ModeObject {
  HeadObject* head = nullptr;
  zwlr_output_mode_v1* proxy = nullptr;
  OutputMode mode;
};

struct HeadObject {
  OutputManagerClient::State* state = nullptr;
  zwlr_output_head_v1* proxy = nullptr;
  Output head;  // without modes: those live in `modes`
  // Held by pointer so that a ModeObject keeps its address when the vector grows: its listener was
  // given that address.
  std::vector<std::unique_ptr<ModeObject>> modes;
  // A proxy stays valid as a key when an earlier mode finishes, where an index would shift; Commit
  // turns it into an index. Null after the head is disabled or its current mode has finished.
  zwlr_output_mode_v1* current = nullptr;
};

struct OutputObject {
  OutputManagerClient::State* state = nullptr;
  // The registry's number for this output, which is all that a removal tells.
  std::uint32_t global = 0;
  wl_output* proxy = nullptr;
  // Null when no xdg_output manager was bound; the logical width then stays 0 and the scale comes
  // from wl_output's integer.
  zxdg_output_v1* xdg = nullptr;
  NamedOutput value;
};

// A configuration sent and not yet answered. The struct does not free its proxies itself:
// DestroyPending must run before it goes.
struct PendingApply {
  zwlr_output_configuration_v1* configuration = nullptr;
  std::vector<zwlr_output_configuration_head_v1*> head_settings;
  std::function<void(ApplyResult)> answered;
};

struct OutputManagerClient::State {
  State(OutputManagerClient& o, WaylandConnection& c) : client(o), connection(c) {}
  ~State();

  void BindOutput(const WaylandGlobal& global);
  void RemoveOutput(std::uint32_t global);
  void RemoveHead(HeadObject& head);
  void Answer(ApplyResult result);
  // The heads as of this `done`, with the modes they list then.
  void Commit();
  // ShowHeads is private to the client. State, as a nested type, may call it; the listeners are
  // plain functions and come through here.
  void ShowHeads() { client.ShowHeads(); }

  OutputManagerClient& client;
  WaylandConnection& connection;
  zwlr_output_manager_v1* manager = nullptr;
  zxdg_output_manager_v1* xdg_manager = nullptr;
  std::uint32_t serial = 0;
  std::vector<std::unique_ptr<HeadObject>> heads;
  // shown[i] belongs to heads[i]. New heads are appended to `heads` and wait there for `done`, so
  // `shown` can be shorter but never longer.
  std::vector<Output> shown;  // one per head, as of the last `done`
  std::vector<std::unique_ptr<OutputObject>> outputs;
  std::unique_ptr<PendingApply> pending;
};

namespace {

// --- zwlr_output_mode_v1
ModeObject& Mode(void* data) { return *static_cast<ModeObject*>(data); }

void ModeSize(void* data, zwlr_output_mode_v1*, std::int32_t width, std::int32_t height) {
  Mode(data).mode.pixel_width = width;
  Mode(data).mode.pixel_height = height;
}
void ModeRefresh(void* data, zwlr_output_mode_v1*, std::int32_t refresh) {
  Mode(data).mode.refresh_millihertz = refresh;
}
// Empty, but the slot in the listener table must be filled. The same goes for the other empty
// handlers below.
void ModePreferred(void*, zwlr_output_mode_v1*) {}
// A mode that goes is dropped at once; the heads shown keep it until the next `done`.
void ModeFinished(void* data, zwlr_output_mode_v1* proxy) {
  // Taken before the erase, which frees the ModeObject that `data` points to.
  HeadObject& head = *Mode(data).head;
  // A stale pointer must not stay: a later mode could get the same address and pass for the
  // current one.
  if (head.current == proxy) head.current = nullptr;
  std::erase_if(head.modes,
                [proxy](const std::unique_ptr<ModeObject>& mode) { return mode->proxy == proxy; });
  zwlr_output_mode_v1_destroy(proxy);
}

constexpr zwlr_output_mode_v1_listener kModeListener = {
    .size = ModeSize, .refresh = ModeRefresh, .preferred = ModePreferred, .finished = ModeFinished};

// --- zwlr_output_head_v1
HeadObject& Head(void* data) { return *static_cast<HeadObject*>(data); }

void HeadName(void* data, zwlr_output_head_v1*, const char* name) {
  Head(data).head.connector = WaylandText(name);
}
void HeadDescription(void* data, zwlr_output_head_v1*, const char* description) {
  Head(data).head.description = WaylandText(description);
}
void HeadPhysicalSize(void*, zwlr_output_head_v1*, std::int32_t, std::int32_t) {}
// Runs within the event that brings the new object, so the listener is in place before the mode's
// size and refresh are dispatched.
void HeadAddMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy) {
  auto mode = std::make_unique<ModeObject>();
  mode->head = &Head(data);
  mode->proxy = proxy;
  zwlr_output_mode_v1_add_listener(proxy, &kModeListener, mode.get());
  Head(data).modes.push_back(std::move(mode));
}
void HeadEnabled(void* data, zwlr_output_head_v1*, std::int32_t enabled) {
  Head(data).head.enabled = enabled != 0;
  // With `current` null, Commit leaves current_mode empty; a head enabled again needs a new
  // current_mode event.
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
// wl_fixed_t counts in 1/256ths: 320 becomes 1.25.
void HeadScale(void* data, zwlr_output_head_v1*, wl_fixed_t scale) {
  Head(data).head.scale = wl_fixed_to_double(scale);
}
void HeadFinished(void* data, zwlr_output_head_v1*) {
  HeadObject& head = Head(data);
  // Frees the object behind `head` and `data`, so it must stay the last step.
  head.state->RemoveHead(head);
}
void HeadMake(void* data, zwlr_output_head_v1*, const char* make) {
  Head(data).head.make = WaylandText(make);
}
void HeadModel(void* data, zwlr_output_head_v1*, const char* model) {
  Head(data).head.model = WaylandText(model);
}
void HeadSerial(void* data, zwlr_output_head_v1*, const char* serial) {
  Head(data).head.serial_number = WaylandText(serial);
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

// The new head goes to the end of `heads`, behind those already shown, and is itself shown from
// the next `done`, when its properties have come.
void ManagerHead(void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* proxy) {
  auto& state = *static_cast<State*>(data);
  auto head = std::make_unique<HeadObject>();
  head->state = &state;
  head->proxy = proxy;
  zwlr_output_head_v1_add_listener(proxy, &kHeadListener, head.get());
  state.heads.push_back(std::move(head));
}
void ManagerDone(void* data, zwlr_output_manager_v1*, std::uint32_t serial) {
  auto& state = *static_cast<State*>(data);
  // Set before Commit shows the heads, so that a change made in response goes out against this
  // state.
  state.serial = serial;
  state.Commit();
}
// The compositor gave up on us: what we knew stays as it was, and no configuration is possible.
void ManagerFinished(void* data, zwlr_output_manager_v1* manager) {
  auto& state = *static_cast<State*>(data);
  zwlr_output_manager_v1_destroy(manager);
  // Null makes Available() false, lets Apply fail at once and keeps ~State from destroying the
  // proxy a second time.
  state.manager = nullptr;
  state.ShowHeads();
}

constexpr zwlr_output_manager_v1_listener kManagerListener = {
    .head = ManagerHead, .done = ManagerDone, .finished = ManagerFinished};

// --- wl_output and zxdg_output_v1
OutputObject& OutputOf(void* data) { return *static_cast<OutputObject*>(data); }

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  OutputOf(data).value.transform = transform;
}
void OutputCurrentMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                       std::int32_t height, std::int32_t refresh) {
  // wl_output may also announce modes that are not running; they must not overwrite the running
  // size.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  NamedOutput& value = OutputOf(data).value;
  value.pixel_width = width;
  value.pixel_height = height;
  value.refresh_millihertz = refresh;
}
// Waiting for `done` means the heads are resolved once with the whole burst, not with a new width
// beside an old height.
void OutputDone(void* data, wl_output*) { OutputOf(data).state->ShowHeads(); }
void OutputScale(void* data, wl_output*, std::int32_t factor) {
  OutputOf(data).value.integer_scale = factor;
}
void OutputName(void* data, wl_output*, const char* name) {
  OutputOf(data).value.name = WaylandText(name);
}
void OutputDescription(void*, wl_output*, const char*) {}

constexpr wl_output_listener kOutputListener = {.geometry = OutputGeometry,
                                                .mode = OutputCurrentMode,
                                                .done = OutputDone,
                                                .scale = OutputScale,
                                                .name = OutputName,
                                                .description = OutputDescription};

void XdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  OutputOf(data).value.logical_x = x;
  OutputOf(data).value.logical_y = y;
}
// The scale follows from the width alone.
void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t) {
  OutputOf(data).value.logical_width = width;
}
// Serves compositors that end an xdg_output burst here; from version 3 of that protocol
// wl_output's own `done` ends it.
void XdgDone(void* data, zxdg_output_v1*) { OutputOf(data).state->ShowHeads(); }
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}

constexpr zxdg_output_v1_listener kXdgOutputListener = {.logical_position = XdgPosition,
                                                        .logical_size = XdgSize,
                                                        .done = XdgDone,
                                                        .name = XdgName,
                                                        .description = XdgDescription};

// --- zwlr_output_configuration_v1
State& ConfigurationState(void* data) { return *static_cast<State*>(data); }

// The listener data is the State, so the answer goes to whatever `pending` holds. Apply admits one
// configuration at a time, which keeps the two matched.
void ConfigurationSucceeded(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).Answer(ApplyResult::kApplied);
}
void ConfigurationFailed(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).Answer(ApplyResult::kFailed);
}
void ConfigurationCancelled(void* data, zwlr_output_configuration_v1*) {
  ConfigurationState(data).Answer(ApplyResult::kCancelled);
}

constexpr zwlr_output_configuration_v1_listener kConfigurationListener = {
    .succeeded = ConfigurationSucceeded,
    .failed = ConfigurationFailed,
    .cancelled = ConfigurationCancelled};

// Destroys the per-head objects before the configuration that made them. It does not call
// `answered`; that is left to Answer.
void DestroyPending(PendingApply& pending) {
  for (auto* head_setting : pending.head_settings) {
    zwlr_output_configuration_head_v1_destroy(head_setting);
  }
  if (pending.configuration != nullptr) {
    zwlr_output_configuration_v1_destroy(pending.configuration);
  }
}

// Modes that finished earlier have already left the list, so no mode proxy is destroyed twice.
void DestroyHead(HeadObject& head) {
  for (auto& mode : head.modes) zwlr_output_mode_v1_destroy(mode->proxy);
  zwlr_output_head_v1_destroy(head.proxy);
}

// The xdg_output goes before the wl_output it describes. Release tells the compositor that the
// output is no longer used; versions below 3 lack that request, so there only the client's proxy
// is freed.
void DestroyOutput(OutputObject& output) {
  if (output.xdg != nullptr) zxdg_output_v1_destroy(output.xdg);
  if (wl_output_get_version(output.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output.proxy);
  } else {
    wl_output_destroy(output.proxy);
  }
}

}  // namespace

// What the managers made goes before the managers. A change still pending is dropped without a
// call to its `answered`.
OutputManagerClient::State::~State() {
  if (pending) DestroyPending(*pending);
  for (auto& head : heads) DestroyHead(*head);
  for (auto& output : outputs) DestroyOutput(*output);
  if (manager != nullptr) zwlr_output_manager_v1_destroy(manager);
  if (xdg_manager != nullptr) zxdg_output_manager_v1_destroy(xdg_manager);
}

// Used for the outputs there at the start and for those that come later. It shows nothing itself:
// the new output's `done` does that once its values are in.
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

// The number may belong to a global of another kind; then nothing matches and the heads are not
// shown again.
void OutputManagerClient::State::RemoveOutput(std::uint32_t global) {
  const auto removed = std::erase_if(outputs, [&](const std::unique_ptr<OutputObject>& output) {
    if (output->global != global) return false;
    // std::erase_if tests each element once, so destroying inside the test happens once per
    // output.
    DestroyOutput(*output);
    return true;
  });
  if (removed > 0) ShowHeads();
}

// The head leaves what is shown at once, so that the shown heads stay the first of `heads`.
void OutputManagerClient::State::RemoveHead(HeadObject& gone) {
  const auto found = std::ranges::find_if(
      heads, [&gone](const std::unique_ptr<HeadObject>& head) { return head.get() == &gone; });
  if (found == heads.end()) return;
  const auto index = static_cast<std::size_t>(found - heads.begin());
  // With three heads of which two are shown, removing heads[1] also erases shown[1]; removing
  // heads[2], which came after the last `done`, leaves `shown` alone. Without this step later
  // indexes would name the wrong head in Apply.
  if (index < shown.size()) shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(index));
  DestroyHead(**found);
  // `gone` refers to freed memory from here on.
  heads.erase(found);
  ShowHeads();
}

void OutputManagerClient::State::Answer(ApplyResult result) {
  if (!pending) return;
  // Moved out before the callback runs, so that the callback can call Apply again and find
  // `pending` empty. The local keeps the function alive while it runs.
  const std::unique_ptr<PendingApply> done = std::move(pending);
  DestroyPending(*done);
  done->answered(result);
}

void OutputManagerClient::State::Commit() {
  shown.clear();
  for (const auto& object : heads) {
    Output head = object->head;
    for (const auto& mode : object->modes) {
      // Before the push, size() is the index this mode is about to get: 2 for the third mode. When
      // `current` is null no mode matches and current_mode stays empty.
      if (mode->proxy == object->current) head.current_mode = head.modes.size();
      head.modes.push_back(mode->mode);
    }
    shown.push_back(std::move(head));
  }
  ShowHeads();
}

OutputManagerClient::OutputManagerClient(WaylandConnection& connection)
    : state_(std::make_unique<State>(*this, connection)) {
  // The managers are bound in a pass of their own, because the registry may list a wl_output
  // before the xdg_output manager and BindOutput asks for an xdg_output only when that manager is
  // set.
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
    zwlr_output_manager_v1_add_listener(state_->manager, &kManagerListener, state_.get());
  }
  for (const WaylandGlobal& global : connection.Globals()) {
    if (global.interface == wl_output_interface.name) state_->BindOutput(global);
  }
  // The callbacks hold the State itself, whose address stays the same for the client's whole life.
  State* state = state_.get();
  connection.OnGlobalAdded([state](const WaylandGlobal& global) {
    if (global.interface == wl_output_interface.name) state->BindOutput(global);
  });
  connection.OnGlobalRemoved([state](std::uint32_t name) { state->RemoveOutput(name); });
}

OutputManagerClient::~OutputManagerClient() {
  // The connection must still exist here. Both callbacks hold a raw State pointer, so they are
  // taken back before state_ is destroyed, which happens after this body.
  state_->connection.OnGlobalAdded(nullptr);
  state_->connection.OnGlobalRemoved(nullptr);
}

bool OutputManagerClient::Available() const { return state_->manager != nullptr; }

void OutputManagerClient::ShowHeads() {
  std::vector<NamedOutput> named;
  for (const auto& output : state_->outputs) {
    // An output has no name until its name event, and gets none below wl_output version 4. Heads
    // are matched by name, so it could not be told which head it belongs to.
    if (!output->value.name.empty()) named.push_back(output->value);
  }
  Show(ResolveHeads(state_->shown, named));
}

void OutputManagerClient::Apply(const std::vector<OutputSetting>& settings,
                                std::function<void(ApplyResult)> answered) {
  // One change at a time. This answer comes before Apply returns, so the caller must be ready for
  // its callback inside the call.
  if (state_->manager == nullptr || state_->pending) {
    answered(ApplyResult::kFailed);
    return;
  }
  auto pending = std::make_unique<PendingApply>();
  pending->answered = std::move(answered);
  // The serial says which state the change was planned on; the compositor can cancel it when its
  // outputs have changed since.
  pending->configuration =
      zwlr_output_manager_v1_create_configuration(state_->manager, state_->serial);
  zwlr_output_configuration_v1_add_listener(pending->configuration, &kConfigurationListener,
                                            state_.get());
  for (const OutputSetting& setting : settings) {
    // An index past the end names no head and is skipped. Valid ones fit `heads` because `shown`
    // lines up with its beginning.
    if (setting.output >= state_->heads.size()) continue;
    const HeadObject& head = *state_->heads[setting.output];
    if (!setting.enabled) {
      zwlr_output_configuration_v1_disable_head(pending->configuration, head.proxy);
      continue;
    }
    auto* configured = zwlr_output_configuration_v1_enable_head(pending->configuration, head.proxy);
    // Kept so that DestroyPending can free it after the answer; a disabled head has no such
    // object.
    pending->head_settings.push_back(configured);
    // The whole mode must match: 1920x1080 at 60000 does not pick a listed 1920x1080 at 59940. A
    // custom mode skips the search, and a mode no longer listed is sent as a custom size too.
    const auto listed = std::find_if(head.modes.begin(), head.modes.end(), [&](const auto& mode) {
      return !setting.mode.custom && mode->mode == setting.mode;
    });
    if (listed != head.modes.end()) {
      zwlr_output_configuration_head_v1_set_mode(configured, (*listed)->proxy);
    } else {
      zwlr_output_configuration_head_v1_set_custom_mode(configured, setting.mode.pixel_width,
                                                        setting.mode.pixel_height,
                                                        setting.mode.refresh_millihertz);
    }
    zwlr_output_configuration_head_v1_set_position(configured, setting.x, setting.y);
    zwlr_output_configuration_head_v1_set_transform(configured, setting.transform);
    // Goes out in 1/256ths: 1.25 is sent as 320, while a scale such as 1.1 cannot be sent exactly.
    zwlr_output_configuration_head_v1_set_scale(configured, wl_fixed_from_double(setting.scale));
  }
  zwlr_output_configuration_v1_apply(pending->configuration);
  // Setting this after the apply request is early enough: the answer arrives only when events are
  // dispatched, and nothing dispatches in between.
  state_->pending = std::move(pending);
}

}  // namespace qozvar::wlroots
