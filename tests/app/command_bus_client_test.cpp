// The command line's way to the running tray: the session bus it finds without starting one,
// the bounded wait, and its reading of a List() answer.
#include "app/command_bus_client.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "platform/fake/fake_platform.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

namespace qozvar::testing {
namespace {

// A display listing 1920x1080 at 60 and at 59.94 Hz, running the first; its seeded recent entry
// is that mode. Through the tray, whose JSON carries no recent titles, `qoz-var list` prints
// what it prints without the tray: the menu's titles, two decimals for the twins.
TEST(ListingFromJson, GivesTheRecentModesTheTitlesOfTheListingWithoutTheTray) {
  FakeDisplay display;
  display.id = 6;
  display.name = "Office Monitor";
  display.current = FakeMode{1920, 1080, 60.0};
  display.modes = {FakeMode{1920, 1080, 60.0}, FakeMode{1920, 1080, 59.94},
                   FakeMode{1280, 720, 60.0}};
  FakePlatform fake({display});
  ProgramState state(fake.Services());
  LoadLanguageTable(state, LanguageTableFor(u"en"));
  state.modes.mode_list_options = std::make_unique<ModeListOptions>();
  BuildDisplayList(state);

  const std::vector<ListedDisplay> here = DescribeDisplays(state);
  const std::string heading = ToUtf8(Localized(state, TextId::kMostRecentModes));
  const std::string text = ListingText(here, heading);
  ASSERT_NE(text.find("  Most recent display modes:\n    1920x1080 - Native @ 60.00 Hz\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ListingText(ListingFromJson(state, ListingJson(here)), heading), text);
  ReleaseDisplayList(state);
}

// A unix socket that accepts connections and never answers, as a stopped bus daemon does.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             listen(fd_, 4) == 0;
  }
  ~SilentSocket() { close(fd_); }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

struct Announcement {
  std::string selection;
  std::string property;
  bool asked = false;
};

SelectionOwnerText Announcing(Announcement& seen, std::string address) {
  return [&seen, address](const std::string& selection, const std::string& property) {
    seen = {selection, property, true};
    return address;
  };
}

TEST(SessionBusAddress, TakesTheSessionsAddressTheUserBusOrTheAnnouncedOneAndNeverAutolaunch) {
  ScratchFolder runtime;
  const SilentSocket user_bus(runtime / "bus");
  ASSERT_TRUE(user_bus.bound());
  ScratchFolder empty;
  const auto folder = [](const ScratchFolder& f) {
    return f.Path().substr(0, f.Path().size() - 1);
  };
  struct Case {
    const char* session;  // DBUS_SESSION_BUS_ADDRESS; null: unset
    std::string runtime;  // XDG_RUNTIME_DIR
    std::string announced;
    std::string address;
    bool asks_x;
  };
  const Case cases[] = {
      {"unix:path=/run/bus", folder(runtime), "unix:path=/x", "unix:path=/run/bus", false},
      {"unix:path=/a;autolaunch:;tcp:host=b,port=1", "", "", "unix:path=/a;tcp:host=b,port=1",
       false},
      {nullptr, folder(runtime), "unix:path=/x", "unix:path=" + runtime / "bus", false},
      {nullptr, folder(empty), "unix:path=/x", "unix:path=/x", true},
      {"autolaunch:", "", "unix:path=/x", "unix:path=/x", true},
      {nullptr, "", "autolaunch:", "", true},
      {nullptr, "", "", "", true},
  };
  for (const Case& c : cases) {
    const ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", c.session);
    const ScopedVariable runtime_dir("XDG_RUNTIME_DIR", c.runtime.c_str());
    Announcement seen;
    EXPECT_EQ(SessionBusAddress(Announcing(seen, c.announced)), c.address) << c.address;
    // Asked only with a machine id to name the selection by, as dbus-launch names it.
    if (!seen.asked) {
      EXPECT_FALSE(c.asks_x && (Exists("/etc/machine-id") || Exists("/var/lib/dbus/machine-id")));
      continue;
    }
    EXPECT_TRUE(c.asks_x) << c.address;
    const std::string prefix =
        "_DBUS_SESSION_BUS_SELECTION_" + std::string(getpwuid(getuid())->pw_name) + "_";
    EXPECT_EQ(seen.selection.rfind(prefix, 0), 0u) << seen.selection;
    EXPECT_EQ(seen.selection.size(), prefix.size() + 32) << seen.selection;
    EXPECT_EQ(seen.property, "_DBUS_SESSION_BUS_ADDRESS");
  }
  const ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", nullptr);
  const ScopedVariable runtime_dir("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(SessionBusAddress(nullptr), "");
}

// A bus that takes the connection and never answers (a stopped daemon) holds the command for the
// tray's wait, not for libdbus' 25 s, and the command says so.
TEST(AskRunningTray, GivesUpOnASilentBusAfterTheWaitAndSaysSo) {
  ScratchFolder folder;
  const SilentSocket bus(folder / "bus");
  ASSERT_TRUE(bus.bound());
  CommandLine line;
  line.kind = CommandKind::kList;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<CommandReply> reply =
      AskRunningTray(line, "unix:path=" + folder / "bus", CommandTextsFor(u"en"));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, CommandStatus::kRefused);
  EXPECT_EQ(reply->text, "the session bus did not answer within 5 s");
  EXPECT_LT(waited, 4 * kTrayWait);
}

TEST(AskRunningTray, FindsNoTrayWhereThereIsNoBus) {
  ScratchFolder folder;
  CommandLine line;
  line.kind = CommandKind::kList;
  EXPECT_FALSE(AskRunningTray(line, "", CommandTextsFor(u"en")));
  EXPECT_FALSE(AskRunningTray(line, "unix:path=" + folder / "none", CommandTextsFor(u"en")));
}

}  // namespace
}  // namespace qozvar::testing
