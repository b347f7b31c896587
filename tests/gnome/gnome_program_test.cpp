// The installed program on a private GNOME display server, driven over the tray protocol as a
// desktop shell drives it, its displays checked through gdbus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <filesystem>

#include "dbus_menu.h"
#include "desktop_session.h"
#include "e2e_fixture.h"
#include "gnome_rig.h"
#include "platform/display_rules/display_identity.h"
#include "support/scratch_folder.h"

namespace qozvar::e2e {
namespace {

using desktop::MenuNode;
using testing::GnomeRig;
using testing::GnomeRigOptions;

// Starts the installed program on a private rig and plays the desktop shell's part: it reads the
// tray menu over the rig's bus, clicks items by their ids and checks Mutter's state and the
// recent-modes file afterwards. StartRig comes first, since it supplies the environment and the
// bus; Launch follows in the tests that need the tray, and a file the program is to read at launch
// is written between the two. The program acts on its own time, so effects of a click or a plug
// are awaited with WaitUntil.
constexpr const char* kModes = "1920x1080@60:1280x720@60:1024x768";

// The display submenus of the menu, in order.
std::vector<const MenuNode*> DisplaySubmenus(const MenuNode& menu) {
  // The pointers lead into the caller's menu, which must outlive them and stay unchanged.
  std::vector<const MenuNode*> submenus;
  for (const MenuNode& item : menu.children) {
    if (item.has_submenu) submenus.push_back(&item);
  }
  return submenus;
}

// Compares the whole title and returns a pointer into the submenu, or nullptr when no item has it.
const MenuNode* ItemIn(const MenuNode& submenu, const std::string& title) {
  for (const MenuNode& item : submenu.children) {
    if (item.label.toStdString() == title) return &item;
  }
  return nullptr;
}

// The text a display's id has in the recent-modes file.
std::string FileKeyOf(const std::string& connector, const std::string& serial) {
  // Both nested monitors share the first two names, so the serial and the connector have to tell
  // them apart.
  const DisplayId id = DisplayIdFor({"MetaProducts Inc.", "MetaMonitor", serial, connector});
  // Written as a signed number: an id of 0x80000000 becomes -2147483648.
  return std::to_string(static_cast<std::int32_t>(id));
}

class GnomeProgram : public ::testing::Test {
 protected:
  void StartRig(GnomeRigOptions options) {
    options.watcher = true;
    options.tools = QOZVAR_DESKTOP_TOOLS_DIR;
    rig_ = std::make_unique<GnomeRig>(options);
    environment_ = ProgramEnvironment(rig_->Environment());
    // The program picks Qt's Wayland platform itself; there is no X server to fall back to.
    environment_.erase("QT_QPA_PLATFORM");
    // A named connection of its own to the rig's bus, so the test process's default session bus
    // plays no part.
    bus_ = QDBusConnection::connectToBus(
        QString::fromStdString(environment_["DBUS_SESSION_BUS_ADDRESS"]), "gnome-rig");
    ASSERT_TRUE(bus_->isConnected());
  }

  void Launch() {
    program_ = std::make_unique<TrayProgram>(QOZVAR_E2E_PROGRAM, rig_->Folder(), environment_);
    address_ = WaitForProgramMenu(*bus_);
    ASSERT_TRUE(address_) << "the program's menu never appeared over D-Bus\n" << program_->Log();
  }

  // Fetches a new tree on each call. Launch must have run, because address_ is empty until then.
  std::optional<MenuNode> Menu() { return desktop::FetchMenu(*bus_, *address_); }
  // The menu as text, for failure messages.
  std::string MenuText() {
    const std::optional<MenuNode> menu = Menu();
    return menu ? desktop::MenuToText(*menu).toStdString() : "(the menu cannot be read)";
  }

  // Waits until the menu has `count` display submenus; returns the menu then, nullopt when
  // it never has.
  std::optional<MenuNode> MenuWithDisplays(std::size_t count) {
    // Keeps the tree of the last poll, so the caller gets the very menu that met the count;
    // another fetch could already differ.
    std::optional<MenuNode> menu;
    const bool shown = WaitUntil([&] {
      menu = Menu();
      return menu && DisplaySubmenus(*menu).size() == count;
    });
    return shown ? menu : std::nullopt;
  }

  // Valid only after StartRig has filled environment_; at() throws when the variable is absent.
  std::filesystem::path RecentModesFile() const {
    return environment_.at("XDG_CONFIG_HOME") + "/com.tamo.QozVar.prefs";
  }

