// The command line: list, set and restore with and without the tray, one tray per session, a
// display that comes back in its last chosen mode, hostile arguments, the way to the session bus
// and the wait for the tray.

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

// What the command printed holds nothing a terminal would act on but its line ends.
bool HoldsNoControls(const std::string& output) {
  return std::ranges::none_of(output, [](char c) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative, fall below 0x20
    // and count as a control. As unsigned char the bytes of UTF-8 text pass.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

// The processes (not zombies) whose environment names this home: whatever a command started that
// outlives it. A daemon keeps the environment of the process that started it.
std::vector<std::string> ProcessesOfHome(const std::filesystem::path& home) {
  const std::string wanted = "HOME=" + home.string();
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (!std::ranges::all_of(pid, [](char c) { return c >= '0' && c <= '9'; })) continue;
    // A process may end between the listing and this read. ReadFile then gives an empty text, no
    // state is found in it and the entry is skipped.
    const std::string stat = ReadFile(entry.path() / "stat");
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // ") ". In "12 (a) b) S 1" the match that counts is the one before S, so the search runs from
    // the end.
    const auto state_at = stat.rfind(") ");
    if (state_at == std::string::npos || stat[state_at + 2] == 'Z') continue;
    const std::string environ = ReadFile(entry.path() / "environ");
    std::string_view rest = environ;
    while (!rest.empty()) {
      const std::string_view variable = rest.substr(0, rest.find('\0'));
      if (variable == wanted) {
        std::string command = ReadFile(entry.path() / "cmdline");
        std::ranges::replace(command, '\0', ' ');
        // The process id comes first so that std::stoi can read it back from the entry: it stops
        // at the space.
        found.push_back(pid + " " + command);
        break;
      }
      // The 1 steps over the NUL that ends a variable. The last one may lack it, and removing more
      // than the view holds would be undefined, hence the minimum.
      rest.remove_prefix(std::min(variable.size() + 1, rest.size()));
    }
  }
  return found;
}

// A process the test started that has no parent here (a daemon): ended by its id at the end
// of the test, whatever happens on the way.
struct EndedOnExit {
  pid_t pid;
  ~EndedOnExit() { kill(pid, SIGTERM); }
};

// The machine's id as D-Bus reads it; empty when it has none.
std::string MachineId() {
  for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string id = ReadFile(path);
    id.erase(std::remove(id.begin(), id.end(), '\n'), id.end());
    if (id.size() == 32) return id;
  }
  return {};
}

// The status items the desktop's tray watcher knows.
qsizetype RegisteredItems(const QDBusConnection& bus) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                     "org.freedesktop.DBus.Properties", "Get");
  call << QString("org.kde.StatusNotifierWatcher") << QString("RegisteredStatusNotifierItems");
  const QDBusMessage reply = bus.call(call);
  // Get wraps the property in a variant, so it is unwrapped before the list is read. An error
  // reply yields default values on the way and counts as 0 items.
  return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList().size();
}

// Runs the program under test as a command on the fixture's desktop and compares its output, its
// exit status, the modes xrandr reports and the recent-modes file. StartDesktop has to come before
// Run, which reads desktop_, and ReadDummy1Id before FirstRecentInFile, which looks for the
// section named by that id.
class CommandLine : public EndToEnd {
 protected:
  CommandResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{ProgramUnderTest()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, desktop_->environment());
  }

  std::string CurrentModeOf(const std::string& output) const {
    const std::vector<XrandrOutput> outputs = Outputs();
    const XrandrOutput* found = FindOutput(outputs, output);
    return found && found->CurrentMode() ? found->CurrentMode()->name : "(none)";
  }

  // The first recent entry of a display in the recent-modes file.
  std::string FirstRecentInFile() const {
    // Expects mode_1 right below the section's heading. From "mode_1 =
    // 1024|768|1024|768|Native|60.00" it returns what follows "= " up to the line end. Without
    // such a section the whole file is returned, so that a failed comparison prints it.
    const std::string text = ReadFile(RecentModesFile());
    const auto at = text.find("[Recent_" + id_of_dummy1_ + "]\nmode_1 = ");
    if (at == std::string::npos) return text;
    const auto start = text.find("= ", at) + 2;
    return text.substr(start, text.find('\n', start) - start);
  }

  // Takes the id from the JSON list; `set` accepts it as DISPLAY, and it names the display's
  // section in the recent-modes file. The method returns void because the ASSERT macros need that;
  // a failed one leaves this method, not the calling test.
  void ReadDummy1Id() {
    const CommandResult listed = Run({"list", "--json"});
    ASSERT_EQ(listed.exit_status, 0) << listed.output;
    const QJsonArray displays = QJsonDocument::fromJson(QByteArray::fromStdString(listed.output))
                                    .object()[u"displays"]
                                    .toArray();
    for (const QJsonValue& display : displays) {
      if (display[u"connector"].toString() == u"DUMMY1") {
        id_of_dummy1_ = std::to_string(display[u"id"].toInteger());
      }
    }
    ASSERT_FALSE(id_of_dummy1_.empty()) << listed.output;
  }

  std::string id_of_dummy1_;
};

