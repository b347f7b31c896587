// RecordRecentMode, and the recent-modes file as SaveRecentModes writes it and
// LoadRecentModes reads it.
#include "display/recent_modes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <map>
#include <thread>

#include "display/display_catalogue.h"
#include "display/restore_last_modes.h"
#include "display_rig.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

using Keys = std::vector<std::string>;

// The arguments of one RecordRecentMode call, without the display and the save choice.
struct Mode {
  std::int64_t width, height, pixel_width, pixel_height;
  const char16_t* label;
  double refresh_hz;
};

// The tests name these modes by index, so their order matters. Modes 0 and 5 differ only in pixel
// height, 1964 against 0, which is enough to give them different keys.
const Mode kModes[] = {
    {1512, 982, 3024, 1964, u"HiDPI", 120},  {1800, 1169, 3600, 2338, u"HiDPI", 120},
    {1920, 1080, 1920, 1080, u"Native", 60}, {2560, 1440, 2560, 1440, u"Native", 144},
    {1280, 720, 1280, 720, u"Scaled", 60},   {1512, 982, 3024, 0, u"HiDPI", 120},
};

// Records a mode for display 1 with kLater, so only the list in memory changes and no file is
// written.
void Record(DisplayRig& rig, int index) {
  const Mode& m = kModes[index];
  RecordRecentMode(rig.state, 1, m.width, m.height, m.pixel_width, m.pixel_height, m.label,
                   SaveRecentModesFile::kLater, m.refresh_hz);
}

// Builds the expected keys with MakeModeKey itself, in the order of the indices. These tests
// therefore check which modes are listed and where, not how a key is spelled.
Keys KeysOf(std::initializer_list<int> indices) {
  Keys keys;
  for (int i : indices) {
    const Mode& m = kModes[i];
    keys.push_back(ToUtf8(
        MakeModeKey(m.width, m.height, m.pixel_width, m.pixel_height, m.label, m.refresh_hz)));
  }
  return keys;
}

// In the third case the list is 2, 1, 0 after three records; recording 0 again lifts it out and
// puts it first, giving 0, 2, 1. In the fourth, recording 4 pushes out 0, the oldest of five.
TEST(RecordRecentMode, KeepsTheFourModesChosenLastMostRecentFirst) {
  const struct {
    const char* what;
    std::vector<int> records;
    Keys expected;
  } cases[] = {
      {"first record makes the list", {2}, KeysOf({2})},
      {"recording the first again changes nothing", {0, 1, 1}, KeysOf({1, 0})},
      {"the third moves to the front", {0, 1, 2, 0}, KeysOf({0, 2, 1})},
      {"a fifth drops the oldest", {0, 1, 2, 3, 4}, KeysOf({4, 3, 2, 1})},
      {"seeded and real pixel heights are two modes", {5, 0}, KeysOf({0, 5})},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh rig, or it would start with the modes recorded by the case before.
    DisplayRig rig;
    for (int index : c.records) Record(rig, index);
    EXPECT_EQ(rig.RecentKeys(u"1"), c.expected) << c.what;
  }
}

// AddRecentMode appends as it is told, while RecordRecentMode looks for an entry to replace. The
// sizes and rate are equal in all three entries, so the label decides: the German text for Native
// is taken over by the new entry, while another kind's label and an unknown text stay behind it in
// their old order.
TEST(RecordRecentMode, TakesTheEntryOfALabelInAnotherLanguageForTheSameMode) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Nativ", 60);    // German
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Scaled", 60);   // another kind
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Natural", 60);  // no label's text
  Record(rig, 2);
  EXPECT_EQ(rig.RecentKeys(u"1"),
            (Keys{"1920x1080@1920x1080:Native:60", "1920x1080@1920x1080:Scaled:60",
                  "1920x1080@1920x1080:Natural:60"}));
}

// Of the two equal entries one is taken out and the new one goes to the front, so two remain.
// Removing both would leave one, removing none would leave three.
TEST(RecordRecentMode, RemovesOnlyTheFirstEntryWithTheSameKey) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);  // a loaded duplicate
  Record(rig, 2);
  EXPECT_EQ(rig.RecentKeys(u"1"), KeysOf({2, 2}));
}

