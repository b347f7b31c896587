/*
 * Drives one tray program on one private desktop and reads back what it shows, over D-Bus for the
 * menu and over X for windows and outputs. StartDesktop comes first, since Launch takes the
 * desktop's environment and bus; Launch then fills in the menu address that the menu helpers rely
 * on. Menu fetches afresh on each call, and Choose, SubmenuOf and MenuDump build on it. The window
 * helpers filter by the pid of the launched program, so they need Launch too.
 */
#include "e2e_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace qozvar::e2e {

using desktop::MenuNode;

DisplaySubmenu SplitDisplaySubmenu(const MenuNode& submenu) {
  DisplaySubmenu out;
  // The header opens the recent section and the next separator closes it: header, A, B, separator,
  // C gives recent {A, B} and modes {C}. With no header, every item lands in modes.
  bool in_recent = false;
  for (const MenuNode& item : submenu.children) {
    if (item.is_separator) {
      in_recent = false;
      continue;
    }
    if (item.label.toStdString() == kRecentHeader) {
      out.has_recent_header = true;
      out.recent_header_enabled = item.enabled;
      in_recent = true;
      continue;
    }
    (in_recent ? out.recent : out.modes).push_back({item.label.toStdString(), item.checked()});
  }
  return out;
}

std::vector<std::string> TopLevelLabels(const MenuNode& menu) {
  std::vector<std::string> labels;
  for (const MenuNode& item : menu.children) {
    labels.push_back(item.is_separator ? "----" : item.label.toStdString());
  }
  return labels;
}

std::string ProgramUnderTest() {
  const char* prefix = std::getenv("QOZVAR_E2E_PREFIX");
  // A variable that is set but empty counts as unset; otherwise the path would become
  // "/bin/qoz-var".
  if (prefix == nullptr || *prefix == '\0') return QOZVAR_E2E_PROGRAM;
  return std::string(prefix) + "/bin/qoz-var";
}

void EndToEnd::StartDesktop(const DesktopOptions& options) {
  options_ = options;
  desktop_ = std::make_unique<VirtualDesktop>(options);
  x_ = std::make_unique<desktop::XDisplay>(desktop_->environment().at("DISPLAY"));
  const QString address =
      QString::fromStdString(desktop_->environment().at("DBUS_SESSION_BUS_ADDRESS"));
  // The connection is named after the desktop's folder, and TearDown disconnects it by that same
  // name.
  bus_ =
      QDBusConnection::connectToBus(address, QString::fromStdString(desktop_->folder().string()));
  ASSERT_TRUE(bus_->isConnected());
}

// A new run registers a new item; the watcher forgets the old one when its owner leaves.
std::optional<desktop::MenuAddress> WaitForProgramMenu(const QDBusConnection& bus) {
  std::optional<desktop::MenuAddress> found;
  // The result can be ignored: on a timeout `found` is still empty, which is the answer.
  WaitUntil([&] {
    const auto address = desktop::FindRegisteredMenu(bus);
    if (!address) return false;
    const auto menu = desktop::FetchMenu(bus, *address);
    // A menu can be registered before it has its items, so finding Quit is the sign that it is
    // filled.
    if (!menu || desktop::FindByLabelPath(*menu, {"Quit"}) == nullptr) return false;
    found = address;
    return true;
  });
  return found;
}

void EndToEnd::Launch(const Environment& changes, const std::string& executable) {
  // Forgets the previous run's menu, so that a failed wait or a desktop without a watcher leaves
  // Menu() empty instead of asking an old address.
  address_.reset();
  // `changes` replace variables of the desktop's environment; an empty value unsets one.
  Environment environment = desktop_->environment();
  for (const auto& [name, value] : changes) {
    if (value.empty()) {
      environment.erase(name);
    } else {
      environment[name] = value;
    }
  }
  program_ = std::make_unique<TrayProgram>(executable, desktop_->folder(), environment);
  if (!options_.watcher) return;
  address_ = WaitForProgramMenu(*bus_);
  ASSERT_TRUE(address_) << "the program's menu never appeared over D-Bus\n" << program_->Log();
}