TEST_F(CommandLine, ListShowsWhatXrandrReportsAsTextAndAsJson) {
  StartDesktop({.watcher = false});
  const XrandrOutput dummy1 = *FindOutput(Outputs(), "DUMMY1");
  const CommandResult text = Run({"list"});
  ASSERT_EQ(text.exit_status, 0) << text.output;
  // The text is cut at DUMMY1's heading so that an equal mode line of DUMMY0 cannot satisfy the
  // searches. Without the heading, substr gets npos and throws, which fails the test.
  const std::string block = text.output.substr(text.output.find("DUMMY1 (DUMMY1)\n"));
  for (const XrandrMode& mode : dummy1.modes) {
    const std::string line = (mode.current ? "  * " : "    ") + MenuTitleOf(dummy1, mode) + "\n";
    EXPECT_NE(block.find(line), std::string::npos) << line << "in\n" << text.output;
  }
  EXPECT_NE(block.find("  Most recent display modes:\n    " +
                       MenuTitleOf(dummy1, *dummy1.CurrentMode()) + "\n"),
            std::string::npos)
      << block;

  const CommandResult json = Run({"list", "--json"});
  ASSERT_EQ(json.exit_status, 0) << json.output;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.output), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.output;
  const QJsonArray displays = document.object()[u"displays"].toArray();
  ASSERT_EQ(displays.size(), 2);
  const QJsonObject second = displays[1].toObject();
  EXPECT_EQ(second[u"name"].toString(), u"DUMMY1");
  EXPECT_EQ(second[u"connector"].toString(), u"DUMMY1");
  EXPECT_FALSE(second[u"builtin"].toBool());
  const QJsonArray modes = second[u"modes"].toArray();
  EXPECT_EQ(static_cast<std::size_t>(modes.size()), dummy1.modes.size());
  // One mode has to be marked current: the counter catches none as well as two. Rates are compared
  // within 0.01, since xrandr prints two decimals: 60.317 still agrees with 60.32.
  int current = 0;
  for (const QJsonValue& mode : modes) {
    EXPECT_EQ(mode[u"label"].toString(), u"Native");
    if (!mode[u"current"].toBool()) continue;
    ++current;
    EXPECT_EQ(mode[u"width"].toInteger(), dummy1.CurrentMode()->width);
    EXPECT_NEAR(mode[u"refresh_hz"].toDouble(), dummy1.CurrentMode()->refresh_hz, 0.01);
  }
  EXPECT_EQ(current, 1);
}

TEST_F(CommandLine, SetWithoutTrayByNameConnectorAndIdSwitchesAndSaves) {
  StartDesktop({.watcher = false});
  ReadDummy1Id();
  struct Case {
    std::string display;
    std::string mode;
    std::string xrandr_mode;
    std::string saved;
  };
  // The cases run in order on one desktop, and each picks a mode other than the one running, so a
  // set that did nothing would show. The rate need not be typed in full: 60.3 finds the mode saved
  // as 60.32.
  const Case cases[] = {
      {"DUMMY1", "1024x768", "1024x768", "1024|768|1024|768|Native|60.00"},
      {id_of_dummy1_, "800x600@60.3", "800x600", "800|600|800|600|Native|60.32"},
      {"DUMMY1", "1280x720@60:Native", "1280x720", "1280|720|1280|720|Native|60.00"},
  };
  for (const Case& c : cases) {
    const CommandResult set = Run({"set", c.display, c.mode});
    EXPECT_EQ(set.exit_status, 0) << c.display << " " << c.mode << ": " << set.output;
    EXPECT_EQ(set.output, "");
    EXPECT_EQ(CurrentModeOf("DUMMY1"), c.xrandr_mode) << c.mode;
    EXPECT_EQ(FirstRecentInFile(), c.saved) << c.mode;
  }
  EXPECT_EQ(CurrentModeOf("DUMMY0"), "1920x1080");
}

