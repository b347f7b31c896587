/*
 * Sends the programmed outputs to each bound client as heads and modes, and turns the client's
 * requests into OutputChange records for the program. Bind creates a Manager and sends it the
 * state under the current serial. A client then creates a configuration with a serial, adds one
 * change per head, fills them in through the head settings and applies it. Apply cancels, refuses
 * or passes on the changes, and on success OutputsChanged raises the serial and replaces the heads
 * of every manager. The structs behind the resources are freed in the resources' destroy
 * callbacks.
 */
#include "wlr_output_server.h"

#include <wayland-server.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "wlr-output-management-unstable-v1-server-protocol.h"

namespace qozvar::testing {

namespace {

constexpr int kManagerVersion = 2;

// What a head or mode resource stands for; cleared when the state it was sent in is replaced.
struct HeadRef {
  std::uint32_t output_id = 0;
  // An old head stays a live resource that a client can still name, so this flag, not the
  // resource's absence, tells AddChange that the head is out of date.
  bool current = true;
};
struct ModeRef {
  std::uint32_t output_id = 0;
  std::size_t index = 0;
};

template <typename Ref>
Ref* RefOf(wl_resource* resource) {
  return static_cast<Ref*>(wl_resource_get_user_data(resource));
}

template <typename Ref>
void DeleteRef(wl_resource* resource) {
  delete RefOf<Ref>(resource);
}

}  // namespace

// One client's manager resource and the heads it was last sent.
struct WlrOutputServer::Manager {
  WlrOutputServer* server = nullptr;
  wl_resource* resource = nullptr;
  std::vector<wl_resource*> heads;
  std::vector<std::vector<wl_resource*>> modes;  // per head

  void FinishHeads() {
    for (std::size_t h = 0; h < heads.size(); ++h) {
      for (wl_resource* mode : modes[h]) zwlr_output_mode_v1_send_finished(mode);
      RefOf<HeadRef>(heads[h])->current = false;
      zwlr_output_head_v1_send_finished(heads[h]);
    }
    heads.clear();
    modes.clear();
  }

  // Id 0 in wl_resource_create lets the server pick the new object's id. Each object is announced
  // by its parent's event before its own events are sent, and the modes come before current_mode,
  // which refers to one of them.
  void SendHeads() {
    wl_client* client = wl_resource_get_client(resource);
    const int version = wl_resource_get_version(resource);
    for (const ProgrammedOutput& output : server->program_.Outputs()) {
      wl_resource* head = wl_resource_create(client, &zwlr_output_head_v1_interface, version, 0);
      wl_resource_set_implementation(head, nullptr, new HeadRef{output.id}, &DeleteRef<HeadRef>);
      zwlr_output_manager_v1_send_head(resource, head);
      zwlr_output_head_v1_send_name(head, output.name.c_str());
      zwlr_output_head_v1_send_description(head, (output.make + " " + output.name).c_str());
      zwlr_output_head_v1_send_physical_size(head, 600, 340);
      std::vector<wl_resource*> head_modes;
      for (std::size_t i = 0; i < output.modes.size(); ++i) {
        const ProgrammedMode& programmed = output.modes[i];
        wl_resource* mode = wl_resource_create(client, &zwlr_output_mode_v1_interface, version, 0);
        wl_resource_set_implementation(mode, nullptr, new ModeRef{output.id, i},
                                       &DeleteRef<ModeRef>);
        zwlr_output_head_v1_send_mode(head, mode);
        zwlr_output_mode_v1_send_size(mode, programmed.pixel_width, programmed.pixel_height);
        zwlr_output_mode_v1_send_refresh(mode, programmed.refresh_millihertz);
        if (programmed.preferred) zwlr_output_mode_v1_send_preferred(mode);
        head_modes.push_back(mode);
      }
      zwlr_output_head_v1_send_enabled(head, output.enabled ? 1 : 0);
      if (output.enabled) {
        zwlr_output_head_v1_send_current_mode(head, head_modes[output.current_mode]);
        zwlr_output_head_v1_send_position(head, output.x, output.y);
        zwlr_output_head_v1_send_transform(head, output.transform);
        zwlr_output_head_v1_send_scale(head, wl_fixed_from_double(output.scale));
      }
      // These events exist from version 2 of the protocol, so a client bound at version 1 must not
      // get them.
      if (version >= 2) {
        zwlr_output_head_v1_send_make(head, output.make.c_str());
        zwlr_output_head_v1_send_model(head, output.model.c_str());
        zwlr_output_head_v1_send_serial_number(head, output.serial_number.c_str());
      }
      heads.push_back(head);
      modes.push_back(std::move(head_modes));
    }
    // The client hands this serial back when it creates a configuration, and Apply compares it
    // with the serial of that moment.
    zwlr_output_manager_v1_send_done(resource, server->serial_);
  }

