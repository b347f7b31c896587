// The recent-modes file as the installed program meets it: many `qoz-var set` at once without a
// tray, each loading, switching and saving, none of them dropping what another one recorded
// meanwhile; and saves that fail, which a command and the tray both report.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "e2e_fixture.h"
#include "hardening/tmpfs_mount.h"

namespace qozvar::e2e {
namespace {

constexpr int kTrials = 10;
constexpr int kSetsPerDisplay = 25;

struct Display {
  std::string connector;
  std::vector<std::string> modes;  // chosen in turn
  std::string id;                  // as the recent-modes file names it
};

// The first entry of a display's group in the recent-modes file, as "WIDTHxHEIGHT".
std::string FirstRecentSize(const std::string& file, const std::string& id) {
  const std::string header = "[Recent_" + id + "]\nmode_1 = ";
  const auto at = file.find(header);
  if (at == std::string::npos) return "(none)";
  const auto start = at + header.size();
  const std::string value = file.substr(start, file.find('\n', start) - start);
  const auto bar = value.find('|');
  return value.substr(0, bar) + "x" + value.substr(bar + 1, value.find('|', bar + 1) - bar - 1);
}

class RecentModesFileTest : public EndToEnd {
 protected:
  CommandResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{ProgramUnderTest()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, desktop_->environment(), std::chrono::seconds(50));
  }

  void ReadIds(std::vector<Display>& displays) {
    const CommandResult listed = Run({"list", "--json"});
    ASSERT_EQ(listed.exit_status, 0) << listed.output;
    const QJsonArray listing = QJsonDocument::fromJson(QByteArray::fromStdString(listed.output))
                                   .object()[u"displays"]
                                   .toArray();
    for (Display& display : displays) {
      for (const QJsonValue& entry : listing) {
        if (entry[u"connector"].toString().toStdString() == display.connector) {
          display.id = std::to_string(entry[u"id"].toInteger());
        }
      }
      ASSERT_FALSE(display.id.empty()) << listed.output;
    }
  }
};

// The newest mode of a display is the one it runs once every process has ended; the file must
// name it first, for both displays, after every trial.
TEST_F(RecentModesFileTest, FiftySetsAtOnceKeepEveryDisplaysNewestModeFirst) {
  StartDesktop({.watcher = false});
  std::vector<Display> displays = {{"DUMMY0", {"1280x720", "1920x1080"}, ""},
                                   {"DUMMY1", {"1024x768", "1280x720"}, ""}};
  ReadIds(displays);

  int lost = 0;
  int trials_with_a_loss = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::vector<CommandResult> results(displays.size() * kSetsPerDisplay);
    std::vector<std::thread> runs;
    for (std::size_t n = 0; n < results.size(); ++n) {
      const Display& display = displays[n % displays.size()];
      const std::string& mode = display.modes[(n / displays.size() + trial) % display.modes.size()];
      runs.emplace_back([&, n, mode] { results[n] = Run({"set", display.connector, mode}); });
    }
    for (std::thread& run : runs) run.join();
    for (const CommandResult& result : results) {
      ASSERT_EQ(result.exit_status, 0) << "trial " << trial << ": " << result.output;
    }

    const std::string file = ReadFile(RecentModesFile());
    const std::vector<XrandrOutput> outputs = Outputs();
    const int lost_before = lost;
    for (const Display& display : displays) {
      const XrandrOutput* output = FindOutput(outputs, display.connector);
      ASSERT_TRUE(output && output->CurrentMode()) << display.connector;
      const std::string running = std::to_string(output->CurrentMode()->width) + "x" +
                                  std::to_string(output->CurrentMode()->height);
      const std::string first = FirstRecentSize(file, display.id);
      if (first != running) ++lost;
      EXPECT_EQ(first, running) << "trial " << trial << ", " << display.connector << ":\n" << file;
    }
    if (lost > lost_before) ++trials_with_a_loss;
  }
  RecordProperty("lost_newest_modes", lost);
  std::printf("%d of %d newest modes not first in the file, in %d of %d trials\n", lost,
              kTrials * static_cast<int>(displays.size()), trials_with_a_loss, kTrials);
}