TEST_F(CommandLine, EachFailureEndsWithItsStatusAndOneLineNamingWhatThereIs) {
  StartDesktop({.watcher = false});
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output_start;
  };
  // The status tells the kinds of failure apart: 2 for arguments that cannot be read, 1 for a
  // question without a tray to ask it, 3 for an unknown display, 4 for an unknown mode and,
  // further down, 5 for an X display that does not open.
  const Case cases[] = {
      {{"set", "DUMMY1"}, 2, "qoz-var: set needs DISPLAY and MODE"},
      {{"set", "--confirm", "DUMMY1", "1024x768"},
       1,
       "qoz-var: --confirm asks in the tray, and no tray runs; nothing was switched"},
      {{"set", "DUMMY1", "wide"}, 2, "qoz-var: MODE 'wide' is not WIDTHxHEIGHT"},
      {{"set", "HDMI-9", "1024x768"}, 3, "qoz-var: no display 'HDMI-9'; displays: DUMMY0 (DUMMY0"},
      {{"set", "DUMMY1", "1600x900"},
       4,
       "qoz-var: no mode '1600x900' on DUMMY1; modes: 800x600@60.32:Native, "},
  };
  for (const Case& c : cases) {
    const CommandResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_status, c.status) << result.output;
    EXPECT_EQ(result.output.rfind(c.output_start, 0), 0u) << result.output;
    // The first line feed has to be the last character, which means exactly one line. An empty
    // output would pass here, as both sides are then the largest size_t, but it fails the prefix
    // check before.
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  }
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile()));

  Environment no_display = desktop_->environment();
  no_display["DISPLAY"] = ":9999";
  const CommandResult none = RunCommand({ProgramUnderTest(), "list"}, no_display);
  EXPECT_EQ(none.exit_status, 5) << none.output;
  EXPECT_EQ(none.output, "qoz-var: cannot open the X display \":9999\"\n");
}

TEST_F(CommandLine, RestorePutsADisplayBackIntoItsLastChosenMode) {
  StartDesktop({.watcher = false});
  ASSERT_EQ(Run({"set", "DUMMY1", "1024x768"}).exit_status, 0);
  // xrandr changes the mode without the program, so the file still names 1024x768 as the last
  // choice. No mode was chosen for DUMMY0, which has to stay as it is.
  desktop_->Xrandr({"--output", "DUMMY1", "--mode", "800x600"});
  const CommandResult restored = Run({"restore"});
  EXPECT_EQ(restored.exit_status, 0) << restored.output;
  EXPECT_EQ(CurrentModeOf("DUMMY1"), "1024x768");
  EXPECT_EQ(CurrentModeOf("DUMMY0"), "1920x1080");
}

TEST_F(CommandLine, ASecondTrayPrintsThatOneRunsAndEndsWithoutTouchingAnything) {
  StartDesktop();
  Launch();
  // Without arguments the program starts as a tray. This one has to end by itself: had it stayed,
  // RunCommand would kill it at the time limit and give -1.
  const CommandResult second = Run({});
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.output, "qoz-var is already running\n");
  EXPECT_FALSE(std::filesystem::exists(RecentModesFile()));
  EXPECT_EQ(RegisteredItems(*bus_), 1) << "one icon only";
  EXPECT_EQ(QuitByMenu(), 0);
}

TEST_F(CommandLine, SetWhileTheTrayRunsGoesThroughItsMenuAndItsFile) {
  StartDesktop();
  Launch();
  const CommandResult set = Run({"set", "DUMMY1", "1024x768"});
  EXPECT_EQ(set.exit_status, 0) << set.output;
  EXPECT_EQ(CurrentModeOf("DUMMY1"), "1024x768");
  std::optional<DisplaySubmenu> submenu;
  EXPECT_TRUE(WaitUntil([&] {
    submenu = SubmenuOf("DUMMY1");
    return submenu && !submenu->recent.empty() &&
           submenu->recent.front().title == "1024x768 - Native @ 60 Hz";
  })) << MenuDump();
  const CommandResult listed = Run({"list"});
  EXPECT_NE(listed.output.find("  * 1024x768 - Native @ 60 Hz\n"), std::string::npos)
      << listed.output;
  EXPECT_EQ(QuitByMenu(), 0);
  // The tray has ended, so the command lists the displays alone here. Its id has to be the one
  // under which the tray wrote the section, or FirstRecentInFile does not find it.
  ReadDummy1Id();
  EXPECT_EQ(FirstRecentInFile(), "1024|768|1024|768|Native|60.00");
}

