// FileLock: one holder at a time across processes, a wait that ends, and no lock where the lock
// file cannot be made.
#include "services/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;
using testing::WriteWholeFile;

// A child holds the lock until the parent writes to it, then ends: the parent cannot take the
// lock meanwhile, and takes it while waiting once the child has let go.
TEST(FileLock, OneProcessHoldsItAtATimeAndTheNextGetsItOnceItIsLetGo) {
  ScratchFolder folder;
  const std::string path = folder / "file.lock";
  int held[2];
  int release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock lock(path, 0ms);
    char byte = lock.Held() ? 'h' : 'n';
    if (write(held[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'h');
  EXPECT_FALSE(FileLock(path, 30ms).Held()) << "taken while another process holds it";

  ASSERT_EQ(write(release[1], "r", 1), 1);
  EXPECT_TRUE(FileLock(path, 10s).Held());
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);

  // Within one process too, and the file stays for the next holder.
  {
    FileLock first(path, 0ms);
    ASSERT_TRUE(first.Held());
    EXPECT_FALSE(FileLock(path, 0ms).Held());
  }
  EXPECT_TRUE(FileLock(path, 0ms).Held());
}

TEST(FileLock, IsNotHeldWhereTheLockFileCannotBeMade) {
  ScratchFolder folder;
  WriteWholeFile(folder / "file", "");
  for (const std::string& path :
       std::vector<std::string>{folder / "missing/file.lock", folder / "file/file.lock", ""}) {
    EXPECT_FALSE(FileLock(path, 10s).Held()) << path;
  }
}

}  // namespace
}  // namespace qozvar
