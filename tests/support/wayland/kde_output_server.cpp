/*
 * Serves KDE's output device and output management protocols to Wayland clients from an
 * OutputProgram, which holds the real state. Each output has a global; binding it sends the modes
 * and the whole description, and later changes send only the variable part again. Clients change
 * outputs through a configuration object that gathers requests and hands them to the program at
 * once on apply. The devices' resource user data links the two halves: requests find their output
 * through it, and it is null once the output has been removed.
 */
#include "kde_output_server.h"

#include <wayland-server.h>

#include <algorithm>
#include <string>

#include "kde-output-device-v2-server-protocol.h"
#include "kde-output-management-v2-server-protocol.h"

namespace qozvar::testing {

namespace {

// The highest versions offered. A client may bind a lower one, so events added later need a check
// of the resource's own version, as SendAll does for the name.
constexpr int kDeviceVersion = 2;
constexpr int kManagementVersion = 3;

// Takes three bytes at a time as 24 bits and writes four digits of 6 bits. A last group of n bytes
// fills n + 1 digits and the rest become '=': the two bytes 4D 61 give "TWE=".
std::string Base64Of(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k) bits = (bits << 8) | (k < count ? bytes[i + k] : 0u);
    for (std::size_t k = 0; k < 4; ++k) {
      text += k <= count ? kAlphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return text;
}

}  // namespace

// One output's global and the resources clients bound of it, with their mode resources.
struct KdeOutputServer::Device {
  struct Bound {
    wl_resource* device = nullptr;
    std::vector<wl_resource*> modes;  // by mode index
  };

  KdeOutputServer* server = nullptr;
  std::uint32_t output_id = 0;
  wl_global* global = nullptr;
  // One entry for each live binding; Unbind takes it out when the client's resource is destroyed.
  std::vector<Bound> bound;

  // Looked up afresh on each call, so the values sent are the program's present ones. SendState
  // and SendAll use the result untested: the id must still be in the program.
  const ProgrammedOutput* Output() const { return server->program_.Find(output_id); }

  // Sends what can change while the modes stay the same, closed by done so that the client takes
  // it as one update. The target's modes must be filled already, since current_mode indexes them.
  void SendState(const Bound& target) const {
    const ProgrammedOutput& output = *Output();
    kde_output_device_v2_send_geometry(target.device, output.x, output.y, 300, 200, 0,
                                       output.make.c_str(), output.model.c_str(), output.transform);
    kde_output_device_v2_send_current_mode(target.device, target.modes[output.current_mode]);
    kde_output_device_v2_send_scale(target.device, wl_fixed_from_double(output.scale));
    kde_output_device_v2_send_enabled(target.device, output.enabled ? 1 : 0);
    kde_output_device_v2_send_done(target.device);
  }

  // Describes the output to a new binding. It runs once per binding, as it appends to the target's
  // modes, and leaves the state to the end because that refers to a mode and sends the closing
  // done.
  void SendAll(Bound& target) const {
    const ProgrammedOutput& output = *Output();
    wl_client* client = wl_resource_get_client(target.device);
    for (const ProgrammedMode& mode : output.modes) {
      // Id 0 lets the library choose a server-side id. The mode event then makes the object known
      // to the client, so it has to go out before the mode's own size and refresh events.
      wl_resource* resource =
          wl_resource_create(client, &kde_output_device_mode_v2_interface, 1, 0);
      wl_resource_set_implementation(resource, nullptr, nullptr, nullptr);
      kde_output_device_v2_send_mode(target.device, resource);
      kde_output_device_mode_v2_send_size(resource, mode.pixel_width, mode.pixel_height);
      kde_output_device_mode_v2_send_refresh(resource, mode.refresh_millihertz);
      if (mode.preferred) kde_output_device_mode_v2_send_preferred(resource);
      target.modes.push_back(resource);
    }
    if (!output.edid.empty()) {
      kde_output_device_v2_send_edid(target.device, Base64Of(output.edid).c_str());
    }
    kde_output_device_v2_send_uuid(target.device, ("uuid-" + output.name).c_str());
    kde_output_device_v2_send_serial_number(target.device, output.serial_number.c_str());
    kde_output_device_v2_send_eisa_id(target.device, output.eisa_id.c_str());
    kde_output_device_v2_send_capabilities(target.device, 0);
    if (wl_resource_get_version(target.device) >= 2) {
      kde_output_device_v2_send_name(target.device, output.name.c_str());
    }
    SendState(target);
  }

