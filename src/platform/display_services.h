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

// One mode a display offers. Back ends derive from it to keep what a switch needs.
class DisplayMode {
 public:
  virtual ~DisplayMode() = default;
  virtual std::int64_t Width() const = 0;        // points; below 1 makes the mode unusable
  virtual std::int64_t Height() const = 0;       // points
  virtual std::int64_t PixelWidth() const = 0;   // pixels; below 1 classifies as Native
  virtual std::int64_t PixelHeight() const = 0;  // pixels
  virtual double RefreshRate() const = 0;        // hertz, 0 allowed
};

// Reference-counted: a kept handle stays valid after the list it came from is gone, until
// the handle itself is released (reset).
using ModeHandle = std::shared_ptr<const DisplayMode>;
// A mode list; an element may be null.
using ModeArray = std::vector<ModeHandle>;

// Asks for the low-resolution twins of HiDPI modes too.
struct ModeListOptions {
  bool show_duplicate_low_resolution_modes = true;
};

// Change flags of a reconfiguration; only the begin bit is looked at.
inline constexpr std::uint32_t kBeginConfigurationFlag = 1u << 0;
using ReconfigurationCallback = std::function<void(DisplayId, std::uint32_t flags)>;

class DisplayServices {
 public:
  virtual ~DisplayServices() = default;

  // 0 on success, with at most max_displays ids in `ids` (in the services' order); non-zero
  // on failure.
  virtual int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) = 0;
  // The current mode, or null.
  virtual ModeHandle CopyDisplayMode(DisplayId display) = 0;
  // Every mode of the display, or nullopt. `options` may be null.
  virtual std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                                       const ModeListOptions* options) = 0;
  virtual bool IsBuiltin(DisplayId display) = 0;
  // 0 when switched; any other value means refused (also for a display that is gone or a
  // mode that came from another back end).
  virtual int SetDisplayMode(DisplayId display, const DisplayMode& mode) = 0;
  // 0 when registered. The callback fires on the main thread, from the event loop.
  virtual int RegisterReconfigurationCallback(ReconfigurationCallback callback) = 0;
  virtual void RemoveReconfigurationCallback() = 0;
  // The screen's name as UTF-8, or "" when no screen has this display's number.
  virtual std::string ScreenName(DisplayId display) = 0;
};

}  // namespace qozvar
