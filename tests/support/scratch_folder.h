// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qozvar::testing {

class ScratchFolder {
 public:
  // name_part goes into the folder's name, so paths with odd characters can be tried.
  explicit ScratchFolder(std::string_view name_part = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }  // ends with "/"
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }
  std::vector<std::string> Names() const;  // the names in the folder, sorted

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);  // "" when it cannot be read
void WriteWholeFile(const std::string& path, std::string_view content, int mode = 0644);
bool Exists(const std::string& path);
int PermissionBits(const std::string& path);  // mode & 0777; -1 when missing

}  // namespace qozvar::testing
