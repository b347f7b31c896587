#include "app/display_backend_choice.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/files.h"

#if QOZVAR_BACKEND_GNOME
#include "platform/gnome/gnome_display_services.h"
#endif
#if QOZVAR_BACKEND_KDE || QOZVAR_BACKEND_WLROOTS
#include "platform/wayland/wayland_display_services.h"
#endif
#if QOZVAR_BACKEND_KDE
#include "platform/kde/kde_output_devices.h"
#endif
#if QOZVAR_BACKEND_WLROOTS
#include "platform/wlroots/output_manager_client.h"
#endif
#if QOZVAR_BACKEND_X11
#include "platform/x11/x11_display_services.h"
#endif

namespace qozvar {
namespace {

#if QOZVAR_BACKEND_KDE || QOZVAR_BACKEND_WLROOTS
using wayland::WaylandConnection;
#endif

// Which session a back end serves when nothing names it.
enum class Session { kWayland, kX11 };

// The compositor's socket name; null outside a Wayland session. Without $WAYLAND_DISPLAY
// libwayland would try wayland-0 and complain about a missing runtime folder on an X11 desktop.
const char* WaylandSocketName() {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  return socket != nullptr && *socket != '\0' ? socket : nullptr;
}

// What the back ends tried for one choice share.
struct Opening {
  SessionBusFacts bus_facts;
  // Set by a back end that is not there, to say what is missing.
  std::string why_not;
#if QOZVAR_BACKEND_KDE || QOZVAR_BACKEND_WLROOTS
  // One connection to the compositor for the Wayland back ends in turn, opened on first use;
  // null outside a Wayland session or when no compositor answers.
  std::unique_ptr<WaylandConnection> wayland;

  WaylandConnection* Wayland() {
    if (wayland == nullptr) {
      if (const char* socket = WaylandSocketName()) wayland = WaylandConnection::Open(socket);
    }
    return wayland.get();
  }
  std::unique_ptr<WaylandConnection> TakeWayland() {
    Wayland();
    return std::move(wayland);
  }
#endif
};

struct BackendEntry {
  const char* name;     // as QOZVAR_BACKEND names it
  const char* desktop;  // as the user knows it
  Session session;
  // Null when this session has no such display system; `opening.why_not` may then say what is
  // missing.
  std::unique_ptr<DisplayServices> (*open)(Opening& opening);
};

#if QOZVAR_BACKEND_GNOME
std::unique_ptr<DisplayServices> OpenGnome(Opening& opening) {
  if (opening.bus_facts.mutter_absent) return nullptr;
  auto services = std::make_unique<GnomeDisplayServices>();
  if (!services->HasMutter()) return nullptr;
  return services;
}
#endif

#if QOZVAR_BACKEND_KDE
// A Wayland session whose compositor offers KDE's output management: KWin. Any other
// compositor's connection stays for the next back end.
std::unique_ptr<DisplayServices> OpenKde(Opening& opening) {
  const wayland::WaylandConnection* compositor = opening.Wayland();
  if (compositor == nullptr || !compositor->Offers("kde_output_management_v2")) return nullptr;
  return wayland::CreateDisplayServices<kde::OutputDevices>(opening.TakeWayland());
}
#endif

#if QOZVAR_BACKEND_WLROOTS
// A Wayland session whose compositor offers wlroots' output management (sway, Hyprland,
// river, labwc, Wayfire...).
std::unique_ptr<DisplayServices> OpenWlroots(Opening& opening) {
  return wayland::CreateDisplayServices<wlroots::OutputManagerClient>(opening.TakeWayland());
}
#endif

#if QOZVAR_BACKEND_X11
// The X server, or what is missing: the display itself, or RandR on it.
std::unique_ptr<DisplayServices> OpenX11(Opening& opening) {
  auto services = std::make_unique<X11DisplayServices>();
  if (services->ConnectionFd() < 0) {
    opening.why_not = services->WhyNotConnected();
    return nullptr;
  }
  return services;
}
#endif

// Wayland compositors first, each through its own configuration interface, in this order; a Wayland
// session's Xwayland answers RandR too but cannot change the outputs. X11 serves sessions without
// Wayland.
constexpr BackendEntry kBackends[] = {
#if QOZVAR_BACKEND_GNOME
    {"gnome", "GNOME", Session::kWayland, &OpenGnome},
#endif
#if QOZVAR_BACKEND_KDE
    {"kde", "KDE Plasma", Session::kWayland, &OpenKde},
#endif
// After the desktops with their own configuration interface (Mutter's DisplayConfig, KDE's
// output management): a compositor offering more than one is theirs.
#if QOZVAR_BACKEND_WLROOTS
    {"wlroots", "wlroots compositors such as sway", Session::kWayland, &OpenWlroots},
#endif
#if QOZVAR_BACKEND_X11
    {"x11", "X11", Session::kX11, &OpenX11},
#endif
};

// X11's tray runs on Qt's xcb platform, so that the toolkit talks to the same X server as RandR.
// A compositor's tray runs on Qt's Wayland platform, which opens no X connection. A
// QT_QPA_PLATFORM the user sets still wins.
const char* QtPlatformFor(Session session) {
  return session == Session::kWayland ? "wayland" : "xcb";
}

std::optional<DisplayBackend> Open(const BackendEntry& entry, Opening& opening) {
  if (std::unique_ptr<DisplayServices> services = entry.open(opening)) {
    return DisplayBackend{std::move(services), QtPlatformFor(entry.session)};
  }
  return std::nullopt;
}

// "a, b and c" of the entries that `take` picks.
template <typename Take>
std::string NamesOf(Take take, const char* BackendEntry::*field) {
  std::vector<std::string> names;
  for (const BackendEntry& entry : kBackends) {
    if (take(entry)) names.emplace_back(entry.*field);
  }
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return joined.empty() ? "none" : joined;
}

std::optional<DisplayBackend> ChooseNamed(std::string_view name, std::string& why_none) {
  for (const BackendEntry& entry : kBackends) {
    if (name != entry.name) continue;
    Opening opening;
    if (std::optional<DisplayBackend> backend = Open(entry, opening)) return backend;
    why_none = "QOZVAR_BACKEND=" + std::string(name) + ": " +
               (opening.why_not.empty()
                    ? std::string(entry.desktop) + "'s display configuration is not there"
                    : opening.why_not);
    return std::nullopt;
  }
  why_none = "QOZVAR_BACKEND=" + std::string(name) + " names no back end; this build has " +
             NamesOf([](const BackendEntry&) { return true; }, &BackendEntry::name);
  return std::nullopt;
}

}  // namespace

std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none,
                                                   const SessionBusFacts& bus_facts) {
  if (const std::string_view named = EnvironmentValue("QOZVAR_BACKEND"); !named.empty()) {
    return ChooseNamed(named, why_none);
  }
  const Session session = WaylandSocketName() == nullptr ? Session::kX11 : Session::kWayland;
  Opening opening;
  opening.bus_facts = bus_facts;
  for (const BackendEntry& entry : kBackends) {
    if (entry.session != session) continue;
    if (std::optional<DisplayBackend> backend = Open(entry, opening)) return backend;
  }
  if (session == Session::kWayland) {
    why_none = "this Wayland session offers no display configuration that qoz-var supports (" +
               NamesOf([](const BackendEntry& e) { return e.session == Session::kWayland; },
                       &BackendEntry::desktop) +
               "); QOZVAR_BACKEND=x11 tries Xwayland anyway";
  } else {
    why_none = opening.why_not.empty() ? "cannot open the X display" : opening.why_not;
  }
  return std::nullopt;
}

}  // namespace qozvar
