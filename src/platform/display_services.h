// What the program needs of the display configuration services. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qozvar {

using DisplayId = std::uint32_t;

// Size in points of `pixels` shown at `scale` (pixels per point), rounded to the nearest
// point as the compositors compute logical sizes. A scale that is not a positive finite number
// counts as 1. The one rule for points; nothing else divides by a scale.
std::int64_t PointsFromPixels(std::int64_t pixels, double scale);

// One mode a display offers, at one scale. Immutable. Back ends may derive from it to keep
// more of what a switch needs, or put it into `key`.
class DisplayMode {
 public:
  DisplayMode(std::int64_t pixel_width, std::int64_t pixel_height, double refresh_hz, double scale,
              std::string key);
  virtual ~DisplayMode() = default;

  std::int64_t PixelWidth() const;  // below 1 classifies as Native
  std::int64_t PixelHeight() const;
  double RefreshRate() const;      // hertz, 0 allowed
  double Scale() const;            // pixels per point: 1 Native, 2 HiDPI, 1.25 Scaled...
  const std::string& Key() const;  // the back end's own name for this (mode, scale)
  std::int64_t Width() const;      // points = PointsFromPixels(PixelWidth(), Scale());
  std::int64_t Height() const;     //   below 1 makes the mode unusable

 private:
  std::int64_t pixel_width_;
  std::int64_t pixel_height_;
  double refresh_hz_;
  double scale_;
  std::string key_;
};

// Reference-counted: a kept handle stays valid after the list it came from is gone.
using ModeHandle = std::shared_ptr<const DisplayMode>;
using ModeArray = std::vector<ModeHandle>;  // an element may be null

// Asks for the low-resolution twins of HiDPI modes too.
struct ModeListOptions {
  bool show_duplicate_low_resolution_modes = true;
};

// Change flags of a reconfiguration; only the begin bit is looked at.
inline constexpr std::uint32_t kBeginConfigurationFlag = 1u << 0;
using ReconfigurationCallback = std::function<void(DisplayId, std::uint32_t flags)>;

// --- Changes: a request, answered exactly once, later or at once, on the main thread.
struct DisplayChange {
  DisplayId display = 0;
  ModeHandle mode;  // from this back end's CopyAllDisplayModes
};

enum class ChangePurpose {
  kUserChoice,  // a menu or command-line choice: the desktop may keep it (GNOME: persistent)
  kRestore,     // the restore at launch or at a display's return: temporary, no confirmation
};

struct ChangeRequest {
  std::vector<DisplayChange> changes;  // one per display; the restore sends several
  ChangePurpose purpose = ChangePurpose::kUserChoice;
};

enum class ChangeAnswer {
  kApplied,      // the displays now run the modes
  kRefused,      // the display system said no (unknown mode, layout it cannot do...)
  kDisplayGone,  // a display of the request is no longer there
  kTryAgain,     // the configuration changed meanwhile (a back end retries once before this)
  kNotAllowed,   // changes are not allowed now (GNOME: ApplyMonitorsConfigAllowed false)
};

using ChangeAnswerCallback = std::function<void(ChangeAnswer)>;

// --- Events: what the toolkit's loop must watch for this back end.
struct DisplayEventSource {
  int fd = -1;                         // watched for reading; -1: none (e.g. D-Bus through Qt)
  std::function<void()> on_readable;   // read and dispatch what arrived, without blocking
  std::function<void()> before_sleep;  // flush / drain queued events; may be empty
};

class DisplayServices {
 public:
  virtual ~DisplayServices() = default;

  // 0 on success, with at most max_displays ids in `ids` (in the services' order); non-zero
  // on failure.
  virtual int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) = 0;
  // Connected displays that show nothing, which the active list leaves out (X11: an output
  // that no CRTC drives, as a switch cut short can leave it). CopyAllDisplayModes, ScreenName
  // and ConnectorName answer for them; a request of purpose kRestore may name one to light it,
  // any other request naming one is answered kDisplayGone. Empty where the display system
  // lights its displays itself.
  virtual std::vector<DisplayId> UnlitDisplays() { return {}; }
  virtual ModeHandle CopyDisplayMode(DisplayId display) = 0;  // current mode, or null
  // Every mode of the display, or nullopt. `options` may be null.
  virtual std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                                       const ModeListOptions* options) = 0;
  virtual bool IsBuiltin(DisplayId display) = 0;
  // The screen's name as UTF-8, or "" when no screen has this display's number.
  virtual std::string ScreenName(DisplayId display) = 0;
  // The connector ("DP-1", "eDP-1", "DUMMY1", "HEADLESS-1"), or "".
  virtual std::string ConnectorName(DisplayId display) = 0;

  // Asks for the change; `answer` is called exactly once, on the main thread (possibly before
  // this returns), once the services are ready for the next request. A back end never has two
  // changes in flight: while one is pending, a new request is answered kNotAllowed at once.
  // A mode this back end cannot identify (a type it did not make, or a key it does not list)
  // is answered kRefused. A request still pending when the services are destroyed is not
  // answered.
  virtual void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) = 0;

  // 0 when registered. The callback fires on the main thread, from the event loop.
  virtual int RegisterReconfigurationCallback(ReconfigurationCallback callback) = 0;
  virtual void RemoveReconfigurationCallback() = 0;

  // True when the desktop may put a user's choice back by itself after it was applied (GNOME
  // Shell does when its "keep these settings" question goes unanswered).
  virtual bool MayRevertUserChoices() const { return false; }

  // What the loop watches for this back end's events. Asked once, after construction; the
  // functions may be called until the services are destroyed.
  virtual DisplayEventSource EventSource() = 0;
  // True once the display system is gone for good (X server died). A back end that can wait
  // for its server to come back (GNOME's bus name) is not broken meanwhile: it lists no
  // displays and fires the reconfiguration callback when it returns.
  virtual bool IsBroken() = 0;
};

}  // namespace qozvar
