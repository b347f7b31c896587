// File-system helpers. Paths are UTF-8; folder paths end with "/".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "services/text.h"

namespace qozvar {

// An environment variable's value, "" when it is not set; valid until the environment changes.
std::string_view EnvironmentValue(const char* name);
std::string HomeDirectory();  // "$HOME/" when absolute, else the user database; "" on failure
// The running program's file as /proc/self/exe names it, its path as it is now when the file
// has been replaced since; argv0 when the system does not say.
std::string ExecutablePath(std::string_view argv0);
std::string FolderOf(std::string_view path);
std::int64_t FileSizeOf(const std::string& path);  // size, -1 missing, -2 directory
bool MakeDirectory(const std::string& path);       // one level, mode 0700
bool RemoveFile(const std::string& path);

// Replaces the file at path with content, atomically: a temporary file in the same folder,
// made with the final permission bits, flushed to disk, renamed over path. On failure the old
// file is untouched and errno says why. A symbolic link keeps pointing at the replaced file.
// Exceptions:
// - a file without write permission for this process is left alone (false);
// - a file in a folder that takes no new files is rewritten in place, not atomically;
// - a device, FIFO or socket is never replaced: content is written into it without waiting,
//   and a FIFO without a reader fails the save.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

// Whether ReplaceFileAtomically may succeed at path: path is not a directory, an existing
// file may be written, a new one can be made in its folder. Touches nothing. When it may not,
// errno says why.
bool CanReplaceFile(const std::string& path);

// Removes the temporaries that ReplaceFileAtomically left beside path in a save that never
// finished (the process ended first): those older than ten minutes.
void RemoveStaleTemporaries(const std::string& path);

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
