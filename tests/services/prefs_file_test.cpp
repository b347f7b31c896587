/*
 * Pins down how PrefsFile behaves through its interface and the exact bytes it leaves on disk.
 * Most tests put bytes at a path in a scratch folder, open or create the file there, edit it,
 * close it and compare the bytes. Order of calls matters: the top section is current right after
 * opening, selecting a group or taking a scan step moves that position, and reads and writes act
 * on it. Edits reach the disk at PrefsClose or in the destructor, which the later tests rely on
 * when they disturb the path before closing.
 */
#include "services/prefs_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "services/test_support.h"
#include "services/text.h"

namespace qozvar {
namespace {

using testing::MakeNode;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The mark has a line to itself: three bytes and a line feed, which is also all that a saved file
// without content holds.
constexpr std::string_view kBom = "\xEF\xBB\xBF\n";

class PrefsFileTest : public ::testing::Test {
 protected:
  // Writes bytes to the file, opens it, applies the edit, closes, and returns the file's bytes.
  std::string Resaved(std::string_view bytes, const std::function<void(PrefsFile&)>& edit) {
    WriteBytes(path_, bytes);
    PrefsFile prefs;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(prefs.PrefsOpen(path_));
    edit(prefs);
    EXPECT_TRUE(prefs.PrefsClose());
    return ReadBytes(path_);
  }

  // Every group's name, in the order a scan visits them.
  static std::vector<std::string> GroupNames(PrefsFile& prefs) {
    std::vector<std::string> names;
    // The scan moves the current group, so the last group visited is the current one when this
    // returns.
    EXPECT_TRUE(prefs.PrefsBeginGroupScan());
    while (prefs.PrefsNextGroup()) names.push_back(ToUtf8(prefs.PrefsGroupName()));
    return names;
  }

  ScratchFolder folder_;
  // Built from folder_, so it must stay declared after it.
  const std::string path_ = folder_ / "com.tamo.QozVar.prefs";
};

TEST_F(PrefsFileTest, WritesTheExactBytesOfOneGroup) {
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsCreate(path_));
  // False means that the group does not exist yet; the write below is what adds its header.
  EXPECT_FALSE(prefs.PrefsSelectGroup(u"G"));
  prefs.PrefsWriteText(u"k", u"v");
  EXPECT_TRUE(prefs.PrefsClose());
  // Spelled out without kBom, so that this also checks the constant the other tests compare with.
  EXPECT_EQ(ReadBytes(path_), "\xEF\xBB\xBF\x0A\x5B\x47\x5D\x0A\x6B\x20\x3D\x20\x76\x0A");
}

TEST_F(PrefsFileTest, SavesACreatedFileWithoutWritesAsFourBytesWithoutGroups) {
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsCreate(path_));
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(ReadBytes(path_), kBom);
  // The same object can open a file again after PrefsClose.
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  EXPECT_TRUE(GroupNames(prefs).empty());
}

