// One reading of the RandR configuration: the drawable outputs, the CRTCs that show something
// and the modes, copied out of Xlib's lists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display_rules/layout_planner.h"
#include "platform/display_services.h"
#include "platform/x11/x11_connection.h"

namespace qozvar {

struct X11ModeInfo {
  RRMode id = None;
  std::int64_t width = 0;  // pixels
  std::int64_t height = 0;
  double refresh_hz = 0;
};

struct X11Crtc {
  RRCrtc id = None;
  ScreenRect rect;  // on screen, after rotation
  RRMode mode = None;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
};

// An output driven by a CRTC with a mode, one display of the program; or a connected one that
// no CRTC drives (crtc None), which shows nothing.
struct X11Output {
  DisplayId id = 0;
  RROutput output = None;
  RRCrtc crtc = None;
  RRMode current_mode = None;
  std::vector<RRCrtc> possible_crtcs;  // those that can drive it
  std::string connector;               // "HDMI-1"
  std::string screen_name;             // the monitor's name, else the connector's
  bool builtin = false;
  std::vector<RRMode> modes;  // in the output's order, each id once

  bool Lit() const { return crtc != None; }
};

struct X11Configuration {
  std::vector<X11Output> outputs;  // in the screen resources' output order
  std::vector<X11Crtc> crtcs;
  std::unordered_map<RRMode, X11ModeInfo> modes;

  const X11Output* FindOutput(DisplayId id) const;
  const X11ModeInfo* FindMode(RRMode id) const;
};

// A mode's size on screen when a CRTC shows it with `rotation`.
std::int64_t OnScreenWidth(const X11ModeInfo& mode, Rotation rotation);
std::int64_t OnScreenHeight(const X11ModeInfo& mode, Rotation rotation);

struct ScreenResourcesDeleter {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
using ScreenResources = std::unique_ptr<XRRScreenResources, ScreenResourcesDeleter>;

// The resources as the server last saw them. Never the probing request: probing stalls the
// server for up to seconds on real hardware, and this runs on every display change.
ScreenResources ReadScreenResources(const X11Connection& connection);

// The configuration behind `resources`; outputs or CRTCs that vanish meanwhile are left out.
// The ids of lit and dark outputs come from one list, so an output keeps its id either way.
X11Configuration ReadConfiguration(const X11Connection& connection,
                                   const XRRScreenResources& resources);

// A CRTC that can drive `output` and drives nothing now, as the server says; None when there is
// none.
RRCrtc FindFreeCrtc(const X11Connection& connection, const XRRScreenResources& resources,
                    const X11Output& output);

}  // namespace qozvar
