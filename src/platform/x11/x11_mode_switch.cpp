#include "platform/x11/x11_mode_switch.h"

#include <algorithm>

#include "platform/display_rules/layout_planner.h"
#include "platform/x11/x11_configuration.h"
#include "platform/x11/x11_screen_size.h"

namespace qozvar {

namespace {

struct CrtcSetting {
  RRCrtc crtc = None;
  ScreenRect rect;
  RRMode mode = None;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
};

struct Arrangement {
  std::vector<CrtcSetting> crtcs;
  std::optional<ScreenSize> screen;  // set when the screen changes size
};

class ServerGrab {
 public:
  explicit ServerGrab(const X11Connection& connection) : connection_(connection) {
    XGrabServer(connection_.display());
  }
  ~ServerGrab() {
    if (!connection_.broken()) XUngrabServer(connection_.display());
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  const X11Connection& connection_;
};

bool Fits(const ScreenRect& rect, const ScreenSize& screen) {
  return rect.x + rect.width <= screen.width && rect.y + rect.height <= screen.height;
}

bool SetCrtc(const X11Connection& connection, XRRScreenResources& resources, X11RequestScope& scope,
             const CrtcSetting& setting) {
  std::vector<RROutput> outputs = setting.outputs;
  const Status status = XRRSetCrtcConfig(
      connection.display(), &resources, setting.crtc, CurrentTime, static_cast<int>(setting.rect.x),
      static_cast<int>(setting.rect.y), setting.mode, setting.rotation, outputs.data(),
      static_cast<int>(outputs.size()));
  return scope.Sync() == Success && status == RRSetConfigSuccess;
}

bool DisableCrtc(const X11Connection& connection, XRRScreenResources& resources,
                 X11RequestScope& scope, RRCrtc crtc) {
  const Status status = XRRSetCrtcConfig(connection.display(), &resources, crtc, CurrentTime, 0, 0,
                                         None, RR_Rotate_0, nullptr, 0);
  return scope.Sync() == Success && status == RRSetConfigSuccess;
}

const X11Crtc* FindCrtc(const X11Configuration& configuration, RRCrtc id) {
  const auto found = std::find_if(configuration.crtcs.begin(), configuration.crtcs.end(),
                                  [id](const X11Crtc& crtc) { return crtc.id == id; });
  return found != configuration.crtcs.end() ? &*found : nullptr;
}

bool SameSetting(const X11Crtc& current, const CrtcSetting& wanted) {
  return current.mode == wanted.mode && current.rect.x == wanted.rect.x &&
         current.rect.y == wanted.rect.y && current.rotation == wanted.rotation &&
         current.outputs == wanted.outputs;
}

// Takes the server from `current` to `wanted` the way xrandr does: CRTCs that would not fit the
// new screen size are switched off first, then the screen is resized, then every CRTC that
// changes (or was switched off) gets its new setting.
bool ApplyArrangement(const X11Connection& connection, XRRScreenResources& resources,
                      const X11Configuration& current, const Arrangement& wanted) {
  X11RequestScope scope(connection);
  std::vector<RRCrtc> switched_off;
  if (wanted.screen) {
    for (const X11Crtc& crtc : current.crtcs) {
      if (Fits(crtc.rect, *wanted.screen)) continue;
      if (!DisableCrtc(connection, resources, scope, crtc.id)) return false;
      switched_off.push_back(crtc.id);
    }
    ResizeScreen(connection, *wanted.screen);
    if (scope.Sync() != Success) return false;
  }
  for (const CrtcSetting& setting : wanted.crtcs) {
    const X11Crtc* now = FindCrtc(current, setting.crtc);
    const bool was_switched_off =
        std::find(switched_off.begin(), switched_off.end(), setting.crtc) != switched_off.end();
    if (now != nullptr && !was_switched_off && SameSetting(*now, setting)) continue;
    if (!SetCrtc(connection, resources, scope, setting)) return false;
  }
  return true;
}

Arrangement CurrentArrangement(const X11Configuration& configuration, const ScreenSize& screen) {
  Arrangement arrangement;
  arrangement.screen = screen;
  for (const X11Crtc& crtc : configuration.crtcs) {
    arrangement.crtcs.push_back(
        CrtcSetting{crtc.id, crtc.rect, crtc.mode, crtc.rotation, crtc.outputs});
  }
  return arrangement;
}

ScreenSizeRange SizeRange(const X11Connection& connection) {
  int min_width = 0;
  int min_height = 0;
  int max_width = 0;
  int max_height = 0;
  XRRGetScreenSizeRange(connection.display(), connection.root(), &min_width, &min_height,
                        &max_width, &max_height);
  return ScreenSizeRange{min_width, min_height, max_width, max_height};
}

bool ListsMode(const X11Output& output, const X11Configuration& configuration,
               const X11DisplayMode& mode) {
  const RRMode id = mode.info().id;
  if (std::find(output.modes.begin(), output.modes.end(), id) == output.modes.end()) return false;
  // Mode ids are reused once a mode is deleted; the handle must still describe the same size.
  const X11ModeInfo* listed = configuration.FindMode(id);
  return listed != nullptr && listed->width == mode.PixelWidth() &&
         listed->height == mode.PixelHeight();
}

ModeSwitchResult SwitchWhileGrabbed(const X11Connection& connection, DisplayId display,
                                    const X11DisplayMode& mode) {
  const ScreenResources resources = ReadScreenResources(connection);
  if (resources == nullptr) return ModeSwitchResult::kDisplayGone;
  const X11Configuration before = ReadConfiguration(connection, *resources);
  const X11Output* output = before.FindOutput(display);
  if (output == nullptr) return ModeSwitchResult::kDisplayGone;
  if (!ListsMode(*output, before, mode)) return ModeSwitchResult::kModeNotListed;
  if (output->current_mode == mode.info().id) return ModeSwitchResult::kApplied;

  const auto switched =
      static_cast<std::size_t>(FindCrtc(before, output->crtc) - before.crtcs.data());
  const X11Crtc& crtc = before.crtcs[switched];
  std::vector<ScreenRect> rects;
  for (const X11Crtc& each : before.crtcs) rects.push_back(each.rect);
  const std::optional<ModeSwitchLayout> layout =
      PlanModeSwitch(rects, switched, OnScreenWidth(mode.info(), crtc.rotation),
                     OnScreenHeight(mode.info(), crtc.rotation), SizeRange(connection));
  if (!layout) return ModeSwitchResult::kDoesNotFit;

  const ScreenSize old_screen = CurrentScreenSize(connection);
  Arrangement wanted;
  for (std::size_t i = 0; i < before.crtcs.size(); ++i) {
    const X11Crtc& each = before.crtcs[i];
    wanted.crtcs.push_back(CrtcSetting{each.id, layout->displays[i],
                                       i == switched ? mode.info().id : each.mode, each.rotation,
                                       each.outputs});
  }
  if (layout->resize_screen)
    wanted.screen = ScreenSize{layout->screen_width, layout->screen_height};
  if (ApplyArrangement(connection, *resources, before, wanted)) return ModeSwitchResult::kApplied;

  // Put back what was there, from what the server now has, so that no display is left off or
  // in a mode nobody chose.
  if (connection.broken()) return ModeSwitchResult::kRefusedByServer;
  const ScreenResources now_resources = ReadScreenResources(connection);
  if (now_resources != nullptr) {
    const X11Configuration now = ReadConfiguration(connection, *now_resources);
    ApplyArrangement(connection, *now_resources, now, CurrentArrangement(before, old_screen));
  }
  return ModeSwitchResult::kRefusedByServer;
}

}  // namespace

ModeSwitchResult SwitchDisplayMode(const X11Connection& connection, DisplayId display,
                                   const X11DisplayMode& mode) {
  const X11RequestScope scope(connection);
  const ServerGrab grab(connection);
  return SwitchWhileGrabbed(connection, display, mode);
}

}  // namespace qozvar
