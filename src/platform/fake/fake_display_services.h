// Display services that report programmed displays. Every mode handle it gives out is
// counted while alive, so a test can prove that the program released them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_services.h"
#include "platform/fake/call_log.h"

namespace qozvar {

// A mode as a display system gives it: pixels and the scale it shows them at. A HiDPI mode of
// a retina panel is its pixels at scale 2; the points follow from PointsFromPixels.
struct FakeMode {
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  double refresh_hz = 0.0;
  double scale = 1.0;
  bool operator==(const FakeMode&) const = default;
};

struct FakeDisplay {
  DisplayId id = 0;
  bool builtin = false;
  std::string name;                            // "" when no screen has this display's number
  std::optional<FakeMode> current;             // nullopt: the current mode cannot be read
  std::vector<std::optional<FakeMode>> modes;  // nullopt: a null element of the mode list
  bool modes_unavailable = false;              // the mode list cannot be read at all
  std::string connector = {};                  // "" when unknown
  bool lit = true;  // false: connected, showing nothing (UnlitDisplays), until a restore lights it
};

// One display's part of a change asked for, with the answer the whole request got (nullopt
// while it waits).
struct FakeSwitch {
  DisplayId display = 0;
  FakeMode mode;
  std::optional<ChangeAnswer> answer;
  bool operator==(const FakeSwitch&) const = default;
};

// Each request, as asked.
struct FakeRequest {
  std::vector<FakeSwitch> switches;
  ChangePurpose purpose = ChangePurpose::kUserChoice;
  std::optional<ChangeAnswer> answer;  // nullopt while it waits
};

// Results the services give instead of the normal answer; 0 / false / nullopt means none.
struct FakeDisplayFailures {
  int active_display_list = 0;          // non-zero: GetActiveDisplayList fails with it
  bool current_mode = false;            // CopyDisplayMode answers null for every display
  bool all_modes = false;               // CopyAllDisplayModes answers nullopt for every one
  int register_callback = 0;            // non-zero: the registration fails with it
  std::optional<ChangeAnswer> changes;  // every request is answered so (kApplied: normally)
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
  // The next request only is answered with `answer` instead of the normal answer.
  void AnswerNextChange(ChangeAnswer answer) { next_answer_ = answer; }
  // While set, requests wait, as a compositor's do, until AnswerPendingChange.
  void AnswerLater(bool later) { answer_later_ = later; }
  // Answers the waiting request now, as the event loop would; false when none waits. The
  // answer is found now: a display that went away meanwhile makes it kDisplayGone.
  bool AnswerPendingChange();
  bool ChangePending() const { return pending_.has_value(); }
  FakeDisplayFailures failures;

  // --- what the program did
  const std::vector<FakeRequest>& Requests() const { return requests_; }
  // The switches of every request, in order.
  std::vector<FakeSwitch> Switches() const;
  // Mode handles alive now, wherever they are held.
  std::int64_t LiveModeHandles() const { return *live_handles_; }
  bool CallbackRegistered() const { return static_cast<bool>(callback_); }
  // Calls the registered callback as the system would; false when none is registered.
  bool FireReconfiguration(DisplayId display, std::uint32_t flags);
  CallLog& Log() { return *log_; }

  // --- DisplayServices
  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  std::vector<DisplayId> UnlitDisplays() override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  std::string ScreenName(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;
  void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  // No events of its own: tests fire what happens, and say when the display system is gone.
  DisplayEventSource EventSource() override { return {}; }
  bool IsBroken() override { return broken; }
  bool broken = false;  // as a display system gone for good
  bool MayRevertUserChoices() const override { return may_revert; }
  bool may_revert = false;  // as a desktop that asks the user to keep a new mode

  // The options the last mode list was asked with; nullopt when none were passed.
  const std::optional<ModeListOptions>& LastModeListOptions() const {
    return last_mode_list_options_;
  }

 private:
  struct PendingChange {
    std::size_t request = 0;  // index into requests_
    ChangeRequest change;
    std::optional<ChangeAnswer> programmed;
    ChangeAnswerCallback answer;
  };

  ModeHandle MakeHandle(DisplayId display, const FakeMode& mode) const;
  ChangeAnswer Answer(const PendingChange& pending);
  void Finish(PendingChange pending);

  std::vector<FakeDisplay> displays_;
  SharedCallLog log_;
  std::shared_ptr<std::int64_t> live_handles_ = std::make_shared<std::int64_t>(0);
  std::vector<FakeRequest> requests_;
  std::optional<ChangeAnswer> next_answer_;
  bool answer_later_ = false;
  std::optional<PendingChange> pending_;
  ReconfigurationCallback callback_;
  std::optional<ModeListOptions> last_mode_list_options_;
};

}  // namespace qozvar