enum class SaveFault { kFolderInThePlace, kFullDisk };

// A 64 KiB file system, filled, or a folder of the file's name; nothing when the fault cannot be
// made here (a tmpfs needs root).
std::optional<std::string> MakeSaveFault(SaveFault fault, const std::filesystem::path& config_home,
                                         std::unique_ptr<testing::TmpfsMount>& disk) {
  std::filesystem::create_directories(config_home);
  if (fault == SaveFault::kFolderInThePlace) {
    std::filesystem::create_directory(config_home / "com.tamo.QozVar.prefs");
    return "Is a directory";
  }
  disk = std::make_unique<testing::TmpfsMount>(config_home.string(), 64 * 1024);
  if (!disk->Mounted() || !disk->FillWith((config_home / "filler").string())) return std::nullopt;
  return "No space left on device";
}

// The switch is made; the command says in one line that it was not saved and why.
TEST_F(RecentModesFileTest, ASetThatCannotSaveEndsWithStatusSixAndOneLine) {
  StartDesktop({.watcher = false});
  const struct {
    SaveFault fault;
    const char* what;
    std::string mode;
  } cases[] = {
      {SaveFault::kFolderInThePlace, "a folder in the file's place", "1024x768"},
      {SaveFault::kFullDisk, "a full disk", "1280x720"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(desktop_->config_home());
    std::unique_ptr<testing::TmpfsMount> disk;
    const std::optional<std::string> error = MakeSaveFault(c.fault, desktop_->config_home(), disk);
    if (!error) {
      std::printf("%s: cannot be made here\n", c.what);
      continue;
    }
    const CommandResult set = Run({"set", "DUMMY1", c.mode});
    EXPECT_EQ(set.exit_status, 6) << c.what << ": " << set.output;
    EXPECT_EQ(set.output, "qoz-var: the recent modes were not saved to " +
                              RecentModesFile().string() + ": " + *error + "\n")
        << c.what;
    const std::vector<XrandrOutput> outputs = Outputs();
    EXPECT_EQ(FindOutput(outputs, "DUMMY1")->CurrentMode()->name, c.mode) << c.what;
  }
}

// The tray has no caller to answer: one line on standard error for each save that fails.
TEST_F(RecentModesFileTest, TheTraySaysOnceForEachSaveThatFails) {
  StartDesktop();
  std::unique_ptr<testing::TmpfsMount> disk;
  MakeSaveFault(SaveFault::kFolderInThePlace, desktop_->config_home(), disk);
  Launch();
  const std::string line = "qoz-var: the recent modes were not saved to " +
                           RecentModesFile().string() + ": Is a directory\n";
  const auto lines_said = [&] {
    const std::string log = program_->Log();
    int lines = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    return lines;
  };
  // A mode never kept asks first; only a kept one is recorded and saved. The second is the mode
  // the display ran at launch, in its recent list already, and asks nothing.
  Choose({"DUMMY1", "1024x768 - Native @ 60 Hz"});
  KeepNewMode();
  EXPECT_TRUE(WaitUntil([&] { return lines_said() == 1; })) << program_->Log();
  Choose({"DUMMY1", "1280x720 - Native @ 60 Hz"});
  EXPECT_TRUE(WaitUntil([&] { return lines_said() == 2; })) << program_->Log();
  const std::vector<XrandrOutput> outputs = Outputs();
  EXPECT_EQ(FindOutput(outputs, "DUMMY1")->CurrentMode()->name, "1280x720");
  EXPECT_EQ(QuitByMenu(), 0);
  EXPECT_EQ(lines_said(), 3) << "the save at Quit\n" << program_->Log();
}

}  // namespace
}  // namespace qozvar::e2e