TEST(RecordRecentMode, SavesWhenAskedTo) {
  DisplayRig rig;
  Record(rig, 0);
  // FileSizeOf gives -1 for a file that does not exist, which shows that kLater wrote nothing.
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -1);
  // The negative display id also checks that the list is filed under the signed text "-1".
  RecordRecentMode(rig.state, -1, 1920, 1080, 1920, 1080, u"Native", SaveRecentModesFile::kNow,
                   60.0);
  EXPECT_EQ(ReadWholeFile(rig.state.paths.recent_modes_file).substr(0, 4), "\xEF\xBB\xBF\n");
  EXPECT_EQ(rig.state.modes.recent_mode_lists.count(u"-1"), 1u);
}

TEST(SaveRecentModes, WritesGroupsOfSixFieldValuesWithTwoDecimalRates) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1512, 982, 3024, 1964, u"HiDPI", 120.0);
  rig.AddRecentMode(u"1", 1800, 1169, 3600, 2338, u"HiDPI", 120.0);
  SaveRecentModes(rig.state);  // the folder is made as well
  EXPECT_EQ(ReadWholeFile(rig.state.paths.recent_modes_file),
            "\xEF\xBB\xBF\n"
            "[Recent_1]\n"
            "mode_1 = 1512|982|3024|1964|HiDPI|120.00\n"
            "mode_2 = 1800|1169|3600|2338|HiDPI|120.00\n"
            "count = 2\n");

  // The second half checks a negative display key, a rate cut to two decimals (59.94005994005994
  // becomes 59.94) and a list without modes.
  rig.state.modes.recent_mode_lists.clear();
  rig.AddRecentMode(u"-5", 1440, 900, 2880, 0, u"HiDPI", 59.94005994005994);
  // The subscript alone inserts an empty list for display 9, which must still be written as a
  // group with count = 0.
  rig.state.modes.recent_mode_lists[u"9"];
  SaveRecentModes(rig.state);
  // The two groups may be written in either order, so they are sorted before the comparison.
  EXPECT_EQ(WithGroupsSorted(ReadWholeFile(rig.state.paths.recent_modes_file)),
            "\xEF\xBB\xBF\n"
            "[Recent_-5]\n"
            "mode_1 = 1440|900|2880|0|HiDPI|59.94\n"
            "count = 1\n"
            "[Recent_9]\n"
            "count = 0\n");
}

// The four bytes are the three of the UTF-8 byte order mark and one line feed.
TEST(SaveRecentModes, WritesTheFourByteEmptyFileForNoLists) {
  DisplayRig rig;
  SaveRecentModes(rig.state);
  EXPECT_EQ(ReadWholeFile(rig.state.paths.recent_modes_file), "\xEF\xBB\xBF\n");
}

// The file-size limit makes every write past 8 bytes fail, as a full disk would.
class FileSizeLimit {
 public:
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignoring the signal
  // first makes the write return an error instead. The limit holds for the whole process, so an
  // object of this class should live only around the save under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the saved values keeps the hard limit unchanged, so the destructor can raise
    // the soft limit again without special rights.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the signal handler comes back, so that no write can meet the low
  // limit with the default handler in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST(SaveRecentModes, KeepsThePreviousFileWhenTheNewOneCannotBeWritten) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);
  SaveRecentModes(rig.state);
  const std::string previous = ReadWholeFile(rig.state.paths.recent_modes_file);

  // A second mode makes the new content differ from the old, so a file that was replaced or cut
  // short would show.
  rig.AddRecentMode(u"1", 1280, 720, 1280, 720, u"Native", 60);
  {
    // The inner block ends the limit before the checks and before the save that has to succeed.
    FileSizeLimit limit(8);
    SaveRecentModes(rig.state);
  }
  EXPECT_EQ(ReadWholeFile(rig.state.paths.recent_modes_file), previous);

  // The failed save must not get in the way of a later one: the list in memory still holds both
  // modes, and the added one is written as mode_2.
  SaveRecentModes(rig.state);
  EXPECT_NE(ReadWholeFile(rig.state.paths.recent_modes_file).find("mode_2 = 1280|720"),
            std::string::npos);
}