  static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto& device = *static_cast<Device*>(data);
    wl_resource* resource =
        wl_resource_create(client, &kde_output_device_v2_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, nullptr, &device, &Unbind);
    // Stored before anything is sent, so that SendAll records the mode resources in the kept entry
    // and not in a temporary.
    device.bound.push_back(Bound{resource, {}});
    device.SendAll(device.bound.back());
  }

  static void Unbind(wl_resource* resource) {
    auto* device = static_cast<Device*>(wl_resource_get_user_data(resource));
    // OutputRemoved has cut the link and the Device is gone; there is no list left to clean.
    if (device == nullptr) return;
    std::erase_if(device->bound, [resource](const Bound& b) { return b.device == resource; });
  }

  // The mode resource's output and index, or false when it belongs to no live output.
  bool FindMode(wl_resource* mode, std::size_t& index) const {
    for (const Bound& target : bound) {
      const auto found = std::find(target.modes.begin(), target.modes.end(), mode);
      if (found != target.modes.end()) {
        // Modes are created in the program's order, so the position in a binding's list is also
        // the index in the output's modes.
        index = static_cast<std::size_t>(found - target.modes.begin());
        return true;
      }
    }
    return false;
  }
};

namespace {

// A kde_output_configuration_v2 collecting its changes.
struct Configuration {
  OutputProgram* program = nullptr;
  KdeOutputServer* server = nullptr;
  std::vector<OutputChange> changes;
  // Goes false when a request names a removed output or a mode the output lacks. Later requests
  // are still collected, but Apply then answers failed without asking the program.
  bool valid = true;
  bool applied = false;

  // Gives the one change kept per output, so enable, mode and position requests for the same
  // output merge into a single entry. The pointer is good only until the next call, which may grow
  // the vector and move its entries.
  OutputChange* ChangeFor(wl_resource* device_resource) {
    auto* device =
        static_cast<KdeOutputServer::Device*>(wl_resource_get_user_data(device_resource));
    if (device == nullptr) {
      valid = false;
      return nullptr;
    }
    for (OutputChange& change : changes) {
      if (change.output_id == device->output_id) return &change;
    }
    OutputChange& change = changes.emplace_back();
    change.output_id = device->output_id;
    return &change;
  }
};

Configuration& ConfigurationOf(wl_resource* resource) {
  return *static_cast<Configuration*>(wl_resource_get_user_data(resource));
}

void Enable(wl_client*, wl_resource* resource, wl_resource* device, int32_t enable) {
  if (OutputChange* change = ConfigurationOf(resource).ChangeFor(device)) {
    change->enabled = enable != 0;
  }
}

void SetMode(wl_client*, wl_resource* resource, wl_resource* device, wl_resource* mode) {
  Configuration& configuration = ConfigurationOf(resource);
  OutputChange* change = configuration.ChangeFor(device);
  if (change == nullptr) return;
  std::size_t index = 0;
  // Not null here: ChangeFor has just tested the same user data and returned a change.
  auto* owner = static_cast<KdeOutputServer::Device*>(wl_resource_get_user_data(device));
  if (owner->FindMode(mode, index)) {
    change->mode = index;
  } else {
    configuration.valid = false;
  }
}

// Accepted without effect, so a configuration that also sets a transform can still be applied.
void Transform(wl_client*, wl_resource*, wl_resource*, int32_t) {}

void Position(wl_client*, wl_resource* resource, wl_resource* device, int32_t x, int32_t y) {
  if (OutputChange* change = ConfigurationOf(resource).ChangeFor(device)) {
    change->x = x;
    change->y = y;
  }
}

void Scale(wl_client*, wl_resource* resource, wl_resource* device, wl_fixed_t scale) {
  if (OutputChange* change = ConfigurationOf(resource).ChangeFor(device)) {
    // The wire carries 24.8 fixed point: a scale of 1.25 arrives as 320, and 320 / 256 is 1.25.
    change->scale = wl_fixed_to_double(scale);
  }
}

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
// Also fills the table's other entries that take a device and one unsigned value and are ignored
// here.
void Overscan(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
void SetPrimary(wl_client*, wl_resource*, wl_resource*) {}

void Apply(wl_client*, wl_resource* resource) {
  Configuration& configuration = ConfigurationOf(resource);
  if (configuration.applied) {
    wl_resource_post_error(resource, KDE_OUTPUT_CONFIGURATION_V2_ERROR_ALREADY_APPLIED,
                           "applied twice");
    return;
  }
  // Set before the outcome is known, so a configuration that failed cannot be applied again
  // either; a new one has to be created.
  configuration.applied = true;
  if (configuration.valid && configuration.program->Apply(configuration.changes)) {
    for (const OutputChange& change : configuration.changes) {
      // The new state goes out before the applied event, so a client that hears of success has
      // already been sent the values.
      configuration.server->OutputChanged(change.output_id);
    }
    kde_output_configuration_v2_send_applied(resource);
  } else {
    kde_output_configuration_v2_send_failed(resource);
  }
}

const struct kde_output_configuration_v2_interface kConfigurationImplementation = {
    .enable = &Enable,
    .mode = &SetMode,
    .transform = &Transform,
    .position = &Position,
    .scale = &Scale,
    .apply = &Apply,
    .destroy = &Destroy,
    .overscan = &Overscan,
    .set_vrr_policy = &Overscan,
    .set_rgb_range = &Overscan,
    .set_primary_output = &SetPrimary,
    .set_priority = &Overscan,
};

// Runs when the resource goes, whether by the client's destroy request or its disconnection; the
// resource owns the Configuration.
void DestroyConfiguration(wl_resource* resource) { delete &ConfigurationOf(resource); }

void CreateConfiguration(wl_client* client, wl_resource* resource, std::uint32_t id) {
  auto* server = static_cast<KdeOutputServer*>(wl_resource_get_user_data(resource));
  wl_resource* configuration = wl_resource_create(client, &kde_output_configuration_v2_interface,
                                                  wl_resource_get_version(resource), id);
  wl_resource_set_implementation(configuration, &kConfigurationImplementation,
                                 new Configuration{&server->program(), server, {}, true, false},
                                 &DestroyConfiguration);
}

const struct kde_output_management_v2_interface kManagementImplementation = {
    .create_configuration = &CreateConfiguration,
};

void BindManagement(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &kde_output_management_v2_interface,
                                             static_cast<int>(version), id);
  // Passes the server on as user data, where CreateConfiguration picks it up.
  wl_resource_set_implementation(resource, &kManagementImplementation, data, nullptr);
}

}  // namespace