std::optional<int> EndToEnd::QuitByMenu() {
  // A failed assertion in Choose returns only from Choose, so the wait below still runs and gives
  // nothing if the program stays up.
  Choose({"Quit"});
  return program_->WaitForExit();
}

void EndToEnd::TearDown() {
  // The log lies in the desktop's folder, so it is read first. The program, the X connection and
  // the bus connection then go before the desktop they use.
  if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
  program_.reset();
  x_.reset();
  if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
  bus_.reset();
  desktop_.reset();
}

std::optional<MenuNode> EndToEnd::Menu() {
  if (!address_) return std::nullopt;
  return desktop::FetchMenu(*bus_, *address_);
}

std::string EndToEnd::MenuDump() {
  if (const auto ending = program_->Ending()) return "the program has ended: " + *ending + "\n";
  const std::optional<MenuNode> menu = Menu();
  return menu ? desktop::MenuToText(*menu).toStdString() : "(the menu cannot be read)\n";
}

void EndToEnd::Choose(const QStringList& labels) {
  const std::optional<MenuNode> menu = Menu();
  ASSERT_TRUE(menu.has_value()) << "the menu cannot be read";
  // `item` points into `menu`, which must stay alive until the click has used its id.
  const MenuNode* item = desktop::FindByLabelPath(*menu, labels);
  ASSERT_NE(item, nullptr) << "no item " << labels.join(" / ").toStdString() << " in\n"
                           << desktop::MenuToText(*menu).toStdString();
  ASSERT_TRUE(desktop::ClickItem(*bus_, *address_, item->id));
}

std::vector<XrandrOutput> EndToEnd::Outputs() const {
  return ParseXrandrVerbose(desktop_->Xrandr({"--current", "--verbose"}));
}

std::optional<DisplaySubmenu> EndToEnd::SubmenuOf(const std::string& display) {
  const std::optional<MenuNode> menu = Menu();
  if (!menu) return std::nullopt;
  const MenuNode* submenu = desktop::FindByLabelPath(*menu, {QString::fromStdString(display)});
  if (submenu == nullptr || !submenu->has_submenu) return std::nullopt;
  return SplitDisplaySubmenu(*submenu);
}

std::vector<desktop::WindowInfo> EndToEnd::ProgramWindows() {
  std::vector<desktop::WindowInfo> windows = x_->ViewableWindows();
  std::erase_if(windows, [&](const auto& w) { return w.pid != program_->pid(); });
  return windows;
}

std::vector<desktop::WindowInfo> EndToEnd::ProgramDialogs() {
  std::vector<desktop::WindowInfo> windows = ProgramWindows();
  // Override-redirect windows, as popup menus usually are, bypass the window manager and don't
  // count as dialogs.
  std::erase_if(windows, [](const auto& w) { return !w.top_level || w.override_redirect; });
  return windows;
}

std::optional<desktop::WindowInfo> EndToEnd::WaitForKeepDialog() {
  std::vector<desktop::WindowInfo> dialogs;
  // The condition stores the list it tested, so front() is taken from a list known not to be
  // empty.
  if (!WaitUntil([&] { return !(dialogs = ProgramDialogs()).empty(); })) return std::nullopt;
  return dialogs.front();
}

void EndToEnd::KeepNewMode() {
  const std::optional<desktop::WindowInfo> dialog = WaitForKeepDialog();
  ASSERT_TRUE(dialog.has_value()) << "no dialog asks to keep the new mode";
  ASSERT_TRUE(x_->PressKey(dialog->id, "Alt+k"));
  // Waits for no dialogs at all, so another open dialog of the program would also fail this.
  ASSERT_TRUE(WaitUntil([&] { return ProgramDialogs().empty(); })) << "the dialog stays open";
}

std::filesystem::path EndToEnd::RecentModesFile() const {
  return desktop_->config_home() / "com.tamo.QozVar.prefs";
}

}  // namespace qozvar::e2e