// Two commands at once, each as a command runs: lock, load, switch (here: a pause in the first
// one, which the second one meets), record and save, unlock. Neither drops the other's choice.
TEST(LockRecentModesFile, CommandsRunningAtOnceKeepEachOthersChoices) {
  DisplayRig first;
  DisplayRig second;
  // Each rig has its own scratch folder, so the second is pointed at the first one's file to make
  // both compete for the same lock.
  second.state.paths.recent_modes_file = first.state.paths.recent_modes_file;
  // Tells the main thread that the first command has locked and loaded, so the second cannot get
  // the lock first.
  std::promise<void> first_loaded;
  std::thread first_command([&] {
    LockRecentModesFile(first.state);
    LoadRecentModes(first.state);
    first_loaded.set_value();
    // Holds the lock long enough for the second command to run into it. Without the lock, the
    // second would load before display 1's choice is saved, and one save would then overwrite the
    // other.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RecordRecentMode(first.state, 1, 1920, 1080, 1920, 1080, u"Native", SaveRecentModesFile::kNow,
                     60.0);
    UnlockRecentModesFile(first.state);
  });
  first_loaded.get_future().wait();
  LockRecentModesFile(second.state);
  // Loading has to come after locking: only then does this list contain the first command's
  // choice, which the save below writes out again with its own.
  LoadRecentModes(second.state);
  RecordRecentMode(second.state, 2, 1280, 720, 1280, 720, u"Native", SaveRecentModesFile::kNow,
                   60.0);
  UnlockRecentModesFile(second.state);
  first_command.join();

  // A third rig reads the file afresh, so the check rests on what was saved and not on either
  // command's memory.
  DisplayRig reader;
  reader.state.paths.recent_modes_file = first.state.paths.recent_modes_file;
  LoadRecentModes(reader.state);
  EXPECT_EQ(reader.RecentKeys(u"1"), Keys{"1920x1080@1920x1080:Native:60"});
  EXPECT_EQ(reader.RecentKeys(u"2"), Keys{"1280x720@1280x720:Native:60"});
}

// The tray's saves wait for a command that holds the file, so they never land between its load
// and its save.
TEST(SaveRecentModes, WaitsForACommandThatHoldsTheFile) {
  DisplayRig command;
  DisplayRig tray;
  tray.state.paths.recent_modes_file = command.state.paths.recent_modes_file;
  const std::string& path = command.state.paths.recent_modes_file;
  LockRecentModesFile(command.state);
  // The list is filled before the thread starts, so the two threads never touch the tray's state
  // at the same time.
  tray.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);
  std::thread tray_save([&] { EXPECT_TRUE(SaveRecentModes(tray.state)); });
  // Gives the tray's save time to reach the lock. If the thread is slower than this, the next
  // check still passes, so the pause can hide a fault but cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(FileSizeOf(path), -1) << "saved while the command held the file";
  command.AddRecentMode(u"2", 1280, 720, 1280, 720, u"Native", 60);
  // The holder of the lock can save without waiting for itself, as a command does between locking
  // and unlocking.
  EXPECT_TRUE(SaveRecentModes(command.state));
  UnlockRecentModesFile(command.state);
  tray_save.join();
  // After the join the tray's save has gone through, so its group for display 1 must be in the
  // file.
  EXPECT_NE(ReadWholeFile(path).find("[Recent_1]"), std::string::npos);
}

// Each display key with its mode keys, for comparing what a file loads to.
std::map<std::string, Keys> LoadedLists(const std::string& content) {
  // Writes the content as raw bytes and loads it. The folder is made first, since here no save has
  // made it.
  DisplayRig rig;
  MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
  WriteWholeFile(rig.state.paths.recent_modes_file, content);
  // Loading must replace the lists, not add to them: this one would turn up in every result if it
  // survived.
  rig.AddRecentMode(u"stale", 1, 1, 1, 1, u"Native", 60);
  LoadRecentModes(rig.state);
  std::map<std::string, Keys> lists;
  for (const auto& [key, list] : rig.state.modes.recent_mode_lists)
    lists[ToUtf8(key)] = rig.RecentKeys(key);
  return lists;
}

