#include "services/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "services/test_support.h"

namespace qozvar {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(HomeDirectory, TakesAnAbsoluteHomeElseTheUserDatabase) {
  const std::string from_database = std::string(getpwuid(getuid())->pw_dir);
  const std::string database_folder =
      from_database.ends_with('/') ? from_database : from_database + "/";
  const struct {
    const char* home;
    std::string folder;
  } cases[] = {
      {"/home/ana", "/home/ana/"},        {"/home/ana/", "/home/ana/"}, {"/", "/"},
      {"relative/home", database_folder}, {"", database_folder},        {nullptr, database_folder},
  };
  for (const auto& c : cases) {
    testing::ScopedVariable home("HOME", c.home);
    EXPECT_EQ(HomeDirectory(), c.folder) << (c.home ? c.home : "(unset)");
  }
}

TEST(ExecutablePath, NamesTheRunningProgramFile) {
  const std::string path = ExecutablePath("argv0");
  EXPECT_TRUE(path.starts_with('/')) << path;
  EXPECT_TRUE(path.ends_with("/files_test")) << path;
  EXPECT_GT(FileSizeOf(path), 0);
}

TEST(FolderOf, GivesThePathUpToItsLastSlash) {
  const struct {
    std::string_view path, folder;
  } cases[] = {
      {"/Applications/Qoz-Var.app/Contents/MacOS/Qoz-Var",
       "/Applications/Qoz-Var.app/Contents/MacOS/"},
      {"/usr/bin/", "/usr/bin/"},
      {"qoz-var", ""},
      {"", ""},
      {"\"/opt/my apps/qoz-var\"", "/opt/my apps/"},
      {"\"", ""},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(FileSizeOf, TellsFilesDirectoriesAndMissingPathsApart) {
  ScratchFolder folder;
  WriteBytes(folder / "empty", "");
  WriteBytes(folder / "five", "12345");
  std::filesystem::create_symlink(folder / "five", folder / "link");
  const struct {
    std::string path;
    std::int64_t size;
  } cases[] = {
      {folder / "empty", 0},
      {folder / "five", 5},
      {folder / "link", 5},
      {folder.Path(), -2},
      {folder / "missing", -1},
      {folder / "five/below", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileSizeOf(c.path), c.size) << c.path;
}

TEST(MakeDirectory, MakesOneLevelForTheOwnerOnly) {
  ScratchFolder folder;
  const mode_t mask = umask(022);
  EXPECT_TRUE(MakeDirectory(folder / "LaunchAgents"));
  umask(mask);
  EXPECT_EQ(PermissionsOf(folder / "LaunchAgents"), 0700u);
  WriteBytes(folder / "LaunchAgents/kept", "x");
  EXPECT_FALSE(MakeDirectory(folder / "LaunchAgents"));
  EXPECT_EQ(ReadBytes(folder / "LaunchAgents/kept"), "x");
  EXPECT_FALSE(MakeDirectory(folder / "missing/child"));
  EXPECT_FALSE(MakeDirectory(""));
}

TEST(RemoveFile, RemovesAFileOnce) {
  ScratchFolder folder;
  WriteBytes(folder / "agent.plist", "x");
  EXPECT_TRUE(RemoveFile(folder / "agent.plist"));
  EXPECT_FALSE(RemoveFile(folder / "agent.plist"));
  EXPECT_FALSE(RemoveFile(folder.Path()));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(TextFile, HoldsExactlyTheUtf8OfWhatWasWritten) {
  ScratchFolder folder;
  const std::string path = folder / "agent.plist";
  WriteBytes(path, std::string(100, 'o'));  // a longer old file is cut
  auto file = CreateTextFile(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteTextUtf8(*file, u"<a>caf\u00E9</a>"), 12);
  EXPECT_EQ(WriteTextUtf8(*file, u""), 0);
  EXPECT_EQ(WriteTextUtf8(*file, u"\r\n\U0001F600"), 6);
  CloseTextFile(std::move(file));
  EXPECT_EQ(ReadBytes(path), "<a>caf\xC3\xA9</a>\r\n\xF0\x9F\x98\x80");
}

TEST(TextFile, IsNotMadeInAMissingFolder) {
  ScratchFolder folder;
  EXPECT_EQ(CreateTextFile(folder / "missing/agent.plist"), nullptr);
  EXPECT_EQ(CreateTextFile(folder.Path()), nullptr);
}

TEST(ReplaceFileAtomically, PutsTheNewContentInPlaceAndKeepsThePermissions) {
  ScratchFolder folder;
  const std::string path = folder / "entry.desktop";
  EXPECT_TRUE(ReplaceFileAtomically(path, "first"));
  EXPECT_EQ(ReadBytes(path), "first");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(ReplaceFileAtomically(path, std::string("se\0cond", 7)));
  EXPECT_EQ(ReadBytes(path), std::string("se\0cond", 7));
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"entry.desktop"});
}

TEST(ReplaceFileAtomically, ReplacesTheFileALinkPointsAt) {
  ScratchFolder folder;
  WriteBytes(folder / "real.prefs", "old");
  std::filesystem::create_symlink(folder / "real.prefs", folder / "link.prefs");
  EXPECT_TRUE(ReplaceFileAtomically(folder / "link.prefs", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.prefs"));
  EXPECT_EQ(ReadBytes(folder / "real.prefs"), "new");
}

TEST(ReplaceFileAtomically, FailsWithoutTouchingAnythingWhereNoFileCanGo) {
  ScratchFolder folder;
  WriteBytes(folder / "plain", "x");
  ASSERT_TRUE(MakeDirectory(folder / "directory"));
  for (const std::string& path : {folder / "missing/file", folder / "directory",
                                  folder / "plain/file", folder.Path(), std::string()}) {
    EXPECT_FALSE(CanReplaceFile(path)) << path;
    EXPECT_FALSE(ReplaceFileAtomically(path, "content")) << path;
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"directory", "plain"}));
  EXPECT_EQ(ReadBytes(folder / "plain"), "x");
  EXPECT_TRUE(CanReplaceFile(folder / "plain"));
  EXPECT_TRUE(CanReplaceFile(folder / "new"));
}

}  // namespace
}  // namespace qozvar
