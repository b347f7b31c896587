/*
 * Moves the X server from the arrangement it has to one with a single output switched or lit.
 * Under one server grab it reads the configuration, plans the whole target as CRTC settings plus a
 * screen size, and only then sends requests for what differs from that reading. A failure in
 * planning therefore returns with no display changed. When a request is refused partway, the
 * configuration is read afresh and the same apply step runs towards the old arrangement.
 */
#include "platform/x11/x11_mode_switch.h"

#include <algorithm>

#include "platform/display_rules/layout_planner.h"
#include "platform/x11/x11_configuration.h"
#include "platform/x11/x11_screen_size.h"

namespace qozvar {

namespace {

// mode None with no outputs switches the CRTC off.
struct CrtcSetting {
  RRCrtc crtc = None;
  ScreenRect rect;
  RRMode mode = None;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
};

// A target state. A CRTC missing from `crtcs` is left as it is, so turning one off takes an entry
// with mode None.
struct Arrangement {
  std::vector<CrtcSetting> crtcs;
  ScreenSize screen;
};

class ServerGrab {
 public:
  explicit ServerGrab(const X11Connection& connection) : connection_(connection) {
    XGrabServer(connection_.display());
  }
  ~ServerGrab() {
    // A broken connection can carry no request; the server drops a client's grab when its
    // connection closes.
    if (!connection_.broken()) XUngrabServer(connection_.display());
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  const X11Connection& connection_;
};

bool SetCrtc(const X11Connection& connection, XRRScreenResources& resources, X11RequestScope& scope,
             const CrtcSetting& setting) {
  std::vector<RROutput> outputs = setting.outputs;
  // The request carries the configuration timestamp of `resources`, and the server turns it down
  // when its configuration has changed since, so they must come from a reading made under the
  // present grab.
  const Status status = XRRSetCrtcConfig(
      connection.display(), &resources, setting.crtc, CurrentTime, static_cast<int>(setting.rect.x),
      static_cast<int>(setting.rect.y), setting.mode, setting.rotation, outputs.data(),
      static_cast<int>(outputs.size()));
  // A request can fail as an X error, which Sync collects, or through the status in its reply;
  // both must be good.
  return scope.Sync() == Success && status == RRSetConfigSuccess;
}

// Null when the configuration does not list the CRTC. The pointer leads into `configuration.crtcs`
// and is valid only while that vector stays unchanged.
const X11Crtc* FindCrtc(const X11Configuration& configuration, RRCrtc id) {
  const auto found = std::find_if(configuration.crtcs.begin(), configuration.crtcs.end(),
                                  [id](const X11Crtc& crtc) { return crtc.id == id; });
  return found != configuration.crtcs.end() ? &*found : nullptr;
}

// A CRTC that is not listed counts as off, so it matches only a setting with mode None. Width and
// height are not compared because mode and rotation determine them.
bool SameSetting(const X11Crtc* current, const CrtcSetting& wanted) {
  if (current == nullptr) return wanted.mode == None;
  return current->mode == wanted.mode && current->rect.x == wanted.rect.x &&
         current->rect.y == wanted.rect.y && current->rotation == wanted.rotation &&
         current->outputs == wanted.outputs;
}

bool Resize(const X11Connection& connection, X11RequestScope& scope, const ScreenSize& size) {
  ResizeScreen(connection, size);
  // ResizeScreen returns nothing, so a refusal shows only as an X error after the round trip.
  return scope.Sync() == Success;
}

// Takes the server from `current` to `wanted` without switching a CRTC off on the way: the
// screen first grows to hold both arrangements, then each CRTC that changes takes its new
// setting, then the screen takes its new size. RandR wants every lit CRTC inside the screen at
// every step, and so a switch cut short at any point leaves every display lit, where xrandr's
// order (off, resize, on) leaves some dark in between.
bool ApplyArrangement(const X11Connection& connection, XRRScreenResources& resources,
                      const X11Configuration& current, const ScreenSize& current_screen,
                      const Arrangement& wanted) {
  X11RequestScope scope(connection);
  // Each side is taken on its own: from 1920x1200 to 2560x1080 the screen first becomes 2560x1200
  // and shrinks to 2560x1080 after the CRTCs have changed. From 1920x1080 to 2560x1440 the first
  // resize is also the last.
  const ScreenSize both{std::max(current_screen.width, wanted.screen.width),
                        std::max(current_screen.height, wanted.screen.height)};
  if (both != current_screen && !Resize(connection, scope, both)) return false;
  for (const CrtcSetting& setting : wanted.crtcs) {
    if (SameSetting(FindCrtc(current, setting.crtc), setting)) continue;
    if (!SetCrtc(connection, resources, scope, setting)) return false;
  }
  return wanted.screen == both || Resize(connection, scope, wanted.screen);
}

// What `before` had, with every CRTC that `now` lights beyond it switched off.
Arrangement ArrangementToPutBack(const X11Configuration& before, const ScreenSize& screen,
                                 const X11Configuration& now) {
  Arrangement arrangement;
  arrangement.screen = screen;
  for (const X11Crtc& crtc : before.crtcs) {
    arrangement.crtcs.push_back(
        CrtcSetting{crtc.id, crtc.rect, crtc.mode, crtc.rotation, crtc.outputs});
  }
  // Example: `before` lists CRTC 63 and `now` lists 63 and 64. Then 63 gets its old setting and 64
  // an entry with mode None.
  for (const X11Crtc& crtc : now.crtcs) {
    if (FindCrtc(before, crtc.id) == nullptr)
      arrangement.crtcs.push_back(CrtcSetting{crtc.id, {}, None, RR_Rotate_0, {}});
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

// Element i belongs to `configuration.crtcs[i]`; PlanSwitch relies on this order when it reads the
// layout back.
std::vector<ScreenRect> CrtcRects(const X11Configuration& configuration) {
  std::vector<ScreenRect> rects;
  for (const X11Crtc& each : configuration.crtcs) rects.push_back(each.rect);
  return rects;
}

// The lit output's CRTC takes the mode; its neighbours move with its edges (PlanModeSwitch).
ModeSwitchResult PlanSwitch(const X11Connection& connection, const X11Configuration& before,
                            const X11Output& output, const X11DisplayMode& mode,
                            Arrangement& wanted) {
  // The index is a pointer distance, so the output's CRTC must be in `before.crtcs`; the caller
  // comes here only for a lit output.
  const auto switched =
      static_cast<std::size_t>(FindCrtc(before, output.crtc) - before.crtcs.data());
  const X11Crtc& crtc = before.crtcs[switched];
  // The planner gets the size as it lies on the screen: a 1920x1080 mode on a CRTC turned by 90
  // degrees counts as 1080x1920.
  const std::optional<ModeSwitchLayout> layout =
      PlanModeSwitch(CrtcRects(before), switched, OnScreenWidth(mode.info(), crtc.rotation),
                     OnScreenHeight(mode.info(), crtc.rotation), SizeRange(connection));
  if (!layout) return ModeSwitchResult::kDoesNotFit;
  // CRTCs that stay as they are get listed too, as ApplyArrangement skips them. The switched CRTC
  // keeps its outputs, so outputs that share it change mode together.
  for (std::size_t i = 0; i < before.crtcs.size(); ++i) {
    const X11Crtc& each = before.crtcs[i];
    wanted.crtcs.push_back(CrtcSetting{each.id, layout->displays[i],
                                       i == switched ? mode.info().id : each.mode, each.rotation,
                                       each.outputs});
  }
  if (layout->resize_screen) {
    wanted.screen = ScreenSize{layout->screen_width, layout->screen_height};
  }
  return ModeSwitchResult::kApplied;
}

// The dark output gets a free CRTC, placed beside the lit ones (PlanAddedDisplay), unturned.
ModeSwitchResult PlanLighting(const X11Connection& connection, XRRScreenResources& resources,
                              const X11Configuration& before, const X11Output& output,
                              const X11DisplayMode& mode, Arrangement& wanted) {
  const RRCrtc free_crtc = FindFreeCrtc(connection, resources, output);
  if (free_crtc == None) return ModeSwitchResult::kNoFreeCrtc;
  const std::optional<ModeSwitchLayout> layout = PlanAddedDisplay(
      CrtcRects(before), mode.info().width, mode.info().height, SizeRange(connection));
  if (!layout) return ModeSwitchResult::kDoesNotFit;
  // The lit CRTCs keep their own rectangles; from the layout only the last one, the added
  // display's, is used.
  for (const X11Crtc& each : before.crtcs) {
    wanted.crtcs.push_back(CrtcSetting{each.id, each.rect, each.mode, each.rotation, each.outputs});
  }
  wanted.crtcs.push_back(CrtcSetting{
      free_crtc, layout->displays.back(), mode.info().id, RR_Rotate_0, {output.output}});
  if (layout->resize_screen) {
    wanted.screen = ScreenSize{layout->screen_width, layout->screen_height};
  }
  return ModeSwitchResult::kApplied;
}

ModeSwitchResult SwitchWhileGrabbed(const X11Connection& connection, DisplayId display,
                                    const X11DisplayMode& mode, bool may_light) {
  const ScreenResources resources = ReadScreenResources(connection);
  if (resources == nullptr) return ModeSwitchResult::kDisplayGone;
  const X11Configuration before = ReadConfiguration(connection, *resources);
  const X11Output* output = before.FindOutput(display);
  if (output == nullptr || (!output->Lit() && !may_light)) return ModeSwitchResult::kDisplayGone;
  if (!ListsMode(*output, before, mode)) return ModeSwitchResult::kModeNotListed;
  if (output->current_mode == mode.info().id) return ModeSwitchResult::kApplied;

  // Serves twice: as the wanted size unless a plan changes it, and as the size to return to after
  // a refusal.
  const ScreenSize old_screen = CurrentScreenSize(connection);
  Arrangement wanted{{}, old_screen};
  const ModeSwitchResult planned =
      output->Lit() ? PlanSwitch(connection, before, *output, mode, wanted)
                    : PlanLighting(connection, *resources, before, *output, mode, wanted);
  if (planned != ModeSwitchResult::kApplied) return planned;
  if (ApplyArrangement(connection, *resources, before, old_screen, wanted)) {
    return ModeSwitchResult::kApplied;
  }

  // Put back what was there, from what the server now has, so that no display is left in a
  // mode nobody chose.
  if (connection.broken()) return ModeSwitchResult::kRefusedByServer;
  // Some steps may have been applied, so `before` no longer serves as the starting point. Say the
  // screen grew from 1920x1080 to 2560x1440 and the CRTC was then refused: the CRTCs still match
  // `before` and are skipped, and only the screen shrinks back.
  const ScreenResources now_resources = ReadScreenResources(connection);
  if (now_resources != nullptr) {
    const X11Configuration now = ReadConfiguration(connection, *now_resources);
    ApplyArrangement(connection, *now_resources, now, CurrentScreenSize(connection),
                     ArrangementToPutBack(before, old_screen, now));
  }
  return ModeSwitchResult::kRefusedByServer;
}

}  // namespace

ModeSwitchResult SwitchDisplayMode(const X11Connection& connection, DisplayId display,
                                   const X11DisplayMode& mode, bool may_light) {
  // Declared before `grab` and so destroyed after it: the ungrab is sent while the scope still
  // exists.
  const X11RequestScope scope(connection);
  const ServerGrab grab(connection);
  return SwitchWhileGrabbed(connection, display, mode, may_light);
}

}  // namespace qozvar