// The count decides whether a group is kept at all, and the entries decide what is in it. A count
// that is 0, missing or not a number drops the display, while a usable count with only invalid
// entries leaves it with an empty list. A count above four reads four, and a missing mode_1 does
// not stop mode_2 from being read.
TEST(LoadRecentModes, ReadsWhatTheFileHoldsAndSkipsWhatIsDamaged) {
  using Lists = std::map<std::string, Keys>;
  using namespace std::string_literals;
  // The content is a std::string because the last case holds a zero byte, which would end a plain
  // C string; its s suffix keeps the full length. That case also puts count before mode_1, and its
  // six empty fields give no valid mode.
  const struct {
    const char* what;
    std::string content;
    Lists expected;
  } cases[] = {
      {"an empty file", "", {}},
      {"count 7 reads four",
       "[Recent_1]\nmode_1 = 1|1|1|1|Native|60\nmode_2 = 2|2|2|2|Native|60\n"
       "mode_3 = 3|3|3|3|Native|60\nmode_4 = 4|4|4|4|Native|60\nmode_5 = 5|5|5|5|Native|60\n"
       "count = 7\n",
       {{"1",
         {"1x1@1x1:Native:60", "2x2@2x2:Native:60", "3x3@3x3:Native:60", "4x4@4x4:Native:60"}}}},
      {"a missing mode_1",
       "[Recent_1]\nmode_2 = 1920|1080|1920|1080|Native|60.00\ncount = 2\n",
       {{"1", {"1920x1080@1920x1080:Native:60"}}}},
      {"width 0 skipped, five fields give rate 0",
       "[Recent_2]\nmode_1 = 0|1080|1920|1080|Native|60.00\nmode_2 = 1440|900|2880|0|HiDPI\n"
       "count = 2\n",
       {{"2", {"1440x900@2880x0:HiDPI:60"}}}},
      {"letter case of the prefix counts, Recent_ alone gives the empty key",
       "[recent_1]\nmode_1 = 1|1|1|1|Native|60\ncount = 1\n"
       "[Recent_]\nmode_1 = 2|2|2|2|Native|60\ncount = 1\n",
       {{"", {"2x2@2x2:Native:60"}}}},
      {"the second group of a name replaces the first",
       "[Recent_1]\nmode_1 = 1|1|1|1|Native|60\ncount = 1\n"
       "[Recent_1]\nmode_1 = 2|2|2|2|Native|60\ncount = 1\n",
       {{"1", {"2x2@2x2:Native:60"}}}},
      {"count 0 or no number drops the group",
       "[Recent_1]\nmode_1 = 1|1|1|1|Native|60\ncount = 0\n"
       "[Recent_2]\nmode_1 = 1|1|1|1|Native|60\ncount = many\n"
       "[Recent_3]\nmode_1 = 1|1|1|1|Native|60\n",
       {}},
      {"only invalid values leave an empty list",
       "[Recent_4]\nmode_1 = junk\ncount = 1\n",
       {{"4", {}}}},
      {"binary bytes and a header without its bracket",
       "\x01\xff[\x00=|||\n[Recent_1\ncount = 1\nmode_1 = |||||\n"s,
       {{"1", {}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadedLists(c.content), c.expected) << c.what;
}

// A missing file counts as no recent modes, so what was in memory before goes too.
TEST(LoadRecentModes, EmptiesTheListsWhenThereIsNoFile) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1920, 1080, 1920, 1080, u"Native", 60);
  LoadRecentModes(rig.state);
  EXPECT_TRUE(rig.state.modes.recent_mode_lists.empty());
}

TEST(RecentModesFile, ReadsBackWhatWasSavedWithTheRateRoundedToTwoDecimals) {
  DisplayRig rig;
  rig.AddRecentMode(u"1", 1440, 900, 2880, 0, u"HiDPI", 59.94005994005994);
  rig.AddRecentMode(u"1", 1512, 982, 3024, 1964, u"HiDPI", 120.0);
  rig.AddRecentMode(u"-2", 1920, 1080, 1920, 1080, u"Native", 60.0);
  SaveRecentModes(rig.state);
  // This has to be a copy, since loading replaces the lists it is compared with.
  const RecentModeLists saved = rig.state.modes.recent_mode_lists;
  LoadRecentModes(rig.state);

  ASSERT_EQ(rig.state.modes.recent_mode_lists.size(), saved.size());
  for (const auto& [key, list] : saved) {
    const std::list<RecentMode>& loaded = rig.state.modes.recent_mode_lists.at(key);
    // Equal sizes are required before the walk below, which advances both lists together and would
    // otherwise run past the end of the loaded one.
    ASSERT_EQ(loaded.size(), list.size());
    auto it = loaded.begin();
    for (const RecentMode& mode : list) {
      // The keys match although the rate lost decimals, because a key holds the whole rounded
      // rate: 59.94005994005994 and 59.94 both give 60.
      EXPECT_EQ(it->key, mode.key);
      EXPECT_EQ(it->pixel_height, mode.pixel_height);
      EXPECT_EQ(it->label, mode.label);
      // Rounding to two decimals moves a rate by at most half a hundredth.
      EXPECT_NEAR(it->refresh_hz, mode.refresh_hz, 0.005);
      ++it;
    }
  }
  EXPECT_EQ(rig.state.modes.recent_mode_lists.at(u"1").front().refresh_hz, 59.94);
}

// Ids earlier releases gave: 7 is now 1, 8 is now 2, 9 is now 3.
TEST(AdoptFormerRecentModes, MovesTheModesKeptUnderAFormerIdOnceTheDisplayIsSeen) {
  const struct {
    const char* what;
    std::vector<std::u16string> kept;  // display keys with a recent mode before
    std::vector<std::u16string> after;
    bool saved;
  } cases[] = {
      {"the former id's modes move", {u"7"}, {u"1"}, true},
      {"the display's own modes win and the former ones stay", {u"1", u"7"}, {u"1", u"7"}, false},
      {"every display moves its own", {u"7", u"8"}, {u"1", u"2"}, true},
      {"a display without a former id keeps nothing of another", {u"9"}, {u"9"}, false},
      {"nothing kept, nothing saved", {}, {}, false},
  };
  for (const auto& c : cases) {
    FakeDisplay first = MakeDisplay(1, FakeMode{1920, 1080, 60});
    first.former_id = 7;
    FakeDisplay second = MakeDisplay(2, FakeMode{1920, 1080, 60});
    second.former_id = 8;
    // Display 3 gets no former id, so modes kept under 9 must stay where they are.
    DisplayRig rig({first, second, MakeDisplay(3, FakeMode{1920, 1080, 60})});
    for (const std::u16string& key : c.kept) {
      rig.AddRecentMode(key, 1280, 720, 1280, 720, u"Native", 60);
    }
    // Called for its side effect: listing the displays is what moves the modes from a former id to
    // the present one.
    ActiveDisplays(rig.state);
    std::vector<std::u16string> after;
    for (const auto& [key, list] : rig.state.modes.recent_mode_lists) {
      // Empty lists are left out, so it makes no difference whether a former key is erased or just
      // emptied.
      if (!list.empty()) after.push_back(key);
    }
    // Sorted so that the comparison does not depend on the order in which the map is walked.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after) << c.what;
    // A missing file gives -1, so this holds only if the move was saved.
    EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file) > 0, c.saved) << c.what;
    if (c.saved) {
      // Each kept key started with one mode, so the total shows that none was lost or doubled on
      // the way.
      EXPECT_EQ(rig.RecentKeys(u"1").size() + rig.RecentKeys(u"2").size(), c.kept.size());
    }
  }
}

// Here the display is not lit, and it is WithUnlitDisplays that finds it and moves its modes, with
// no call to ActiveDisplays by the test. Starting from an empty list of displays, it must return
// just display 3.
TEST(AdoptFormerRecentModes, AnUnlitDisplayTakesItsModesWhenTheRestoreSeesIt) {
  FakeDisplay dark = MakeDisplay(3, FakeMode{1920, 1080, 60}, {FakeMode{1920, 1080, 60}});
  dark.lit = false;
  dark.former_id = 9;
  DisplayRig rig({dark});
  rig.AddRecentMode(u"9", 1920, 1080, 1920, 1080, u"Native", 60);
  EXPECT_EQ(WithUnlitDisplays(rig.state, {}), std::vector<DisplayId>{3});
  EXPECT_EQ(rig.RecentKeys(u"3").size(), 1u);
  EXPECT_TRUE(rig.RecentKeys(u"9").empty());
}

}  // namespace
}  // namespace qozvar::testing