  static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
  static void Unbind(wl_resource* resource);
};

namespace {

// A zwlr_output_configuration_v1 collecting one change per head.
struct Configuration {
  WlrOutputServer* server = nullptr;
  std::uint32_t serial = 0;
  std::vector<OutputChange> changes;
  bool valid = true;  // every mode named is a listed one
  bool used = false;
};

// Holds an index rather than a pointer because adding further heads can reallocate the changes
// vector.
struct HeadSetting {
  Configuration* configuration = nullptr;
  std::size_t change = 0;
};

Configuration& ConfigurationOf(wl_resource* resource) {
  return *static_cast<Configuration*>(wl_resource_get_user_data(resource));
}

OutputChange* ChangeOf(wl_resource* head_setting) {
  auto* setting = static_cast<HeadSetting*>(wl_resource_get_user_data(head_setting));
  return setting != nullptr ? &setting->configuration->changes[setting->change] : nullptr;
}

void SetMode(wl_client*, wl_resource* resource, wl_resource* mode) {
  OutputChange* change = ChangeOf(resource);
  const ModeRef* ref = RefOf<ModeRef>(mode);
  if (change == nullptr) return;
  // A mode index means something only within its own output's list, so a mode of another output is
  // a protocol error, which ends the client's connection.
  if (ref == nullptr || ref->output_id != change->output_id) {
    wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_MODE,
                           "mode of another head");
    return;
  }
  change->mode = ref->index;
}

// The program lists every mode an output can run, so a custom one that is not listed fails.
void SetCustomMode(wl_client*, wl_resource* resource, std::int32_t width, std::int32_t height,
                   std::int32_t refresh) {
  auto* setting = static_cast<HeadSetting*>(wl_resource_get_user_data(resource));
  OutputChange& change = setting->configuration->changes[setting->change];
  const ProgrammedOutput* output = setting->configuration->server->program().Find(change.output_id);
  if (output != nullptr) {
    for (std::size_t i = 0; i < output->modes.size(); ++i) {
      const ProgrammedMode& mode = output->modes[i];
      // A refresh of 0 matches any rate and the first listed mode wins: with 1920x1080@60000 and
      // 1920x1080@50000, rate 0 picks index 0 and 50000 picks index 1. A rate of 75000 matches
      // neither and clears valid, so Apply answers failed without asking the program.
      if (mode.pixel_width == width && mode.pixel_height == height &&
          (refresh == 0 || mode.refresh_millihertz == refresh)) {
        change.mode = i;
        return;
      }
    }
  }
  setting->configuration->valid = false;
}

void SetPosition(wl_client*, wl_resource* resource, std::int32_t x, std::int32_t y) {
  if (OutputChange* change = ChangeOf(resource)) {
    change->x = x;
    change->y = y;
  }
}

void SetTransform(wl_client*, wl_resource*, std::int32_t) {}

void SetScale(wl_client*, wl_resource* resource, wl_fixed_t scale) {
  if (OutputChange* change = ChangeOf(resource)) change->scale = wl_fixed_to_double(scale);
}

const struct zwlr_output_configuration_head_v1_interface kHeadSettingImplementation = {
    .set_mode = &SetMode,
    .set_custom_mode = &SetCustomMode,
    .set_position = &SetPosition,
    .set_transform = &SetTransform,
    .set_scale = &SetScale,
};

// Adds the head's change, or posts the protocol's error for a head named twice.
std::optional<std::size_t> AddChange(wl_resource* resource, wl_resource* head, bool enabled) {
  Configuration& configuration = ConfigurationOf(resource);
  const HeadRef* ref = RefOf<HeadRef>(head);
  if (configuration.used) {
    wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_USED, "used");
    return std::nullopt;
  }
  // No output has id 0, since the program counts from 1, so 0 can mark a replaced head.
  const std::uint32_t id = ref != nullptr && ref->current ? ref->output_id : 0;
  // Replaced heads all carry 0 and are left out of the duplicate check; naming two of them leads
  // to cancelled, not to an error.
  if (std::any_of(configuration.changes.begin(), configuration.changes.end(),
                  [&](const OutputChange& c) { return id != 0 && c.output_id == id; })) {
    wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_CONFIGURED_HEAD,
                           "head configured twice");
    return std::nullopt;
  }
  OutputChange& change = configuration.changes.emplace_back();
  change.output_id = id;  // 0: a head of an older state; the configuration will be cancelled
  change.enabled = enabled;
  return configuration.changes.size() - 1;
}

void EnableHead(wl_client* client, wl_resource* resource, std::uint32_t id, wl_resource* head) {
  const std::optional<std::size_t> change = AddChange(resource, head, true);
  if (!change) return;
  wl_resource* setting = wl_resource_create(client, &zwlr_output_configuration_head_v1_interface,
                                            wl_resource_get_version(resource), id);
  wl_resource_set_implementation(setting, &kHeadSettingImplementation,
                                 new HeadSetting{&ConfigurationOf(resource), *change},
                                 &DeleteRef<HeadSetting>);
}

// A disabled head gets no setting object, so its change carries only enabled = false and the
// output keeps its mode, scale and position.
void DisableHead(wl_client*, wl_resource* resource, wl_resource* head) {
  AddChange(resource, head, false);
}

