#include "app/display_backend_choice.h"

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
#if QOZVAR_BACKEND_X11
    {"x11", "xcb", &OpenX11},
#endif
};

}  // namespace

std::optional<DisplayBackend> ChooseDisplayBackend(std::string& why_none) {
  why_none.clear();
  for (const BackendEntry& entry : kBackends) {
    std::string why_not;
    if (std::unique_ptr<DisplayServices> services = entry.open(why_not)) {
      why_none.clear();
      return DisplayBackend{entry.name, std::move(services), entry.qt_platform};
    }
    if (!why_none.empty()) why_none += "; ";
    why_none += std::string(entry.name) + ": " + why_not;
  }
  return std::nullopt;
}

}  // namespace qozvar
