#include "platform/fake/fake_display_services.h"

#include <algorithm>
#include <utility>

namespace qozvar {
namespace {

// A mode of the fake: remembers its display so that a switch can tell whose it is, and
// counts itself while alive.
class FakeDisplayMode final : public DisplayMode {
 public:
  FakeDisplayMode(DisplayId display, const FakeMode& mode, std::shared_ptr<std::int64_t> live)
      : display_(display), mode_(mode), live_(std::move(live)) {
    ++*live_;
  }
  ~FakeDisplayMode() override { --*live_; }
  FakeDisplayMode(const FakeDisplayMode&) = delete;
  FakeDisplayMode& operator=(const FakeDisplayMode&) = delete;

  std::int64_t Width() const override { return mode_.width; }
  std::int64_t Height() const override { return mode_.height; }
  std::int64_t PixelWidth() const override { return mode_.pixel_width; }
  std::int64_t PixelHeight() const override { return mode_.pixel_height; }
  double RefreshRate() const override { return mode_.refresh_hz; }

  DisplayId Display() const { return display_; }
  const FakeMode& Mode() const { return mode_; }

 private:
  DisplayId display_;
  FakeMode mode_;
  std::shared_ptr<std::int64_t> live_;
};

constexpr int kRefusedSwitch = 1000;

}  // namespace

FakeDisplayServices::FakeDisplayServices(std::vector<FakeDisplay> displays, SharedCallLog log)
    : displays_(std::move(displays)), log_(std::move(log)) {}

void FakeDisplayServices::RemoveDisplay(DisplayId id) {
  std::erase_if(displays_, [id](const FakeDisplay& display) { return display.id == id; });
}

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

ModeHandle FakeDisplayServices::MakeHandle(DisplayId display, const FakeMode& mode) const {
  return std::make_shared<const FakeDisplayMode>(display, mode, live_handles_);
}

int FakeDisplayServices::GetActiveDisplayList(std::uint32_t max_displays,
                                              std::vector<DisplayId>& ids) {
  log_->Add("displays.GetActiveDisplayList");
  ids.clear();
  if (failures.active_display_list != 0) return failures.active_display_list;
  for (const FakeDisplay& display : displays_) {
    if (ids.size() >= max_displays) break;
    ids.push_back(display.id);
  }
  return 0;
}

ModeHandle FakeDisplayServices::CopyDisplayMode(DisplayId display) {
  log_->Add("displays.CopyDisplayMode " + std::to_string(display));
  const FakeDisplay* found = Find(display);
  if (failures.current_mode || found == nullptr || !found->current) return nullptr;
  return MakeHandle(display, *found->current);
}

std::optional<ModeArray> FakeDisplayServices::CopyAllDisplayModes(DisplayId display,
                                                                  const ModeListOptions* options) {
  log_->Add("displays.CopyAllDisplayModes " + std::to_string(display));
  last_mode_list_options_ =
      options != nullptr ? std::optional<ModeListOptions>(*options) : std::nullopt;
  const FakeDisplay* found = Find(display);
  if (failures.all_modes || found == nullptr || found->modes_unavailable) return std::nullopt;
  ModeArray modes;
  modes.reserve(found->modes.size());
  for (const std::optional<FakeMode>& mode : found->modes) {
    modes.push_back(mode ? MakeHandle(display, *mode) : nullptr);
  }
  return modes;
}

bool FakeDisplayServices::IsBuiltin(DisplayId display) {
  const FakeDisplay* found = Find(display);
  return found != nullptr && found->builtin;
}

int FakeDisplayServices::SetDisplayMode(DisplayId display, const DisplayMode& mode) {
  log_->Add("displays.SetDisplayMode " + std::to_string(display));
  const auto* fake_mode = dynamic_cast<const FakeDisplayMode*>(&mode);
  FakeSwitch request{display, {}, 0};
  if (fake_mode != nullptr) request.mode = fake_mode->Mode();

  FakeDisplay* found = Find(display);
  const bool offered =
      found != nullptr && fake_mode != nullptr && fake_mode->Display() == display &&
      std::find(found->modes.begin(), found->modes.end(), fake_mode->Mode()) != found->modes.end();
  if (refuse_next_switch_ != 0) {
    request.result = std::exchange(refuse_next_switch_, 0);
  } else if (failures.switches != 0) {
    request.result = failures.switches;
  } else if (!offered) {
    request.result = kRefusedSwitch;
  } else {
    found->current = fake_mode->Mode();
  }
  switches_.push_back(request);
  return request.result;
}

int FakeDisplayServices::RegisterReconfigurationCallback(ReconfigurationCallback callback) {
  log_->Add("displays.RegisterReconfigurationCallback");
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
  const auto found = connectors.find(display);
  return Find(display) != nullptr && found != connectors.end() ? found->second : std::string();
}

}  // namespace qozvar
