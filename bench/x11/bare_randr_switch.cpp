/*
 * Changes one output's mode over a private X connection. Switch finds the output's CRTC and a mode
 * of the wanted size, works out the extent of all lit CRTCs after the change, then sends the
 * requests in the order grow screen, set CRTC, shrink screen. Nothing is sent that alters the
 * configuration until the lookups have succeeded.
 */
#include "bare_randr_switch.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

#include "platform/x11/x11_configuration.h"

namespace qozvar::bench {

namespace {

// Xrandr allocates these structures, so they must go back through its own free functions rather
// than delete.
struct OutputFree {
  void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct CrtcFree {
  void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};

// An output lists only mode ids, while sizes are in the screen resources, hence the two loops. The
// first match in the output's own order wins, whatever its refresh rate; None means no such size.
RRMode ModeOfSize(const XRRScreenResources& resources, const XRROutputInfo& output, unsigned width,
                  unsigned height) {
  for (int i = 0; i < output.nmode; ++i) {
    for (int j = 0; j < resources.nmode; ++j) {
      const XRRModeInfo& mode = resources.modes[j];
      if (mode.id == output.modes[i] && mode.width == width && mode.height == height) {
        return mode.id;
      }
    }
  }
  return None;
}

}  // namespace

BareRandrSwitch::BareRandrSwitch() : display_(XOpenDisplay(nullptr)) {}

BareRandrSwitch::~BareRandrSwitch() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool BareRandrSwitch::Switch(const std::string& output_name, unsigned width, unsigned height) {
  // Connected() must be true here, because this macro reads through display_.
  const Window root = DefaultRootWindow(display_);
  const ScreenResources resources(XRRGetScreenResourcesCurrent(display_, root));
  if (!resources) return false;
  RRCrtc target_crtc = None;
  RRMode target_mode = None;
  // The search ends at the named output once it has a CRTC; an output that is off leaves
  // target_crtc at None and the switch fails below.
  for (int i = 0; i < resources->noutput && target_crtc == None; ++i) {
    const std::unique_ptr<XRROutputInfo, OutputFree> output(
        XRRGetOutputInfo(display_, resources.get(), resources->outputs[i]));
    if (!output || output->name != output_name) continue;
    target_crtc = output->crtc;
    target_mode = ModeOfSize(*resources, *output, width, height);
  }
  if (target_crtc == None || target_mode == None) return false;

  // The new extent: every lit CRTC as it is, the switched one with the new size.
  int extent_width = 0;
  int extent_height = 0;
  std::unique_ptr<XRRCrtcInfo, CrtcFree> switched;
  for (int i = 0; i < resources->ncrtc; ++i) {
    std::unique_ptr<XRRCrtcInfo, CrtcFree> crtc(
        XRRGetCrtcInfo(display_, resources.get(), resources->crtcs[i]));
    if (!crtc || crtc->mode == None) continue;
    const bool is_target = resources->crtcs[i] == target_crtc;
    // A target at x = 1920 switched to width 1280 reaches 3200; the widest reach of any CRTC
    // becomes the extent.
    extent_width =
        std::max(extent_width, crtc->x + static_cast<int>(is_target ? width : crtc->width));
    extent_height =
        std::max(extent_height, crtc->y + static_cast<int>(is_target ? height : crtc->height));
    // Kept because the new setting reuses its position, rotation and outputs.
    if (is_target) switched = std::move(crtc);
  }
  if (!switched) return false;

  // Xlib's idea of the screen size is that of the connection's start: ask the server.
  Window ignored_root = None;
  int ignored_x = 0;
  int ignored_y = 0;
  unsigned now_width = 0;
  unsigned now_height = 0;
  unsigned ignored_border = 0;
  unsigned ignored_depth = 0;
  XGetGeometry(display_, root, &ignored_root, &ignored_x, &ignored_y, &now_width, &now_height,
               &ignored_border, &ignored_depth);
  const int screen = DefaultScreen(display_);
  // Both values date from the connection's start, so their ratio is consistent even after the
  // screen has been resized. Without a physical height, 96 pixels per inch is assumed.
  const double mm_per_pixel =
      DisplayHeightMM(display_, screen) > 0
          ? static_cast<double>(DisplayHeightMM(display_, screen)) / DisplayHeight(display_, screen)
          : 25.4 / 96.0;
  int screen_width = static_cast<int>(now_width);
  int screen_height = static_cast<int>(now_height);
  const auto resize = [&](int new_width, int new_height) {
    // Skips the request when nothing changes, so a switch within the same extent sends no screen
    // size at all.
    if (new_width == screen_width && new_height == screen_height) return;
    XRRSetScreenSize(display_, root, new_width, new_height,
                     static_cast<int>(new_width * mm_per_pixel),
                     static_cast<int>(new_height * mm_per_pixel));
    screen_width = new_width;
    screen_height = new_height;
  };
  // The screen must hold every CRTC at each step: it grows before the switch where the new
  // mode needs room, and shrinks to the new extent after it.
  resize(std::max(screen_width, extent_width), std::max(screen_height, extent_height));
  // The call replaces the CRTC's whole setting, so everything but the mode is passed back as it
  // was.
  const Status status = XRRSetCrtcConfig(display_, resources.get(), target_crtc, CurrentTime,
                                         switched->x, switched->y, target_mode, switched->rotation,
                                         switched->outputs, switched->noutput);
  if (status != RRSetConfigSuccess) return false;
  // For a lone output going from 1920x1080 to 1280x720, the first resize does nothing and this one
  // shrinks the screen.
  resize(extent_width, extent_height);
  // Setting the screen size has no reply, so this flushes it and waits until the server has
  // handled it.
  XSync(display_, False);
  return true;
}

}  // namespace qozvar::bench