TEST_F(CommandLine, ADisplaySwitchedOffAndOnInAnotherModeComesBackInItsLastChosenMode) {
  StartDesktop();
  Launch();
  ASSERT_EQ(Run({"set", "DUMMY1", "1024x768"}).exit_status, 0);
  desktop_->Xrandr({"--output", "DUMMY1", "--off"});
  // The tray has to notice the loss first. Were the display back before that, the tray could take
  // it for one that stayed, and those are left in their mode.
  ASSERT_TRUE(WaitUntil([&] { return !SubmenuOf("DUMMY1").has_value(); })) << MenuDump();
  desktop_->Xrandr({"--output", "DUMMY1", "--mode", "800x600", "--right-of", "DUMMY0"});
  EXPECT_TRUE(WaitUntil([&] { return CurrentModeOf("DUMMY1") == "1024x768"; }))
      << CurrentModeOf("DUMMY1");
  EXPECT_EQ(CurrentModeOf("DUMMY0"), "1920x1080") << "a display that stayed is not touched";
  EXPECT_TRUE(program_->Log().empty()) << program_->Log();
  EXPECT_EQ(QuitByMenu(), 0);
}

// Bytes outside UTF-8 once aborted the command in libdbus (status 134); an escape sequence in
// an argument reached the terminal raw in the error line. With the tray and without it.
TEST_F(CommandLine, ArgumentsOutsideUtf8OrWithControlsEndWithTheirStatusAndOneEscapedLine) {
  StartDesktop();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output_start;
  };
  // The arguments hold the raw bytes, the expected lines their escaped form: byte 0xFF has to be
  // printed as the four characters \xFF. Where both arguments are bad, as with \xFF and wide, MODE
  // is judged first and the status is 2, not 3.
  const Case cases[] = {
      {{"set", "\xFF\xFE", "1280x720"},
       3,
       "qoz-var: no display '\\xFF\\xFE': DISPLAY is not UTF-8 text\n"},
      {{"set", "DUMMY1", "1280x720\xFF"}, 2, "qoz-var: MODE '1280x720\\xFF' is not WIDTHxHEIGHT"},
      {{"set", "\xFF", "wide"}, 2, "qoz-var: MODE 'wide' is not WIDTHxHEIGHT"},
      {{"set", "\x1B[31mred", "1024x768"},
       3,
       "qoz-var: no display '\\x1B[31mred'; displays: DUMMY0 (DUMMY0"},
      {{"set", "DUMMY1", "\x1B]0;owned\x07"}, 2, "qoz-var: MODE '\\x1B]0;owned\\x07' is not"},
      {{"\x1B[2J"}, 2, "qoz-var: unknown command '\\x1B[2J'"},
  };
  // Both rounds expect the same statuses and lines, so the answer may not depend on whether a tray
  // runs. The tray started in the second round stays for QuitByMenu at the end.
  for (const bool tray : {false, true}) {
    if (tray) Launch();
    for (const Case& c : cases) {
      const CommandResult result = Run(c.arguments);
      const std::string shown = (tray ? "with the tray: " : "without: ") + result.output;
      EXPECT_EQ(result.exit_status, c.status) << shown;
      EXPECT_EQ(result.output.rfind(c.output_start, 0), 0u) << shown;
      EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << shown;
      EXPECT_TRUE(HoldsNoControls(result.output)) << shown;
    }
  }
  EXPECT_EQ(CurrentModeOf("DUMMY1"), "1280x720");
  EXPECT_EQ(QuitByMenu(), 0);
}

// libdbus, given no session bus address, starts one through dbus-launch (dbus-x11), which
// outlives the command. The command starts none: without a bus there is no tray to ask.
TEST_F(CommandLine, WithoutASessionBusAddressNoBusIsStartedAndNothingOutlivesTheCommand) {
  StartDesktop({.watcher = false});
  Environment no_bus = desktop_->environment();
  no_bus.erase("DBUS_SESSION_BUS_ADDRESS");
  const CommandResult listed = RunCommand({ProgramUnderTest(), "list"}, no_bus);
  EXPECT_EQ(listed.exit_status, 0) << listed.output;
  EXPECT_NE(listed.output.find("DUMMY1 (DUMMY1)\n"), std::string::npos) << listed.output;
  const std::filesystem::path home = no_bus.at("HOME");
  const std::vector<std::string> left = ProcessesOfHome(home);
  EXPECT_TRUE(left.empty()) << "still running: " << testing::PrintToString(left);
  EXPECT_FALSE(std::filesystem::exists(home / ".dbus" / "session-bus"));
  // What the command left behind is ended here, by its id.
  for (const std::string& process : left) kill(std::stoi(process), SIGTERM);
}

