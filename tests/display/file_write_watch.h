// Counts the times a file was replaced or rewritten, from the kernel's notifications for its
// folder: no polling and no waiting, since the events are queued when the writes happen.
#pragma once

#include <string>

namespace qozvar::testing {

class FileWriteWatch {
 public:
  explicit FileWriteWatch(const std::string& path);  // the folder must exist
  ~FileWriteWatch();
  FileWriteWatch(const FileWriteWatch&) = delete;
  FileWriteWatch& operator=(const FileWriteWatch&) = delete;

  // Writes of the file since the last call: renames onto it and closes after writing it.
  int TakeWrites();

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace qozvar::testing
