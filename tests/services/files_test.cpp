/*
 * Checks the file services on a real file system: finding paths, telling sizes, making and
 * removing files, and above all replacing a file's content so that a failure leaves the old one.
 * File tests work in a ScratchFolder; listing its names afterwards shows whether a temporary was
 * left behind. ReplaceFileAtomically is tried where a new file can be renamed into place and where
 * it has to write into the existing one, and CanReplaceFile is compared with its outcome. Giving
 * up user rights and limiting the file size cannot be taken back, so those steps run in child
 * processes.
 */
#include "services/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/test_support.h"
#include "support/scoped_variable.h"
#include "support/shell_quoted.h"

namespace qozvar {
namespace {

using testing::Exists;
using testing::MakeNode;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Follows links and keeps the set-id and sticky bits along with the usual nine. If stat fails, the
// expectation fails and the zeroed status gives 0.
mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(HomeDirectory, TakesAnAbsoluteHomeElseTheUserDatabase) {
  const std::string from_database = std::string(getpwuid(getuid())->pw_dir);
  // HomeDirectory gives a folder that ends with one slash, so the database's entry gets one only
  // if it lacks it.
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
  // The argument is a bare name, so an absolute result shows that the path was not taken from it.
  const std::string path = ExecutablePath("argv0");
  EXPECT_TRUE(path.starts_with('/')) << path;
  EXPECT_TRUE(path.ends_with("/files_test")) << path;
  EXPECT_GT(FileSizeOf(path), 0);
}

// What the program reports as its own file after that file was replaced under it (a package
// upgrade), removed, or is named like a removed file.
TEST(ExecutablePath, NamesTheProgramFileAsItIsNow) {
  // Linux shows " (deleted)" after the path of a running program whose file was removed or
  // replaced. The first two cases must come back without that suffix, while in the third it
  // belongs to the real name and must stay.
  const struct {
    const char* what;
    const char* name;
    std::function<void(const std::string& program)> change;
    const char* reported;
  } cases[] = {
      {"replaced", "qoz-var",
       [](const std::string& program) {
         std::filesystem::copy_file(QOZVAR_PRINT_EXECUTABLE_PATH, program + ".new");
         // Renaming gives the path a new file while the running program keeps the old one. Copying
         // straight over it would fail, as Linux refuses to write to a program file in use.
         std::filesystem::rename(program + ".new", program);
       },
       "qoz-var"},
      {"removed", "qoz-var", [](const std::string& program) { std::filesystem::remove(program); },
       "qoz-var"},
      {"named so", "qoz-var (deleted)", [](const std::string&) {}, "qoz-var (deleted)"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string program = folder / c.name;
    std::filesystem::copy_file(QOZVAR_PRINT_EXECUTABLE_PATH, program);
    const std::string command = ShellQuoted(program) + " " + ShellQuoted(folder / "go");
    std::FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    char line[4096] = {};
    // The program runs from its file once it says so.
    ASSERT_NE(std::fgets(line, sizeof line, output), nullptr) << c.what;
    ASSERT_STREQ(line, "ready\n") << c.what;
    // The order matters: the change comes after "ready", when the program is running, and before
    // "go" appears, which the program waits for before it prints its path.
    c.change(program);
    WriteBytes(folder / "go", "");
    // Keeps the earlier "ready" from being compared as the answer if the second read gets nothing.
    line[0] = '\0';
    EXPECT_NE(std::fgets(line, sizeof line, output), nullptr);
    EXPECT_EQ(pclose(output), 0);
    EXPECT_EQ(std::string(line), folder / c.reported + "\n") << c.what;
  }
}

// Double quotes around a path are dropped: "/opt/my apps/qoz-var" in quotes gives /opt/my apps/.
// Without a slash the result is empty, and a path ending in a slash comes back whole.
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

// A size of 0 or more means a file, with links followed; -2 is a directory, and -1 a path that
// leads to nothing, including one that goes through a plain file.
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
  // A mask of 022 takes nothing from the owner and leaves others read access, so 0700 below has to
  // come from MakeDirectory itself. The mask belongs to the whole process and is put back at once.
  const mode_t mask = umask(022);
  EXPECT_TRUE(MakeDirectory(folder / "LaunchAgents"));
  umask(mask);
  EXPECT_EQ(PermissionsOf(folder / "LaunchAgents"), 0700u);
  WriteBytes(folder / "LaunchAgents/kept", "x");
  // A folder that already exists counts as a failure and keeps its content; missing parents are
  // not made.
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
  // A directory is refused even when it is empty, as the scratch folder is by now.
  EXPECT_FALSE(RemoveFile(folder.Path()));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(TextFile, HoldsExactlyTheUtf8OfWhatWasWritten) {
  ScratchFolder folder;
  const std::string path = folder / "agent.plist";
  WriteBytes(path, std::string(100, 'o'));  // a longer old file is cut
  auto file = CreateTextFile(path);
  ASSERT_NE(file, nullptr);
  // The result counts UTF-8 bytes, not characters: "<a>" 3, "caf" 3, the accented e 2 and "</a>" 4
  // make 12.
  EXPECT_EQ(WriteTextUtf8(*file, u"<a>caf\u00E9</a>"), 12);
  EXPECT_EQ(WriteTextUtf8(*file, u""), 0);
  // Two bytes for the line end and four for the emoji, which is a surrogate pair in UTF-16 and
  // must be encoded as one character.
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
  // A mode unlike the one of a freshly made private file, so that its survival shows it was
  // carried over to the replacement.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // The explicit length 7 keeps the bytes after the NUL, where a plain C string would end; the
  // content must not be cut there either.
  EXPECT_TRUE(ReplaceFileAtomically(path, std::string("se\0cond", 7)));
  EXPECT_EQ(ReadBytes(path), std::string("se\0cond", 7));
  EXPECT_EQ(PermissionsOf(path), 0640u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"entry.desktop"});
}

TEST(ReplaceFileAtomically, ReplacesTheFileALinkPointsAt) {
  ScratchFolder folder;
  WriteBytes(folder / "real.prefs", "old");
  std::filesystem::create_symlink(folder / "real.prefs", folder / "link.prefs");
  // A rename onto the link itself would turn it into a regular file and leave real.prefs with
  // "old".
  EXPECT_TRUE(ReplaceFileAtomically(folder / "link.prefs", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.prefs"));
  EXPECT_EQ(ReadBytes(folder / "real.prefs"), "new");
}

TEST(ReplaceFileAtomically, FailsWithoutTouchingAnythingWhereNoFileCanGo) {
  ScratchFolder folder;
  WriteBytes(folder / "plain", "x");
  ASSERT_TRUE(MakeDirectory(folder / "directory"));
  // In turn: a missing parent, a directory, a plain file used as a folder, the scratch folder
  // itself and an empty path.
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

TEST(ReplaceFileAtomically, LeavesAWriteProtectedFileAlone) {
  ScratchFolder folder;
  const std::string path = folder / "entry.desktop";
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Renaming over a file needs write permission on the folder only, so the file's own read-only
  // mode has to be respected by a separate check.
  EXPECT_FALSE(CanReplaceFile(path));
  EXPECT_FALSE(ReplaceFileAtomically(path, "new"));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(PermissionsOf(path), 0444u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"entry.desktop"});
}

// The null device's numbers: writes to a node made with them are discarded.
const dev_t kNullDevice = makedev(1, 3);

// A node that is not a regular file, reached directly or through a link, is written into and
// stays what it was: never renamed over, created, chmod-ed or removed.
TEST(ReplaceFileAtomically, WritesIntoADeviceOrFifoWithoutReplacingIt) {
  const struct {
    const char* name;
    mode_t type;
    bool through_link;
    bool reader;
    bool saved;
  } cases[] = {
      {"device", S_IFCHR, false, false, true},
      {"device via link", S_IFCHR, true, false, true},
      {"FIFO without reader", S_IFIFO, false, false, false},
      {"FIFO without reader via link", S_IFIFO, true, false, false},
      {"FIFO with reader via link", S_IFIFO, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string node = folder / "node";
    if (!MakeNode(node, c.type, kNullDevice))
      GTEST_SKIP() << "cannot make nodes here: " << strerror(errno);
    const std::string path = c.through_link ? folder / "link.prefs" : node;
    if (c.through_link) std::filesystem::create_symlink(node, path);
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The reader has to be
    // there before the save, since a save without one is expected to fail.
    const int reader = c.reader ? open(node.c_str(), O_RDONLY | O_NONBLOCK) : -1;

    // True even for the FIFO without a reader: only the save itself finds out that nobody is
    // reading.
    EXPECT_TRUE(CanReplaceFile(path));
    EXPECT_EQ(ReplaceFileAtomically(path, "content"), c.saved);

    struct stat status {};
    ASSERT_EQ(stat(node.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, c.type);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Just the node, plus the link if there is one: no temporary was made next to them.
    EXPECT_EQ(folder.Names().size(), c.through_link ? 2u : 1u);
    if (reader >= 0) {
      char buffer[16] = {};
      // "content" is 7 bytes; the zeroed buffer ends the string for the comparison below.
      EXPECT_EQ(read(reader, buffer, sizeof buffer), 7);
      EXPECT_STREQ(buffer, "content");
      close(reader);
    }
  }
}

// Runs check in a child process that cannot write the folder: root gives its rights up for a
// plain user's, who owns the folder and the file in it.
void RunWhereTheFolderTakesNoNewFiles(const ScratchFolder& folder, const std::string& file,
                                      const std::function<bool()>& check) {
  constexpr uid_t kPlainUser = 65534;
  // Root is not held back by permission bits, so mode 0555 would not stop it from making files.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(folder.Path().c_str(), kPlainUser, kPlainUser), 0);
    ASSERT_EQ(chown(file.c_str(), kPlainUser, kPlainUser), 0);
  }
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (root && (setgid(kPlainUser) != 0 || setuid(kPlainUser) != 0)) _exit(2);
    // _exit skips the destructors and exit handlers copied from the test program. Status 0 means
    // the check held, 1 that it did not, and 2 above that the rights could not be given up.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Makes the folder writable again, so that the files in it can be removed.
  chmod(folder.Path().c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ReplaceFileAtomically, RewritesInPlaceWhereTheFolderTakesNoNewFiles) {
  ScratchFolder folder;
  const std::string path = folder / "com.tamo.QozVar.prefs";
  // Longer than "new", so a rewrite in place that did not cut the file would leave the end of the
  // old text.
  WriteBytes(path, "old and longer");
  RunWhereTheFolderTakesNoNewFiles(folder, path, [&path] {
    return CanReplaceFile(path) && ReplaceFileAtomically(path, "new") &&
           !ReplaceFileAtomically(path + ".other", "new");
  });
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"com.tamo.QozVar.prefs"});
}

// Ends the process part way through writing the temporary, as a crash would: the file-size
// limit's signal keeps its default action.
[[noreturn]] void CrashWhileWriting(const std::string& path) {
  std::signal(SIGXFSZ, SIG_DFL);
  // The content is 21 bytes, so the write passes the limit of 8 and the signal ends the process in
  // the middle of it.
  const rlimit limit{8, 8};
  setrlimit(RLIMIT_FSIZE, &limit);
  // With no mask, the temporary's permissions are exactly those it was created with.
  umask(0);
  ReplaceFileAtomically(path, "more than eight bytes");
  // Reached only if the signal did not come; a normal exit then fails the KilledBySignal
  // expectation.
  std::_Exit(0);
}

TEST(ReplaceFileAtomically, MakesTheTemporaryWithTheFinalPermissions) {
  ScratchFolder folder;
  const std::string path = folder / "com.tamo.QozVar.prefs";
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The statement runs in a child process, so the limit, the mask and the crash do not touch the
  // test program.
  EXPECT_EXIT(CrashWhileWriting(path), ::testing::KilledBySignal(SIGXFSZ), "");
  const std::vector<std::string> names = folder.Names();
  ASSERT_EQ(names.size(), 2u);
  // The temporary's name starts with a dot and so comes before the file's own. It must be 0600
  // already at this point, since a crash leaves no chance to tighten it later.
  EXPECT_EQ(PermissionsOf(folder / names[0]), 0600u) << names[0];
  EXPECT_EQ(ReadBytes(path), "old");
}

void MakeOld(const std::string& path, std::time_t age) {
  const timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
  // AT_SYMLINK_NOFOLLOW ages a link itself; otherwise the times of the file it points at would
  // change.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(RemoveStaleTemporaries, RemovesOnlyTheFilesOwnOldTemporaries) {
  ScratchFolder folder;
  const std::string path = folder / "com.tamo.QozVar.prefs";
  WriteBytes(path, "kept");
  // A temporary's name is a dot, the file's name, another dot and six lower-case letters or
  // digits. The ages of 11 and 9 minutes lie on either side of the limit for a stale one.
  const struct {
    std::string name;
    std::time_t age;
    bool removed;
  } cases[] = {
      {".com.tamo.QozVar.prefs.a1b2c3", 11 * 60, true},
      {".com.tamo.QozVar.prefs.d4e5f6", 9 * 60, false},    // a save may still be writing it
      {".com.tamo.QozVar.prefs.A1B2C3", 11 * 60, false},   // not a name the program makes
      {".com.tamo.QozVar.prefs.a1b2c", 11 * 60, false},    // too short
      {".com.tamo.QozVar.prefs.a1b2c3d", 11 * 60, false},  // too long
      {".other.prefs.a1b2c3", 11 * 60, false},             // another file's
      {"com.tamo.QozVar.prefs.a1b2c3", 11 * 60, false},    // not hidden
  };
  for (const auto& c : cases) {
    WriteBytes(folder / c.name, "x");
    // Comes after the write, which sets the modification time to now.
    MakeOld(folder / c.name, c.age);
  }
  // "folder" and "linked" are six lower-case letters, so these names fit the pattern and the age
  // is past the limit; only their not being regular files keeps them.
  ASSERT_TRUE(MakeDirectory(folder / ".com.tamo.QozVar.prefs.folder"));
  MakeOld(folder / ".com.tamo.QozVar.prefs.folder", 11 * 60);
  std::filesystem::create_symlink(path, folder / ".com.tamo.QozVar.prefs.linked");
  MakeOld(folder / ".com.tamo.QozVar.prefs.linked", 11 * 60);

  RemoveStaleTemporaries(path);

  for (const auto& c : cases) EXPECT_EQ(Exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(Exists(folder / ".com.tamo.QozVar.prefs.folder"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / ".com.tamo.QozVar.prefs.linked"));
  EXPECT_EQ(ReadBytes(path), "kept");
}

}  // namespace
}  // namespace qozvar
