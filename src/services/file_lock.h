// An exclusive advisory lock (flock) on a lock file, for work that processes must do one at a
// time.
#pragma once

#include <chrono>
#include <string>

namespace qozvar {

class FileLock {
 public:
  // Makes the lock file when it is missing (it is never removed: a process would then lock a
  // new file while another holds the old one) and waits up to `longest_wait` for the lock.
  // Held() tells whether it was got: not when the wait ran out or the file cannot be made.
  FileLock(const std::string& path, std::chrono::milliseconds longest_wait);
  ~FileLock();  // releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qozvar
