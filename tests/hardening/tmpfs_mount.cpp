/*
 * Mounts a size-limited tmpfs over a folder for the object's lifetime and makes writes there fail
 * on demand, by a read-only remount or by filling it up.
 */
#include "tmpfs_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qozvar::testing {
namespace {

std::string SizeOption(std::size_t size_bytes) { return "size=" + std::to_string(size_bytes); }

}  // namespace

TmpfsMount::TmpfsMount(std::string folder, std::size_t size_bytes)
    : folder_(std::move(folder)), size_bytes_(size_bytes) {
  const std::string options = SizeOption(size_bytes_) + ",mode=0700";
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_) error_ = std::strerror(errno);
}

TmpfsMount::~TmpfsMount() {
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool TmpfsMount::SetReadOnly(bool read_only) {
  // A remount sets the flags anew, so nosuid and nodev are passed again along with the size.
  const std::string options = SizeOption(size_bytes_);
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
  return mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

bool TmpfsMount::FillWith(const std::string& filler_path) {
  const int fd = open(filler_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(512, 'x');
  bool full = false;
  // Tries one block more than the size, 33 blocks for 16,384 bytes, so a file system that never
  // fills still ends the loop.
  for (std::size_t written = 0; written <= size_bytes_ && !full; written += block.size()) {
    // The signed cast lets an error's -1 count as full, like a short write.
    full = write(fd, block.data(), block.size()) < static_cast<ssize_t>(block.size());
  }
  close(fd);
  return full;
}

}  // namespace qozvar::testing
