#include "commands/xdg_autostart_login_item.h"

#include <cstdlib>
#include <utility>

#include "services/files.h"

namespace qozvar {

namespace {

std::string WithFinalSlash(std::string_view folder) {
  std::string result(folder);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool EnsureFolder(const std::string& folder) {
  return FileSizeOf(folder) == -2 || MakeDirectory(folder);
}

// A string value of a desktop entry that reads back as text exactly: its backslashes doubled.
// (A leading blank would need "\s", but every value written here is an absolute path.)
std::string DesktopStringValue(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// One argument of an Exec line, quoted and escaped so that it reads back as path exactly.
std::string DesktopExecArgument(std::string_view path) {
  // Two layers, undone in reverse by the reader: the argument's quoting, in which a backslash
  // escapes " ` $ and itself and "%%" is a literal "%"; then the escaping of a string value,
  // which doubles every backslash again.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return DesktopStringValue(quoted);
}

// The autostart entry that starts app_path. TryExec names the same file, so that a desktop
// skips the entry once the program is gone (removed by the package manager, say).
std::string AutostartEntryText(std::string_view app_path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Qoz-Var\n"
         "Comment=Switch display resolutions from the status area\n"
         "TryExec=" +
         DesktopStringValue(app_path) +
         "\n"
         "Exec=" +
         DesktopExecArgument(app_path) +
         "\n"
         "Icon=qoz-var\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::string XdgConfigHomeFolder(std::string_view xdg_config_home, std::string_view home_folder) {
  // A relative value is to be ignored, as if the variable were unset.
  if (IsAbsolute(xdg_config_home)) return WithFinalSlash(xdg_config_home);
  if (IsAbsolute(home_folder)) return WithFinalSlash(home_folder) + ".config/";
  return "";
}

std::string UserConfigFolder() {
  const char* xdg_config_home = std::getenv("XDG_CONFIG_HOME");
  return XdgConfigHomeFolder(xdg_config_home != nullptr ? xdg_config_home : "", HomeDirectory());
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::string config_home)
    : config_home_(std::move(config_home)),
      autostart_folder_(config_home_ + "autostart/"),
      entry_file_(autostart_folder_ + std::string(kAppId) + ".desktop") {}

bool XdgAutostartLoginItem::TurnOn(const std::string& app_path) {
  // Without an absolute configuration folder the entry would land in the current directory.
  if (!IsAbsolute(config_home_) || !IsAbsolute(app_path) || !IsPortablePathText(app_path)) {
    return false;
  }
  if (!EnsureFolder(config_home_) || !EnsureFolder(autostart_folder_)) return false;
  return ReplaceFileAtomically(entry_file_, AutostartEntryText(app_path));
}

bool XdgAutostartLoginItem::IsOn() const {
  return IsAbsolute(config_home_) && FileSizeOf(entry_file_) >= 0;
}

bool XdgAutostartLoginItem::TurnOff() {
  if (!IsAbsolute(config_home_)) return false;
  return FileSizeOf(entry_file_) == -1 || RemoveFile(entry_file_);
}

}  // namespace qozvar