TEST_F(PrefsFileTest, ReopensASavedFileWithTheSameGroupsPairsAndOrder) {
  {
    PrefsFile prefs;
    ASSERT_TRUE(prefs.PrefsCreate(path_));
    prefs.PrefsSelectGroup(u"Recent_69733382");
    prefs.PrefsWriteText(u"mode_1", u"1512|982|3024|1964|HiDPI|120.00");
    prefs.PrefsWriteInteger(u"count", 1);
    prefs.PrefsSelectGroup(u"Recent_-2");
    // The lowest value has no positive counterpart in 64 bits, so code that formats or parses by
    // negating would overflow here.
    prefs.PrefsWriteInteger(u"count", std::numeric_limits<std::int64_t>::min());
    prefs.PrefsWriteText(u"name", u"caf\u00E9 \U0001F600");
  }  // the destructor saves
  const std::string saved = ReadBytes(path_);
  EXPECT_EQ(saved, std::string(kBom) +
                       "[Recent_69733382]\nmode_1 = 1512|982|3024|1964|HiDPI|120.00\ncount = 1\n"
                       "[Recent_-2]\ncount = -9223372036854775808\nname = caf\xC3\xA9 "
                       "\xF0\x9F\x98\x80\n");

  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  EXPECT_EQ(GroupNames(prefs), (std::vector<std::string>{"Recent_69733382", "Recent_-2"}));
  // Nothing was selected here: the scan in GroupNames ended on Recent_-2, so this is its count and
  // not the 1 of the first group.
  EXPECT_EQ(prefs.PrefsReadInteger(u"count", 0), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(prefs.PrefsReadText(u"name", u""), u"caf\u00E9 \U0001F600");
  ASSERT_TRUE(prefs.PrefsSelectGroup(u"Recent_69733382"));
  EXPECT_EQ(prefs.PrefsReadText(u"mode_1", u""), u"1512|982|3024|1964|HiDPI|120.00");
  prefs.PrefsWriteInteger(u"count", 1);  // an unchanged value still counts as a change
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(ReadBytes(path_), saved);
}

// A hand-edited file: every liberty of the reading syntax, and how it is written back.
TEST_F(PrefsFileTest, AcceptsHandEditedLinesAndWritesThemInTheCanonicalForm) {
  // Without a byte order mark, and with all three line endings: CR LF, LF and a lone CR.
  const std::string edited =
      "; kept\r\n"
      ";no space\r\n"
      "top=1\r\n"
      "\r\n\r\n"
      "   \t[ spaced name ] ignored = after\n"
      "tight=v\n"
      "  wide   =   v   \n"
      "eq = a=b = c\n"
      "#hash = 1\n"
      "bare words  \n"
      "next = line\n"
      "= no key\n"
      "[unclosed\r"
      "k = v\r";
  PrefsFile prefs;
  WriteBytes(path_, edited);
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  // Blanks inside the brackets belong to the name, text after the closing bracket is dropped, and
  // a missing bracket ends the name at the line's end.
  EXPECT_EQ(GroupNames(prefs), (std::vector<std::string>{" spaced name ", "unclosed"}));
  ASSERT_TRUE(prefs.PrefsSelectGroup(u" SPACED name "));
  EXPECT_EQ(prefs.PrefsReadText(u"tight", u"?"), u"v");
  // The read drops the trailing blanks, yet the saved line below still has them: they stay in the
  // stored value.
  EXPECT_EQ(prefs.PrefsReadText(u"wide", u"?"), u"v");
  // Only the first "=" separates key from value.
  EXPECT_EQ(prefs.PrefsReadText(u"eq", u"?"), u"a=b = c");
  EXPECT_EQ(prefs.PrefsReadText(u"#hash", u"?"), u"1");
  // A line without "=" is a key with an empty value, so it counts as present and the default is
  // not used.
  EXPECT_EQ(prefs.PrefsReadText(u"bare words", u"?"), u"");
  EXPECT_EQ(prefs.PrefsReadText(u"next", u"?"), u"line");
  EXPECT_EQ(prefs.PrefsReadText(u"", u"?"), u"no key");
  EXPECT_EQ(prefs.PrefsReadText(u"top", u"?"), u"?");  // in the top section only
  prefs.PrefsClose();

  // The top section is current after opening, so this changes the existing pair in place. The save
  // then normalises the rest: LF endings, no blank lines, one space on each side of the separator
  // and after ";", and closed brackets.
  EXPECT_EQ(Resaved(edited, [](PrefsFile& p) { p.PrefsWriteInteger(u"top", 2); }),
            std::string(kBom) +
                "; kept\n"
                "; no space\n"
                "top = 2\n"
                "[ spaced name ]\n"
                "tight = v\n"
                "wide = v   \n"
                "eq = a=b = c\n"
                "#hash = 1\n"
                "bare words = \n"
                "next = line\n"
                " = no key\n"
                "[unclosed]\n"
                "k = v\n");
}

TEST_F(PrefsFileTest, ReadsAFileWithoutByteOrderMarkAsLatin1) {
  // Without the mark each byte is one character, so C3 A9 reads as two; after the mark the same
  // bytes are UTF-8 for the single U+00E9.
  WriteBytes(path_, "k = \xC3\xA9\n");
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  EXPECT_EQ(prefs.PrefsReadText(u"k", u""), u"\u00C3\u00A9");
  prefs.PrefsClose();

  WriteBytes(path_, std::string(kBom) + "k = \xC3\xA9\n");
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  EXPECT_EQ(prefs.PrefsReadText(u"k", u""), u"\u00E9");
}

TEST_F(PrefsFileTest, MatchesNamesWithoutRegardToAsciiLetterCase) {
  // A key takes the spelling of its last write, while a selected header keeps its own. The byte C9
  // is read as Latin-1 and therefore saved as the UTF-8 pair C3 89.
  const std::string saved = Resaved("[Recent_1]\nMode_1 = a\n[\xC9]\nk = 1\n", [](PrefsFile& p) {
    EXPECT_TRUE(p.PrefsSelectGroup(u"recent_1"));
    EXPECT_EQ(p.PrefsReadText(u"MODE_1", u""), u"a");
    p.PrefsWriteText(u"mODE_1", u"b");
    EXPECT_TRUE(p.PrefsSelectGroup(u"\u00C9"));
    // This leaves a missing group pending, but no write follows, so the saved file has no trace of
    // it.
    EXPECT_FALSE(p.PrefsSelectGroup(u"\u00E9"));  // only A to Z fold
  });
  EXPECT_EQ(saved, std::string(kBom) + "[Recent_1]\nmODE_1 = b\n[\xC3\x89]\nk = 1\n");
}

TEST_F(PrefsFileTest, FindsTheFirstOfRepeatedNamesAndScansEveryHeader) {
  WriteBytes(path_, "[G]\nk = 1\nk = 2\n[g]\nk = 3\n");
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  ASSERT_TRUE(prefs.PrefsSelectGroup(u"G"));
  EXPECT_EQ(prefs.PrefsReadInteger(u"k", 0), 1);
  // Selecting by name stops at the first matching header; the scan goes by position and so also
  // reaches [g], giving 1 and then 3.
  ASSERT_TRUE(prefs.PrefsBeginGroupScan());
  std::vector<std::int64_t> values;
  while (prefs.PrefsNextGroup()) values.push_back(prefs.PrefsReadInteger(u"k", 0));
  EXPECT_EQ(values, (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(prefs.PrefsGroupName(), u"g");  // a failed step keeps the last group
}

TEST_F(PrefsFileTest, ReadsIntegersAsTheLeadingDecimalNumber) {
  WriteBytes(path_,
             "a = 42abc\nb = \v -7\nc = abc\nd = +8\ne = 99999999999999999999\n"
             "f = -99999999999999999999\ng = $ff\n");
  // Blanks before the sign are skipped, parsing stops at the first non-digit (42abc gives 42), and
  // numbers out of range are clamped to the nearest 64-bit limit.
  const struct {
    std::u16string_view key;
    std::int64_t value;
  } cases[] = {
      {u"a", 42},
      {u"b", -7},
      {u"c", 0},
      {u"d", 8},
      {u"e", std::numeric_limits<std::int64_t>::max()},
      {u"f", std::numeric_limits<std::int64_t>::min()},
      {u"g", 0},
      {u"missing", -99},
  };
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  // The default of -99 tells an absent key from one without a number: "abc" and "$ff" exist and
  // give 0, and only "missing" gives -99.
  for (const auto& c : cases)
    EXPECT_EQ(prefs.PrefsReadInteger(c.key, -99), c.value) << ToUtf8(c.key);
}

TEST_F(PrefsFileTest, KeepsAMissingGroupPendingUntilTheFirstWrite) {
  const std::string saved = Resaved("top = 1\n[A]\nk = 1\n", [](PrefsFile& p) {
    EXPECT_FALSE(p.PrefsSelectGroup(u"First"));
    EXPECT_FALSE(p.PrefsSelectGroup(u"B"));  // replaces the pending "First"
    // A pending group reads as empty; the lookup does not fall back to the top section, where top
    // is 1.
    EXPECT_EQ(p.PrefsReadText(u"top", u"default"), u"default");
    p.PrefsWriteText(u"x", u"1");
    p.PrefsWriteText(u"y", u"2");
    // The first write made B real, so selecting it now succeeds, and x is then replaced in place
    // ahead of y.
    EXPECT_TRUE(p.PrefsSelectGroup(u"b"));
    p.PrefsWriteText(u"x", u"3");
    EXPECT_TRUE(p.PrefsSelectGroup(u""));
    p.PrefsWriteText(u"new_top", u"4");
    EXPECT_TRUE(p.PrefsSelectGroup(u"A"));
    p.PrefsWriteText(u"j", u"5");
  });
  // New pairs go to the end of their own section, not of the file, and a new group goes last.
  // "First" was never written to, so it is absent.
  EXPECT_EQ(saved,
            std::string(kBom) + "top = 1\nnew_top = 4\n[A]\nk = 1\nj = 5\n[B]\nx = 3\ny = 2\n");
}

TEST_F(PrefsFileTest, PutsTopSectionPairsFirstWhenTheFileBeginsWithAGroup) {
  // The pair must go before the first header; after it, the next load would count it as part of A.
  const std::string saved = Resaved("[A]\n", [](PrefsFile& p) { p.PrefsWriteText(u"top", u"1"); });
  EXPECT_EQ(saved, std::string(kBom) + "top = 1\n[A]\n");
}

TEST_F(PrefsFileTest, WritesAValueWithALineBreakUnchanged) {
  const std::string saved =
      Resaved("", [](PrefsFile& p) { p.PrefsWriteText(u"k", u"one\ntwo = 2"); });
  EXPECT_EQ(saved, std::string(kBom) + "k = one\ntwo = 2\n");
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  // The break split the value into two lines on disk, so loading gives k only the part before it.
  EXPECT_EQ(prefs.PrefsReadText(u"k", u""), u"one");
}

TEST_F(PrefsFileTest, CreatesAFileThatCouldNotBeOpenedOnlyWhenWrittenTo) {
  PrefsFile prefs;
  EXPECT_FALSE(prefs.PrefsOpen(path_));
  // A failed open still remembers the path: reads give defaults, and a close without writes
  // creates nothing.
  EXPECT_EQ(prefs.PrefsReadInteger(u"k", 5), 5);
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{});

  EXPECT_FALSE(prefs.PrefsOpen(path_));
  EXPECT_FALSE(prefs.PrefsSelectGroup(u"G"));
  // This write creates both the pending group and, at the close, the file.
  prefs.PrefsWriteInteger(u"k", 5);
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(ReadBytes(path_), std::string(kBom) + "[G]\nk = 5\n");
}

// The zero device's numbers: reading a device node of the test's own made with them never ends.
const dev_t kZeroDevice = makedev(1, 5);

TEST_F(PrefsFileTest, OpensOnlyRegularFiles) {
  ASSERT_TRUE(MakeNode(path_, S_IFIFO));  // reading it would wait for a writer
  const std::string device = folder_ / "zero";
  std::vector<std::string> paths = {path_, folder_.Path()};
  // Making a device needs privileges, so that case is left out where it fails; the FIFO and the
  // folder are still tried.
  if (MakeNode(device, S_IFCHR, kZeroDevice)) paths.push_back(device);
  PrefsFile prefs;
  for (const std::string& path : paths) {
    EXPECT_FALSE(prefs.PrefsOpen(path)) << path;
    EXPECT_EQ(prefs.PrefsReadText(u"k", u"default"), u"default");
  }
}

// The file a link to a device or a FIFO: a save writes into it (a FIFO nobody reads takes
// nothing) and it stays the node it was.
TEST_F(PrefsFileTest, NeverReplacesTheDeviceOrFifoTheFileLinksTo) {
  const std::string node = folder_ / "node";
  for (const mode_t type : {S_IFCHR, S_IFIFO}) {
    SCOPED_TRACE(type);
    const bool made = MakeNode(node, type, kZeroDevice);
    // The skip ends the whole test, so without the right to make devices the FIFO round does not
    // run either.
    if (type == S_IFCHR && !made) GTEST_SKIP() << "cannot make a device here";
    ASSERT_TRUE(made);
    std::filesystem::create_symlink(node, path_);
    PrefsFile prefs;
    EXPECT_FALSE(prefs.PrefsOpen(path_));
    // PrefsCreate accepts the link that PrefsOpen just refused, since it does not have to read the
    // target.
    ASSERT_TRUE(prefs.PrefsCreate(path_));
    prefs.PrefsSelectGroup(u"Recent_1");
    prefs.PrefsWriteInteger(u"count", 1);
    // The device takes the bytes and the save succeeds; the FIFO has no reader, so the save must
    // report failure instead of waiting for one.
    EXPECT_EQ(prefs.PrefsClose(), type == S_IFCHR);
    struct stat status {};
    ASSERT_EQ(stat(node.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, type);
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"com.tamo.QozVar.prefs", "node"}));
    // Both names must go before the next round can make its own node and link.
    ASSERT_EQ(unlink(path_.c_str()), 0);
    ASSERT_EQ(unlink(node.c_str()), 0);
  }
}

