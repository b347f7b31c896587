// Display services that report programmed displays. Every mode handle it gives out is
// counted while alive, so a test can prove that the program released them all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_services.h"
#include "platform/fake/call_log.h"

namespace qozvar {

struct FakeMode {
  std::int64_t width = 0;  // points
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  double refresh_hz = 0.0;
  bool operator==(const FakeMode&) const = default;
};

struct FakeDisplay {
  DisplayId id = 0;
  bool builtin = false;
  std::string name;                            // "" when no screen has this display's number
  std::optional<FakeMode> current;             // nullopt: the current mode cannot be read
  std::vector<std::optional<FakeMode>> modes;  // nullopt: a null element of the mode list
  bool modes_unavailable = false;              // the mode list cannot be read at all
};

// Each switch asked for, refused or not.
struct FakeSwitch {
  DisplayId display = 0;
  FakeMode mode;
  int result = 0;
  bool operator==(const FakeSwitch&) const = default;
};

// Results the services give instead of the normal answer; 0 / false means no failure.
struct FakeDisplayFailures {
  int active_display_list = 0;  // non-zero: GetActiveDisplayList fails with it
  bool current_mode = false;    // CopyDisplayMode answers null for every display
  bool all_modes = false;       // CopyAllDisplayModes answers nullopt for every display
  int register_callback = 0;    // non-zero: the registration fails with it
  int switches = 0;             // non-zero: every switch is refused with it
};

class FakeDisplayServices final : public DisplayServices {
 public:
  explicit FakeDisplayServices(std::vector<FakeDisplay> displays = {},
                               SharedCallLog log = std::make_shared<CallLog>());

  // --- programming the displays
  void SetDisplays(std::vector<FakeDisplay> displays) { displays_ = std::move(displays); }
  void AddDisplay(FakeDisplay display) { displays_.push_back(std::move(display)); }
  // The display goes away; handles already given out stay valid but cannot switch it.
  void RemoveDisplay(DisplayId id);
  FakeDisplay* Find(DisplayId id);  // null when there is no such display
  const std::vector<FakeDisplay>& Displays() const { return displays_; }
  // The next switch only is refused with `result` (non-zero).
  void RefuseNextSwitch(int result = 1) { refuse_next_switch_ = result; }
  FakeDisplayFailures failures;
  std::map<DisplayId, std::string> connectors;  // ConnectorName's answers; "" for the rest

  // --- what the program did
  const std::vector<FakeSwitch>& Switches() const { return switches_; }
  // Mode handles alive now, wherever they are held.
  std::int64_t LiveModeHandles() const { return *live_handles_; }
  bool CallbackRegistered() const { return static_cast<bool>(callback_); }
  // Calls the registered callback as the system would; false when none is registered.
  bool FireReconfiguration(DisplayId display, std::uint32_t flags);
  CallLog& Log() { return *log_; }

  // --- DisplayServices
  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  int SetDisplayMode(DisplayId display, const DisplayMode& mode) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  std::string ScreenName(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;

  // The options the last mode list was asked with; nullopt when none were passed.
  const std::optional<ModeListOptions>& LastModeListOptions() const {
    return last_mode_list_options_;
  }

 private:
  ModeHandle MakeHandle(DisplayId display, const FakeMode& mode) const;

  std::vector<FakeDisplay> displays_;
  SharedCallLog log_;
  std::shared_ptr<std::int64_t> live_handles_ = std::make_shared<std::int64_t>(0);
  std::vector<FakeSwitch> switches_;
  int refuse_next_switch_ = 0;
  ReconfigurationCallback callback_;
  std::optional<ModeListOptions> last_mode_list_options_;
};

}  // namespace qozvar
