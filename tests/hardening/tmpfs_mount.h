// A small tmpfs mounted over a folder for the length of a test, for faults that only a real
// file system shows: a read-only folder and a full disk. Needs the right to mount (root).
#pragma once

#include <cstddef>
#include <string>

namespace qozvar::testing {

class TmpfsMount {
 public:
  // Mounts over `folder`, which must exist; Mounted() tells whether that was allowed.
  TmpfsMount(std::string folder, std::size_t size_bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }  // why mounting failed
  bool SetReadOnly(bool read_only);
  // Fills every free byte with a file of that name; false when the file system never filled.
  bool FillWith(const std::string& filler_path);

 private:
  std::string folder_;
  std::size_t size_bytes_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace qozvar::testing