TEST_F(PrefsFileTest, RefusesEverythingWhenNoFileIsHeld) {
  PrefsFile prefs;
  // The parent folder does not exist. Unlike a failed open, a failed create leaves no path to save
  // to, so the write below has no effect and the close has nothing to fail at.
  EXPECT_FALSE(prefs.PrefsCreate(folder_ / "missing/file.prefs"));
  EXPECT_FALSE(prefs.PrefsSelectGroup(u""));
  EXPECT_FALSE(prefs.PrefsBeginGroupScan());
  EXPECT_FALSE(prefs.PrefsNextGroup());
  prefs.PrefsWriteText(u"k", u"v");
  EXPECT_EQ(prefs.PrefsReadText(u"k", u"default"), u"default");
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{});
}

// Whatever the bytes, the file loads, and saving writes what was understood of it.
TEST_F(PrefsFileTest, LoadsAnyBytes) {
  const std::string huge_key(1 << 20, 'x');
  // Texts containing a NUL pass their length, because a string built from the bare literal would
  // end at the NUL. Malformed bytes after a mark are saved as they came, while bytes without a
  // mark are converted from Latin-1, so EF BB becomes C3 AF C2 BB.
  const struct {
    std::string bytes;
    std::string saved;
  } cases[] = {
      {"[", "[]\n"},
      {"=", " = \n"},
      {"]", "] = \n"},
      {";", "; \n"},
      {"\r\r\n\n", ""},
      {std::string("a\0b = c\0\n", 9), std::string("a\0b = c\0\n", 9)},
      {std::string("\xFF\xFE\x00", 3), std::string("\xC3\xBF\xC3\xBE\x00 = \n", 9)},
      {std::string(kBom) + "\xC3 = \xFF\xE2\x82\n", "\xC3 = \xFF\xE2\x82\n"},
      {"\xEF\xBB", "\xC3\xAF\xC2\xBB = \n"},
      {huge_key, huge_key + " = \n"},
  };
  for (const auto& c : cases) {
    // The added group gives each case the same ending and shows that the file can still be edited
    // after odd content.
    const std::string saved = Resaved(c.bytes, [](PrefsFile& p) {
      p.PrefsSelectGroup(u"Z");
      p.PrefsWriteText(u"k", u"1");
    });
    // The cut to 16 bytes keeps the megabyte key out of a failure message.
    EXPECT_EQ(saved, std::string(kBom) + c.saved + "[Z]\nk = 1\n") << c.bytes.substr(0, 16);
  }
}