KdeOutputServer::KdeOutputServer(wl_display* display, OutputProgram& program)
    : display_(display), program_(program) {
  management_ = wl_global_create(display_, &kde_output_management_v2_interface, kManagementVersion,
                                 this, &BindManagement);
  // Outputs already in the program get their globals here; later ones need a call of OutputAdded.
  for (const ProgrammedOutput& output : program_.Outputs()) OutputAdded(output.id);
}

KdeOutputServer::~KdeOutputServer() {
  for (const auto& device : devices_) wl_global_destroy(device->global);
  wl_global_destroy(management_);
}

void KdeOutputServer::OutputAdded(std::uint32_t output_id) {
  // Kept on the heap because the global holds its address as bind data, which must not move when
  // devices_ grows.
  auto device = std::make_unique<Device>();
  device->server = this;
  device->output_id = output_id;
  device->global = wl_global_create(display_, &kde_output_device_v2_interface, kDeviceVersion,
                                    device.get(), &Device::Bind);
  devices_.push_back(std::move(device));
}

void KdeOutputServer::OutputChanged(std::uint32_t output_id) {
  for (const auto& device : devices_) {
    if (device->output_id != output_id) continue;
    // A replaced output may bring other modes: its clients see it go and a new one come.
    const ProgrammedOutput* output = device->Output();
    // A binding sent 3 modes no longer fits an output that now has 4. With no bindings this is
    // true and nothing is sent, as a later bind reads the present state.
    const bool same_modes =
        std::all_of(device->bound.begin(), device->bound.end(),
                    [&](const Device::Bound& b) { return b.modes.size() == output->modes.size(); });
    if (!same_modes) {
      OutputRemoved(output_id);
      OutputAdded(output_id);
      // Must leave the loop: the two calls above have altered the vector it walks.
      return;
    }
    for (const Device::Bound& target : device->bound) device->SendState(target);
  }
}

// Withdraws the output's global and frees its Device; an unknown id does nothing. Clients may keep
// their resources longer, so the user data is cleared first, and ChangeFor and Unbind then see
// null instead of a freed Device.
void KdeOutputServer::OutputRemoved(std::uint32_t output_id) {
  const auto found = std::find_if(devices_.begin(), devices_.end(),
                                  [output_id](const auto& d) { return d->output_id == output_id; });
  if (found == devices_.end()) return;
  for (const Device::Bound& target : (*found)->bound) {
    wl_resource_set_user_data(target.device, nullptr);
  }
  wl_global_destroy((*found)->global);
  devices_.erase(found);
}

}  // namespace qozvar::testing
