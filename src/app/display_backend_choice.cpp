#include "app/display_backend_choice.h"

#if QOZVAR_BACKEND_X11
#include "platform/x11/x11_display_services.h"
#endif

namespace qozvar {
namespace {

struct BackendEntry {
  const char* name;
  const char* qt_platform;
  // Null when this session has no such display system.
  std::unique_ptr<DisplayServices> (*open)();
};

#if QOZVAR_BACKEND_X11
std::unique_ptr<DisplayServices> OpenX11() {
  auto services = std::make_unique<X11DisplayServices>();
  if (services->ConnectionFd() < 0) return nullptr;
  return services;
}
#endif

// Tried in this order; the first that opens is taken. A compositor's own configuration
// interface comes before X11, since a Wayland session's Xwayland answers RandR too but cannot
// change the outputs. X11 last: its tray runs on Qt's xcb platform, so that the toolkit talks
// to the same X server as RandR (a QT_QPA_PLATFORM the user sets still wins).
constexpr BackendEntry kBackends[] = {
#if QOZVAR_BACKEND_X11
    {"x11", "xcb", &OpenX11},
#endif
};

}  // namespace

std::optional<DisplayBackend> ChooseDisplayBackend() {
  for (const BackendEntry& entry : kBackends) {
    if (std::unique_ptr<DisplayServices> services = entry.open()) {
      return DisplayBackend{entry.name, std::move(services), entry.qt_platform};
    }
  }
  return std::nullopt;
}

}  // namespace qozvar