TEST_F(PrefsFileTest, HandsMalformedUtf8ToTheCallerAsReplacementCharacters) {
  // FF can never occur in UTF-8 and C3 lacks its second byte, so each becomes one U+FFFD.
  WriteBytes(path_, std::string(kBom) + "k = a\xFF\xC3\n");
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  EXPECT_EQ(prefs.PrefsReadText(u"k", u""), u"a\uFFFD\uFFFD");
}

TEST_F(PrefsFileTest, LeavesTheOldFileInPlaceUntilTheNewContentIsComplete) {
  const std::string old_content = std::string(kBom) + "[Recent_1]\ncount = 1\n";
  WriteBytes(path_, old_content);
  PrefsFile prefs;
  // Creating over an existing file starts from empty content but does not touch the disk, so
  // Recent_1 disappears only at the close.
  ASSERT_TRUE(prefs.PrefsCreate(path_));
  prefs.PrefsSelectGroup(u"Recent_2");
  prefs.PrefsWriteInteger(u"count", 2);
  EXPECT_EQ(ReadBytes(path_), old_content);  // a crash here loses nothing
  EXPECT_TRUE(prefs.PrefsClose());
  EXPECT_EQ(ReadBytes(path_), std::string(kBom) + "[Recent_2]\ncount = 2\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"com.tamo.QozVar.prefs"});
}

TEST_F(PrefsFileTest, RefusesToCreateAFileWhereADirectoryStands) {
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  PrefsFile prefs;
  EXPECT_FALSE(prefs.PrefsCreate(path_));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(PrefsFileTest, ReportsASaveThatCannotReplaceTheFileAndLeavesNoTemporary) {
  WriteBytes(path_, "k = 1\n");
  PrefsFile prefs;
  ASSERT_TRUE(prefs.PrefsOpen(path_));
  prefs.PrefsWriteInteger(u"k", 2);
  ASSERT_EQ(unlink(path_.c_str()), 0);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);  // rename() cannot put a file over it
  // PrefsClose is where a failed save can be noticed; the destructor has no way to return it.
  EXPECT_FALSE(prefs.PrefsClose());
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"com.tamo.QozVar.prefs"});
}

