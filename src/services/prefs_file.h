// Grouped key/value preferences file: "[group]" headers, "key = value" pairs, "; comment" lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/text.h"

namespace qozvar {

// One held file. Create or open loads it into memory; close writes it back when changed, by
// writing a temporary file beside it and renaming it over the old one, so a failed save
// leaves the previous file as it was.
class PrefsFile {
 public:
  PrefsFile();
  ~PrefsFile();  // closes (and so saves) a held file
  PrefsFile(const PrefsFile&) = delete;
  PrefsFile& operator=(const PrefsFile&) = delete;

  bool PrefsCreate(const std::string& path);  // false, errno saying why: it cannot be written
  bool PrefsOpen(const std::string& path);
  bool PrefsSelectGroup(std::u16string_view name);
  std::int64_t PrefsReadInteger(std::u16string_view key, std::int64_t default_value);
  Text PrefsReadText(std::u16string_view key, std::u16string_view default_value);
  void PrefsWriteInteger(std::u16string_view key, std::int64_t value);
  void PrefsWriteText(std::u16string_view key, std::u16string_view text);
  bool PrefsBeginGroupScan();
  bool PrefsNextGroup();
  Text PrefsGroupName();
  // Returns whether the content is on disk (true also when nothing needed saving); when it is
  // not, errno says why.
  bool PrefsClose();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qozvar