  // The program ends first, while its bus and compositor still exist, and the rig goes last. The
  // log has to be printed before program_ is reset, since it is read from that object.
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "program output:\n" << program_->Log();
    program_.reset();
    // Qt keeps connections by name. Without this the next test, which uses the same name, would
    // get the connection to the rig that is gone.
    if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
    bus_.reset();
    rig_.reset();
  }

  std::unique_ptr<GnomeRig> rig_;
  Environment environment_;
  std::optional<QDBusConnection> bus_;
  std::optional<desktop::MenuAddress> address_;
  std::unique_ptr<TrayProgram> program_;
};

TEST_F(GnomeProgram, ListsSwitchesToHiDpiAndRecordsTheChoice) {
  StartRig(testing::NestedRig(2, kModes));
  Launch();
  std::optional<MenuNode> menu = MenuWithDisplays(2);
  ASSERT_TRUE(menu);
  const MenuNode& first = *DisplaySubmenus(*menu)[0];
  // Mutter names both virtual monitors so: the menu tells them apart by their connectors.
  EXPECT_EQ(first.label, "Built-in display (LVDS1)");
  for (const char* title : {"1920x1080 - Native @ 60 Hz", "960x540 - HiDPI @ 60 Hz",
                            "1280x720 - Native @ 60 Hz", "1024x768 - Native @ 60 Hz"}) {
    EXPECT_NE(ItemIn(first, title), nullptr) << title << " missing in\n"
                                             << desktop::MenuToText(*menu).toStdString();
  }
  const MenuNode* hidpi = ItemIn(first, "960x540 - HiDPI @ 60 Hz");
  ASSERT_NE(hidpi, nullptr);
  EXPECT_FALSE(hidpi->checked());
  ASSERT_TRUE(desktop::ClickItem(*bus_, *address_, hidpi->id));

  EXPECT_TRUE(WaitUntil([&] { return rig_->State().LogicalMonitorOf("LVDS1")->scale == 2.0; }))
      << rig_->GdbusState();
  // Without fractional scaling LVDS1 keeps its pixel width in the layout, so LVDS2 stays at 1920
  // although LVDS1 now shows 960x540.
  EXPECT_EQ(rig_->State().LogicalMonitorOf("LVDS2")->x, 1920);
  EXPECT_TRUE(WaitUntil([&] {
    // Replaces the tree that first and hidpi point into; neither may be used from here on.
    menu = Menu();
    const MenuNode* item =
        menu ? ItemIn(*DisplaySubmenus(*menu)[0], "960x540 - HiDPI @ 60 Hz") : nullptr;
    return item && item->checked();
  })) << MenuText();
  const std::string saved = ReadFile(RecentModesFile());
  // The entry holds the size as shown, the size in pixels, the label and the rate: 1920x1080 at
  // scale 2 is saved as 960|540|1920|1080.
  EXPECT_NE(saved.find("[Recent_" + FileKeyOf("LVDS1", "0xC0FFEE-1") +
                       "]\n"
                       "mode_1 = 960|540|1920|1080|HiDPI|60.00\n"),
            std::string::npos)
      << saved;

  menu = Menu();
  ASSERT_TRUE(menu);
  const MenuNode* quit = desktop::FindByLabelPath(*menu, {"Quit"});
  ASSERT_NE(quit, nullptr);
  desktop::ClickItem(*bus_, *address_, quit->id);
  EXPECT_EQ(program_->WaitForExit(), 0);
}

TEST_F(GnomeProgram, RestoresTheLastModesAtLaunchWithoutAConfirmation) {
  StartRig(testing::NestedRig(2, kModes));
  // After StartRig, which decides the folder, and before Launch, so that the program finds the
  // file when it starts.
  testing::WriteWholeFile(RecentModesFile(),
                          "\xEF\xBB\xBF\n[Recent_" + FileKeyOf("LVDS2", "0xC0FFEE-2") +
                              "]\nmode_1 = 1280|720|1280|720|Native|60.00\ncount = 1\n");
  Launch();
  // The test clicks nothing, so the switch has to come from the launch alone.
  EXPECT_TRUE(WaitUntil([&] {
    return rig_->State().CurrentMode("LVDS2")->id == "1280x720@60.000";
  })) << rig_->GdbusState();
  // The file has no group for LVDS1, which therefore keeps its mode.
  EXPECT_EQ(rig_->State().CurrentMode("LVDS1")->id, "1920x1080@60.000");
  // A temporary configuration: Mutter keeps nothing of it for the next login.
  EXPECT_FALSE(std::filesystem::exists(environment_["XDG_CONFIG_HOME"] + "/monitors.xml"));
}

TEST_F(GnomeProgram, AMonitorPluggedAtRunTimeGetsASubmenuUntilItIsUnplugged) {
  StartRig(testing::HeadlessRig({"1920x1080"}));
  Launch();
  // Waits for the first menu, so that the plug reaches a program already running.
  ASSERT_TRUE(MenuWithDisplays(1));
  const int plugged = rig_->Plug("1280x720");
  std::optional<MenuNode> menu = MenuWithDisplays(2);
  ASSERT_TRUE(menu) << MenuText();
  EXPECT_NE(ItemIn(*DisplaySubmenus(*menu)[1], "1280x720 - Native @ 60 Hz"), nullptr)
      << desktop::MenuToText(*menu).toStdString();
  rig_->Unplug(plugged);
  EXPECT_TRUE(MenuWithDisplays(1)) << MenuText();
}

TEST_F(GnomeProgram, ARefusedChoiceChangesNothing) {
  GnomeRigOptions options = testing::NestedRig(1, kModes);
  options.no_dbus_config = true;
  StartRig(options);
  Launch();
  const std::optional<MenuNode> menu = MenuWithDisplays(1);
  ASSERT_TRUE(menu);
  const MenuNode* native = ItemIn(*DisplaySubmenus(*menu)[0], "1280x720 - Native @ 60 Hz");
  ASSERT_NE(native, nullptr);
  const std::string before = ReadFile(RecentModesFile());
  // Taken before the click, so that only what appears afterwards counts towards the alert.
  const double bright_before = rig_->BrightPixels();
  ASSERT_TRUE(desktop::ClickItem(*bus_, *address_, native->id));
  // The alert is a window of the program on the compositor: a light box on the dark desktop
  // (some 30,000 pixels of it; the pointer is a few dozen).
  EXPECT_TRUE(WaitUntil([&] { return rig_->BrightPixels() > bright_before + 10000; }))
      << "no alert on the screen";
  // Checked only once the alert is up: by then the refusal has been handled, and an unchanged mode
  // is not merely one that has yet to change.
  EXPECT_EQ(rig_->State().CurrentMode("LVDS1")->id, "1920x1080@60.000");
  EXPECT_EQ(ReadFile(RecentModesFile()), before);
  EXPECT_FALSE(program_->Ending());
}

TEST_F(GnomeProgram, TheCommandLineListsAndSwitchesWithoutATray) {
  StartRig(testing::NestedRig(2, kModes));
  // Launch is not called here: the commands need only the rig's environment.
  const CommandResult listed = RunCommand({QOZVAR_E2E_PROGRAM, "list"}, environment_);
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  // The star marks the mode in use. The text is a fragment, so later lines of the list are not
  // checked here.
  EXPECT_NE(listed.output.find("Built-in display (LVDS1)\n    960x540 - HiDPI @ 60 Hz\n"
                               "  * 1920x1080 - Native @ 60 Hz\n"),
            std::string::npos)
      << listed.output;

  const CommandResult set =
      RunCommand({QOZVAR_E2E_PROGRAM, "set", "LVDS2", "960x540:HiDPI"}, environment_);
  EXPECT_EQ(set.exit_status, 0) << set.output;
  // Read without waiting: the change must be in place when the command returns, and must outlast
  // its process.
  EXPECT_EQ(rig_->State().LogicalMonitorOf("LVDS2")->scale, 2.0) << rig_->GdbusState();
  EXPECT_EQ(rig_->State().LogicalMonitorOf("LVDS1")->scale, 1.0);
}

// Uses no rig. The bus and Wayland addresses lead into a fresh scratch folder where nothing
// listens.
TEST(GnomeProgramSession, AWaylandSessionWithoutASupportedCompositorEndsWithOneLine) {
  const testing::ScratchFolder runtime("wayland-session");
  const CommandResult result = RunCommand(
      {QOZVAR_E2E_PROGRAM}, {{"PATH", std::getenv("PATH")},
                             {"HOME", runtime.Path()},
                             {"XDG_RUNTIME_DIR", runtime.Path()},
                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime / "bus"},
                             {"WAYLAND_DISPLAY", "wayland-0"}});
  EXPECT_EQ(result.exit_status, 1);
  // Compares the whole output, so any extra line, such as a library's warning, fails the test.
  EXPECT_EQ(result.output,
            "qoz-var: this Wayland session offers no display configuration that qoz-var supports "
            "(GNOME, KDE Plasma and wlroots compositors such as sway); QOZVAR_BACKEND=x11 "
            "tries Xwayland anyway\n");
}

}  // namespace
}  // namespace qozvar::e2e