// Saves new content while the process may write files of at most `bytes` bytes; exits with
// status 0 when the save reported failure.
[[noreturn]] void ExitWithSaveResultUnderSizeLimit(const std::string& path, rlim_t bytes) {
  // By default this signal kills a process that writes past its limit; ignored, it lets the write
  // fail with an error that the save can report.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  PrefsFile prefs;
  prefs.PrefsCreate(path);
  prefs.PrefsSelectGroup(u"Recent_2");
  prefs.PrefsWriteText(u"mode_1", u"3840|2160|3840|2160|Native|60.00");
  // _Exit skips destructors, so prefs cannot try to save again, and the status is inverted: 0
  // stands for the expected failure.
  std::_Exit(prefs.PrefsClose() ? 1 : 0);
}

// A full disk, shown by a file-size limit, which binds root as well: the write of the new
// content fails part way, and the old file must survive it byte for byte.
TEST_F(PrefsFileTest, KeepsTheOldFileByteForByteWhenTheDiskRefusesTheWrite) {
  const std::string old_content = std::string(kBom) + "[Recent_1]\nmode_1 = 1920|1080\n";
  WriteBytes(path_, old_content);
  // The call runs in a child process, so the limit and the ignored signal do not reach other
  // tests. Of the 8 bytes the mark's line takes 4, so the write is cut inside the "[Recent_2]"
  // header.
  EXPECT_EXIT(ExitWithSaveResultUnderSizeLimit(path_, 8), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(path_), old_content);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"com.tamo.QozVar.prefs"});
}

}  // namespace
}  // namespace qozvar
