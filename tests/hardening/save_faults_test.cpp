// The recent-modes file survives every fault a save can meet: a read-only folder, a full disk,
// a folder that is a file, and the program killed in the middle of writing. Afterwards the
// previous file is there byte for byte, and the next save works once the fault is gone. A save
// that fails says so: the tray beeps once and writes one line naming the file and the error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/recent_modes.h"
#include "display_rig.h"
#include "services/files.h"
#include "tmpfs_mount.h"

namespace qozvar::testing {
namespace {

constexpr std::size_t kSmallDiskBytes = 16 * 1024;

// The names in a folder, sorted, so that a test can see what a failed save left behind.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

void AddModes(DisplayRig& rig, int how_many) {
  for (int i = 0; i < how_many; ++i) {
    rig.AddRecentMode(u"1", 800 + 16 * i, 600 + 9 * i, 1600 + 32 * i, 1200 + 18 * i, u"HiDPI", 60);
  }
}

enum class Fault { kReadOnlyFolder, kDiskFull };

struct FaultCase {
  const char* name;
  Fault fault;
  const char* error;  // as the line names it
};

// A save that fails, as the tray meets it: what it wrote on standard error.
std::string FailingSave(DisplayRig& rig) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveRecentModes(rig.state));
  return ::testing::internal::GetCapturedStderr();
}

void ExpectSaidOnce(DisplayRig& rig, const std::string& said, const std::string& error) {
  const std::string failure =
      "the recent modes were not saved to " + rig.state.paths.recent_modes_file + ": " + error;
  EXPECT_EQ(rig.state.modes.save_error, error);
  EXPECT_EQ(said, "qoz-var: " + failure + "\n");
  EXPECT_EQ(rig.app().Beeps(), 1);
}

class SaveUnderFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SaveUnderFault, KeepsThePreviousFileAndSavesOnceTheFaultIsGone) {
  DisplayRig rig;
  const std::string folder = rig.folder.Path() + "Preferences/";
  ASSERT_TRUE(MakeDirectory(folder));
  TmpfsMount disk(folder, kSmallDiskBytes);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Error();
  const std::string& path = rig.state.paths.recent_modes_file;

  AddModes(rig, 1);
  SaveRecentModes(rig.state);
  const std::string previous = ReadWholeFile(path);
  ASSERT_FALSE(previous.empty());
  AddModes(rig, 3);
  const RecentModeLists wanted = rig.state.modes.recent_mode_lists;

  const std::string filler = folder + "filler";
  if (GetParam().fault == Fault::kReadOnlyFolder) {
    ASSERT_TRUE(disk.SetReadOnly(true));
  } else {
    ASSERT_TRUE(disk.FillWith(filler));
  }
  ExpectSaidOnce(rig, FailingSave(rig), GetParam().error);
  EXPECT_EQ(ReadWholeFile(path), previous);
  EXPECT_EQ(rig.state.modes.recent_mode_lists.at(u"1").size(), wanted.at(u"1").size());

  if (GetParam().fault == Fault::kReadOnlyFolder) {
    ASSERT_TRUE(disk.SetReadOnly(false));
  } else {
    ASSERT_TRUE(RemoveFile(filler));
  }
  EXPECT_EQ(FolderEntries(folder),
            (std::vector<std::string>{"com.tamo.QozVar.prefs", "com.tamo.QozVar.prefs.lock"}))
      << "the failed save left a file behind";
  EXPECT_TRUE(SaveRecentModes(rig.state));
  EXPECT_EQ(rig.state.modes.save_error, "");
  EXPECT_EQ(rig.app().Beeps(), 1);
  DisplayRig reader;
  reader.state.paths.recent_modes_file = path;
  LoadRecentModes(reader.state);
  EXPECT_EQ(reader.RecentKeys(u"1"), rig.RecentKeys(u"1"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveUnderFault,
    ::testing::Values(FaultCase{"ReadOnlyFolder", Fault::kReadOnlyFolder, "Read-only file system"},
                      FaultCase{"DiskFull", Fault::kDiskFull, "No space left on device"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SaveRecentModes, LeavesAFileStandingWhereTheFolderShouldBeAsItWas) {
  DisplayRig rig;
  const std::string blocker = rig.folder.Path() + "Preferences";
  WriteWholeFile(blocker, "not a folder");
  AddModes(rig, 2);

  ExpectSaidOnce(rig, FailingSave(rig), "Not a directory");
  EXPECT_EQ(ReadWholeFile(blocker), "not a folder");
  EXPECT_EQ(rig.state.modes.recent_mode_lists.at(u"1").size(), 2u);

  ASSERT_TRUE(RemoveFile(blocker));
  SaveRecentModes(rig.state);
  EXPECT_NE(ReadWholeFile(rig.state.paths.recent_modes_file).find("count = 2"), std::string::npos);
}

TEST(SaveRecentModes, SaysOnceThatAFolderStandsWhereTheFileShouldBe) {
  DisplayRig rig;
  ASSERT_TRUE(MakeDirectory(FolderOf(rig.state.paths.recent_modes_file)));
  ASSERT_TRUE(MakeDirectory(rig.state.paths.recent_modes_file));
  AddModes(rig, 1);
  ExpectSaidOnce(rig, FailingSave(rig), "Is a directory");
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -2);
}

// A child saves two contents in turn, telling the parent after each save; the parent kills it
// with SIGKILL after a varying number of saves, while the next save is under way.
TEST(SaveRecentModes, KilledMidSaveLeavesTheOldOrTheNewFileWhole) {
  DisplayRig rig;
  const std::string& path = rig.state.paths.recent_modes_file;
  AddModes(rig, 1);
  const RecentModeLists first = rig.state.modes.recent_mode_lists;
  SaveRecentModes(rig.state);
  const std::string first_bytes = ReadWholeFile(path);
  AddModes(rig, 3);
  const RecentModeLists second = rig.state.modes.recent_mode_lists;
  SaveRecentModes(rig.state);
  const std::string second_bytes = ReadWholeFile(path);
  ASSERT_NE(first_bytes, second_bytes);

  constexpr int kKills = 30;
  for (int kill_round = 0; kill_round < kKills; ++kill_round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      for (unsigned n = 0;; ++n) {
        rig.state.modes.recent_mode_lists = n % 2 == 0 ? first : second;
        SaveRecentModes(rig.state);
        if (write(progress[1], "s", 1) != 1) _exit(1);
      }
    }
    close(progress[1]);
    char saved = 0;
    for (int n = 0; n <= kill_round % 5; ++n) ASSERT_EQ(read(progress[0], &saved, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string now = ReadWholeFile(path);
    ASSERT_TRUE(now == first_bytes || now == second_bytes)
        << "after kill " << kill_round << " the file holds " << now.size() << " other bytes";
  }

  // A kill between creating the temporary file and renaming it leaves that file behind: the
  // proof that the kills did land in the middle of saves.
  int left_behind = 0;
  for (const std::string& name : FolderEntries(FolderOf(path))) {
    if (name.rfind(".com.tamo.QozVar.prefs.", 0) == 0) ++left_behind;
  }
  RecordProperty("kills_inside_a_write", left_behind);
  std::printf("%d of %d kills landed inside a write\n", left_behind, kKills);

  rig.state.modes.recent_mode_lists = first;
  SaveRecentModes(rig.state);
  EXPECT_EQ(ReadWholeFile(path), first_bytes);
}

}  // namespace
}  // namespace qozvar::testing
