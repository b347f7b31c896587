#include "platform/qt/qt_platform_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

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

// The platforms of a ";" list, each without its ":options".
std::vector<std::string> PlatformNames(std::string_view platforms) {
  std::vector<std::string> names;
  while (!platforms.empty()) {
    const std::string_view entry = platforms.substr(0, platforms.find(';'));
    platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
    if (!entry.empty()) names.emplace_back(entry.substr(0, entry.find(':')));
  }
  return names;
}

// The platform names the plugins in `folder` serve, as their metadata lists them (read without
// loading them), in lower case as Qt compares them.
std::vector<std::string> PluginKeysIn(const std::string& folder) {
  std::vector<std::string> keys;
  const QDir dir(QString::fromStdString(folder));
  for (const QString& file : dir.entryList(QDir::Files)) {
    const QJsonObject metadata = QPluginLoader(dir.filePath(file)).metaData();
    for (const QJsonValue key : metadata.value(QLatin1String("MetaData"))
                                    .toObject()
                                    .value(QLatin1String("Keys"))
                                    .toArray()) {
      keys.push_back(key.toString().toLower().toStdString());
    }
  }
  return keys;
}

// Where Debian and its kin (and most others) keep the plugin; "" for a platform we do not know.
std::string PackageOfPlatform(const std::string& platform) {
  if (platform.starts_with("wayland")) return "qt6-wayland";
  if (platform == "xcb") return "libqt6gui6";
  return {};
}

std::string WhyNoCompositorAnswers(const std::string& platforms) {
  // Qt tries the platforms of a ";" list in turn: only a list of Wayland ones alone can fail.
  for (const std::string& platform : PlatformNames(platforms)) {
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

}  // namespace

std::string WhyQtPlatformCannotStart() {
  const std::string platforms(EnvironmentValue("QT_QPA_PLATFORM"));
  if (platforms.empty()) return {};
  std::string why = WhyQtPlatformPluginIsMissing(platforms, QtPlatformPluginFolders());
  return why.empty() ? WhyNoCompositorAnswers(platforms) : why;
}

std::vector<std::string> QtPlatformPluginFolders() {
  std::vector<std::string> folders;
  if (const std::string_view own = EnvironmentValue("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty())
    folders.emplace_back(own);
  for (const QString& path : QCoreApplication::libraryPaths()) {
    folders.push_back((path + QLatin1String("/platforms")).toStdString());
  }
  return folders;
}

std::string WhyQtPlatformPluginIsMissing(std::string_view platforms,
                                         const std::vector<std::string>& folders) {
  const std::vector<std::string> names = PlatformNames(platforms);
  if (names.empty()) return {};
  std::vector<std::string> keys;
  for (const std::string& folder : folders)
    std::ranges::copy(PluginKeysIn(folder), std::back_inserter(keys));
  for (const std::string& name : names) {
    std::string lower = name;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::ranges::find(keys, lower) != keys.end()) return {};
  }
  const std::string package = PackageOfPlatform(names.front());
  return "Qt's platform plugin \"" + names.front() + "\" is not installed" +
         (package.empty() ? std::string(" (QT_QPA_PLATFORM=") + std::string(platforms) + ")"
                          : "; it comes with the package " + package);
}

}  // namespace qozvar