void Apply(wl_client*, wl_resource* resource) {
  Configuration& configuration = ConfigurationOf(resource);
  if (configuration.used) {
    wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_USED, "used");
    return;
  }
  // Set before any answer, so a cancelled or failed configuration is spent as well.
  configuration.used = true;
  WlrOutputServer& server = *configuration.server;
  OutputProgram& program = server.program();
  // Staleness is judged before the head count: after an output was added, an older configuration
  // naming too few heads must be cancelled, not met with an error.
  const bool stale = configuration.serial != server.serial() ||
                     std::any_of(configuration.changes.begin(), configuration.changes.end(),
                                 [](const OutputChange& c) { return c.output_id == 0; });
  // The short circuit matters: CancelsConfiguration counts each true answer, so a stale
  // configuration does not raise cancelled_count.
  if (stale || program.CancelsConfiguration()) {
    zwlr_output_configuration_v1_send_cancelled(resource);
    return;
  }
  // By now the ids are distinct and belong to the current state, so equal counts mean each output
  // is named. Two outputs and one change, 1 against 2, end in the error.
  if (configuration.changes.size() != program.Outputs().size()) {
    wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_UNCONFIGURED_HEAD,
                           "every head must be configured");
    return;
  }
  if (configuration.valid && program.Apply(configuration.changes)) {
    zwlr_output_configuration_v1_send_succeeded(resource);
    // The new state goes out after the answer and under a new serial, also when the program said
    // applied but changed nothing.
    server.OutputsChanged();
  } else {
    zwlr_output_configuration_v1_send_failed(resource);
  }
}

void Test(wl_client* client, wl_resource* resource) {
  wl_resource_post_error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_USED,
                         "test is not served here");
  static_cast<void>(client);
}

void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct zwlr_output_configuration_v1_interface kConfigurationImplementation = {
    .enable_head = &EnableHead,
    .disable_head = &DisableHead,
    .apply = &Apply,
    .test = &Test,
    .destroy = &DestroyResource,
};

void CreateConfiguration(wl_client* client, wl_resource* resource, std::uint32_t id,
                         std::uint32_t serial) {
  auto& manager = *static_cast<WlrOutputServer::Manager*>(wl_resource_get_user_data(resource));
  wl_resource* configuration = wl_resource_create(client, &zwlr_output_configuration_v1_interface,
                                                  wl_resource_get_version(resource), id);
  wl_resource_set_implementation(configuration, &kConfigurationImplementation,
                                 new Configuration{manager.server, serial, {}, true, false},
                                 &DeleteRef<Configuration>);
}

void Stop(wl_client*, wl_resource* resource) {
  zwlr_output_manager_v1_send_finished(resource);
  // Destroying the resource runs Unbind, which drops the manager from the server's list and frees
  // it, so nothing may use the manager after this.
  wl_resource_destroy(resource);
}

const struct zwlr_output_manager_v1_interface kManagerImplementation = {
    .create_configuration = &CreateConfiguration,
    .stop = &Stop,
};

}  // namespace

// libwayland calls this when a client binds the global; data is the server given to
// wl_global_create. The resource owns the manager through Unbind, its destroy callback. The first
// state is sent at once, without the client asking.
void WlrOutputServer::Manager::Bind(wl_client* client, void* data, std::uint32_t version,
                                    std::uint32_t id) {
  auto& server = *static_cast<WlrOutputServer*>(data);
  auto* manager = new Manager{&server, nullptr, {}, {}};
  manager->resource =
      wl_resource_create(client, &zwlr_output_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(manager->resource, &kManagerImplementation, manager,
                                 &Manager::Unbind);
  server.managers_.push_back(manager);
  manager->SendHeads();
}

void WlrOutputServer::Manager::Unbind(wl_resource* resource) {
  auto* manager = static_cast<Manager*>(wl_resource_get_user_data(resource));
  // The pointer is null when the server was destroyed before this resource; its list is then gone
  // and must not be touched.
  if (manager->server != nullptr) std::erase(manager->server->managers_, manager);
  delete manager;
}

WlrOutputServer::WlrOutputServer(wl_display* display, OutputProgram& program)
    : display_(display), program_(program) {
  global_ = wl_global_create(display_, &zwlr_output_manager_v1_interface, kManagerVersion, this,
                             &Manager::Bind);
}

// The global goes first so that no new manager can appear. The managers belong to their resources
// and are not deleted here; clearing their server pointer keeps a later Unbind away from the
// destroyed list.
WlrOutputServer::~WlrOutputServer() {
  wl_global_destroy(global_);
  for (Manager* manager : managers_) manager->server = nullptr;
}

void WlrOutputServer::OutputsChanged() {
  // The serial rises before the heads are sent so that done carries the new one. If clients held
  // serial 1, they now get 2, and a configuration made with 1 is cancelled.
  ++serial_;
  for (Manager* manager : managers_) {
    manager->FinishHeads();
    manager->SendHeads();
  }
}

}  // namespace qozvar::testing