// Without DBUS_SESSION_BUS_ADDRESS the command finds the bus that dbus-launch announces on the X
// display, as libdbus would, and asks the tray there: the tray's file gets the choice, and the
// command's own folder stays empty.
TEST_F(CommandLine, WithoutASessionBusAddressTheBusTheXDisplayAnnouncesLeadsToTheTray) {
  const std::string machine = MachineId();
  if (machine.empty()) GTEST_SKIP() << "this machine has no D-Bus machine id";
  StartDesktop({.watcher = false});
  // This is a second bus beside the desktop's own. With --fork the command returns while the
  // daemon runs on, having printed the address on one line and its process id on the next.
  const CommandResult started = RunCommand(
      {"dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"},
      desktop_->environment());
  ASSERT_EQ(started.exit_status, 0) << started.output;
  const std::string address = started.output.substr(0, started.output.find('\n'));
  const EndedOnExit bus{std::stoi(started.output.substr(address.size() + 1))};
  const std::string selection =
      "_DBUS_SESSION_BUS_SELECTION_" + std::string(getpwuid(getuid())->pw_name) + "_" + machine;
  // TrayProgram serves here to keep a process: an X selection lapses when its owner disconnects,
  // so the announcer has to live until the command has run.
  TrayProgram announcer({QOZVAR_DESKTOP_TOOLS_DIR "/qozvar-xtool", "announce", selection,
                         "_DBUS_SESSION_BUS_ADDRESS", address},
                        desktop_->folder(), desktop_->environment());
  ASSERT_TRUE(WaitUntil([&] { return announcer.Log() == "announced\n"; })) << announcer.Log();
  Launch({{"DBUS_SESSION_BUS_ADDRESS", address}});
  Environment bus_env = desktop_->environment();
  bus_env["DBUS_SESSION_BUS_ADDRESS"] = address;
  // The tray has to own its name before the command asks for it. Otherwise the command could find
  // no tray and switch by itself.
  ASSERT_TRUE(WaitUntil([&] {
    return RunCommand({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                       "string:com.tamo.QozVar"},
                      bus_env)
               .output.find("boolean true") != std::string::npos;
  })) << program_->Log();

  Environment command_env = desktop_->environment();
  command_env.erase("DBUS_SESSION_BUS_ADDRESS");
  const std::filesystem::path elsewhere = desktop_->folder() / "elsewhere";
  // A folder of its own shows who saved the choice: the tray writes to RecentModesFile, while the
  // command by itself would write here.
  command_env["XDG_CONFIG_HOME"] = elsewhere;
  const CommandResult set =
      RunCommand({ProgramUnderTest(), "set", "DUMMY1", "1024x768"}, command_env);
  EXPECT_EQ(set.exit_status, 0) << set.output;
  EXPECT_EQ(CurrentModeOf("DUMMY1"), "1024x768");
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(RecentModesFile()).find("1024|768|1024|768|Native") != std::string::npos;
  })) << ReadFile(RecentModesFile());
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "com.tamo.QozVar.prefs"));

  // SIGTERM takes the place of the menu here. Status 0 means that the tray handled the signal, as
  // a process killed by it gives -1.
  program_->Terminate();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

// A stopped tray once held a command for 120 s; it gets 5 s, and the command says so.
TEST_F(CommandLine, ACommandWaitsAtMostFiveSecondsForAStoppedTrayAndSaysSo) {
  StartDesktop();
  Launch();
  // A stopped process keeps its connection and its bus name but answers nothing, so the command
  // finds a tray and has to give up by its own clock.
  kill(program_->pid(), SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  const CommandResult listed = Run({"list"});
  const auto waited = std::chrono::steady_clock::now() - start;
  // The tray is woken before the checks, whatever they find: stopped, it could not act on
  // QuitByMenu.
  kill(program_->pid(), SIGCONT);
  EXPECT_EQ(listed.exit_status, 1) << listed.output;
  EXPECT_EQ(listed.output, "qoz-var: the running qoz-var did not answer within 5 s\n");
  EXPECT_LT(waited, std::chrono::seconds(20));
  EXPECT_EQ(QuitByMenu(), 0);
}

}  // namespace
}  // namespace qozvar::e2e
