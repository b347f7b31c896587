#include "platform/qt/qt_platform_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "services/files.h"

namespace qozvar {
namespace {

// The compositor's socket as Wayland clients find it: WAYLAND_DISPLAY (default "wayland-0"),
// an absolute path or a name in XDG_RUNTIME_DIR. "" when there is no such place.
std::string WaylandSocketPath() {
  std::string name(EnvironmentValue("WAYLAND_DISPLAY"));
  if (name.empty()) name = "wayland-0";
  if (name.front() == '/') return name;
  const std::string runtime_dir(EnvironmentValue("XDG_RUNTIME_DIR"));
  return runtime_dir.empty() ? std::string() : runtime_dir + "/" + name;
}

bool CompositorAnswers(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

std::string WhyQtPlatformCannotStart() {
  const std::string platforms(EnvironmentValue("QT_QPA_PLATFORM"));
  // Qt tries the platforms of a ";" list in turn: only a list of Wayland ones alone can fail.
  std::string_view rest = platforms;
  if (rest.empty()) return {};
  while (!rest.empty()) {
    const std::string_view platform = rest.substr(0, rest.find(';'));
    rest.remove_prefix(std::min(rest.size(), platform.size() + 1));
    if (!platform.starts_with("wayland")) return {};
  }
  if (!EnvironmentValue("WAYLAND_SOCKET").empty())
    return {};  // a connection handed over by the parent
  const std::string socket_path = WaylandSocketPath();
  if (CompositorAnswers(socket_path)) return {};
  if (socket_path.empty()) {
    return "QT_QPA_PLATFORM=" + platforms +
           " asks for Wayland, but XDG_RUNTIME_DIR is not set, so no compositor can be found";
  }
  return "QT_QPA_PLATFORM=" + platforms +
         " asks for Wayland, but no Wayland compositor answers at " + socket_path;
}

}  // namespace qozvar
