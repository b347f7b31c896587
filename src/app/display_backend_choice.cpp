#include "app/display_backend_choice.h"

#include <cstdlib>
#include <string>
#include <string_view>

#if QOZVAR_BACKEND_KDE
#include "platform/kde/kde_display_services.h"
#endif
#if QOZVAR_BACKEND_WLROOTS
#include "platform/wayland/wayland_connection.h"
#include "platform/wlroots/wlroots_display_services.h"
#endif
#if QOZVAR_BACKEND_X11
#include "platform/x11/x11_display_services.h"
#endif

namespace qozvar {
namespace {

struct BackendEntry {
  const char* name;
  const char* qt_platform;
  // Null when this session has no such display system; `why_not` then says what is missing.
  std::unique_ptr<DisplayServices> (*open)(std::string& why_not);
};

#if QOZVAR_BACKEND_KDE
// A Wayland session whose compositor offers KDE's output management: KWin. Without
// $WAYLAND_DISPLAY this is no Wayland session (libwayland would try wayland-0 and complain
// about a missing runtime folder on an X11 desktop).
std::unique_ptr<DisplayServices> OpenKde(std::string& why_not) {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (socket == nullptr || *socket == '\0') {
    why_not = "no Wayland session (WAYLAND_DISPLAY is not set)";
    return nullptr;
  }
  auto services = KdeDisplayServices::Connect(socket);
  if (!services) why_not = "the Wayland compositor offers no KDE output management";
  return services;
}
#endif

#if QOZVAR_BACKEND_WLROOTS
// A Wayland session whose compositor offers wlroots' output management (sway, Hyprland,
// river, labwc, Wayfire...).
std::unique_ptr<DisplayServices> OpenWlroots(std::string& why_not) {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (socket == nullptr || *socket == '\0') {
    why_not = "no Wayland session (WAYLAND_DISPLAY is not set)";
    return nullptr;
  }
  auto services = WlrootsDisplayServices::Create(WaylandConnection::Open(socket));
  if (!services) why_not = "the Wayland compositor offers no wlroots output management";
  return services;
}
#endif

#if QOZVAR_BACKEND_X11
std::unique_ptr<DisplayServices> OpenX11(std::string& why_not) {
  auto services = std::make_unique<X11DisplayServices>();
  if (services->ConnectionFd() < 0) {
    why_not = services->WhyNotConnected();
    return nullptr;
  }
  return services;
}
#endif

// Tried in this order; the first that opens is taken. A compositor's own configuration
// interface comes before X11, since a Wayland session's Xwayland answers RandR too but cannot
// change the outputs. X11 last: its tray runs on Qt's xcb platform, so that the toolkit talks
// to the same X server as RandR (a QT_QPA_PLATFORM the user sets still wins).
constexpr BackendEntry kBackends[] = {
#if QOZVAR_BACKEND_KDE
    {"kde", "wayland", &OpenKde},
#endif
// After the desktops with their own configuration interface (Mutter's DisplayConfig, KDE's
// output management): a compositor offering more than one is theirs.
#if QOZVAR_BACKEND_WLROOTS
    {"wlroots", "wayland", &OpenWlroots},
#endif
#if QOZVAR_BACKEND_X11
    {"x11", "xcb", &OpenX11},
#endif
};

}  // namespace

std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none) {
  why_none.clear();
  // QOZVAR_BACKEND names the only back end to try ("kde", "wlroots", "x11").
  const char* forced = std::getenv("QOZVAR_BACKEND");
  std::string names;  // of the back ends that found what the last reason says
  std::string reason;
  const auto note = [&why_none, &names, &reason] {
    if (names.empty()) return;
    why_none += (why_none.empty() ? "" : "; ") + names + ": " + reason;
  };
  for (const BackendEntry& entry : kBackends) {
    if (forced != nullptr && *forced != '\0' && std::string_view(forced) != entry.name) continue;
    std::string why_not;
    if (std::unique_ptr<DisplayServices> services = entry.open(why_not)) {
      why_none.clear();
      return DisplayBackend{entry.name, std::move(services), entry.qt_platform};
    }
    if (!names.empty() && why_not == reason) {
      names += std::string(", ") + entry.name;
      continue;
    }
    note();
    names = entry.name;
    reason = why_not;
  }
  note();
  if (why_none.empty()) why_none = "QOZVAR_BACKEND names no back end of this build";
  return std::nullopt;
}

}  // namespace qozvar
