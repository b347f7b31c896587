// File-system helpers. Paths are UTF-8; folder paths end with "/".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "services/text.h"

namespace qozvar {

std::string HomeDirectory();  // "$HOME/" when absolute, else the user database; "" on failure
std::string ExecutablePath(std::string_view argv0);  // /proc/self/exe, else argv0
std::string FolderOf(std::string_view path);
std::int64_t FileSizeOf(const std::string& path);  // size, -1 missing, -2 directory
bool MakeDirectory(const std::string& path);       // one level, mode 0700
bool RemoveFile(const std::string& path);

// Replaces the file at path with content, atomically: temporary file in the same folder,
// flushed to disk, renamed over path. On failure the old file is untouched. An existing file
// keeps its permission bits; a symbolic link keeps pointing at the replaced file.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

// Whether ReplaceFileAtomically could put a file at path: the folder exists and takes new
// files, and path is not a directory. Touches nothing.
bool CanReplaceFile(const std::string& path);

// A file opened for writing UTF-8 text, created or truncated ("w+"), buffered; complete on
// disk after CloseTextFile. Write errors are not reported.
class TextFile;
std::unique_ptr<TextFile> CreateTextFile(const std::string& path);
std::int64_t WriteTextUtf8(TextFile& file, std::u16string_view text);
void CloseTextFile(std::unique_ptr<TextFile> file);

}  // namespace qozvar

// TextFile stays opaque: its deleter is defined beside it, so a handle may be dropped anywhere.
template <>
struct std::default_delete<qozvar::TextFile> {
  void operator()(qozvar::TextFile* file) const;
};
