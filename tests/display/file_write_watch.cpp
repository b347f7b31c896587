/*
 * Counts finished writes of one file through inotify. The constructor starts the watch, so it must
 * run before the writes to be counted; TakeWrites then empties the queue.
 */
#include "file_write_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

#include "services/files.h"

namespace qozvar::testing {

// Watches the folder because a rename puts a new file at the path, which a watch on the old file
// would miss.
FileWriteWatch::FileWriteWatch(const std::string& path)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(path.substr(FolderOf(path).size())) {
  if (fd_ < 0 || inotify_add_watch(fd_, FolderOf(path).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    throw std::runtime_error("cannot watch the folder of " + path);
  }
}

FileWriteWatch::~FileWriteWatch() {
  if (fd_ >= 0) close(fd_);
}

int FileWriteWatch::TakeWrites() {
  int writes = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    // The descriptor does not block, so an empty queue ends the loop with -1.
    if (length <= 0) return writes;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      if (event->len > 0 && name_ == event->name) ++writes;
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace qozvar::testing
