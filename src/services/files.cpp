#include "services/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace qozvar {

class TextFile {
 public:
  explicit TextFile(std::FILE* stream) : stream_(stream) {}
  ~TextFile() { std::fclose(stream_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
};

namespace {

constexpr int kTemporaryNameAttempts = 64;
constexpr std::size_t kMaxPathBuffer = 1 << 16;

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// The folder part of a path for the system calls: "./" for a bare file name.
std::string FolderForCalls(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Writing through a symbolic link replaces the file it points at, as rewriting in place would;
// a dangling link is replaced itself.
std::string ReplacedPath(const std::string& path) {
  struct stat link_status {};
  if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new, hidden file beside the target: ".name.XXXXXX". Mode 0666 less the creation mask, as
// for a file made by the C library's "w" mode.
int CreateTemporaryBeside(const std::string& folder, const std::string& name,
                          std::string& temporary_path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  // Keeps the temporary's name within the file system's limit for names that are long already.
  const std::string prefix = folder + "." + name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary_path = prefix;
    for (int k = 0; k < 6; ++k) temporary_path.push_back(kLetters[pick(random)]);
    const int fd =
        open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the new content is
// in place by then either way, so that is not a failure of the save.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return WithTrailingSlash(home);
  }
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < kMaxPathBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
      return {};
    }
    return WithTrailingSlash(found->pw_dir);
  }
}

std::string ExecutablePath(std::string_view argv0) {
  std::vector<char> buffer(256);
  while (buffer.size() <= kMaxPathBuffer) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) break;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
  return std::string(argv0);
}

std::string FolderOf(std::string_view path) {
  if (!path.empty() && path.front() == '"') path.remove_prefix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return -1;
  if (S_ISDIR(status.st_mode)) return -2;
  return static_cast<std::int64_t>(status.st_size);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool CanReplaceFile(const std::string& path) {
  if (path.empty() || path.back() == '/') return false;
  const std::string target = ReplacedPath(path);
  if (IsDirectory(target)) return false;
  const std::string folder = FolderForCalls(target);
  return IsDirectory(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty() || path.back() == '/') return false;
  const std::string target = ReplacedPath(path);
  struct stat old_status {};
  const bool existed = stat(target.c_str(), &old_status) == 0;
  if (existed && S_ISDIR(old_status.st_mode)) return false;

  const std::string folder = FolderForCalls(target);
  std::string temporary;
  const int fd = CreateTemporaryBeside(folder, target.substr(target.rfind('/') + 1), temporary);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content);
  ok = ok && (!existed || fchmod(fd, old_status.st_mode & 07777) == 0);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

std::unique_ptr<TextFile> CreateTextFile(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "w+e");  // "e": not inherited by started programs
  if (stream == nullptr) return nullptr;
  return std::unique_ptr<TextFile>(new TextFile(stream));
}

std::int64_t WriteTextUtf8(TextFile& file, std::u16string_view text) {
  if (text.empty()) return 0;
  const std::string bytes = ToUtf8(text);
  return static_cast<std::int64_t>(std::fwrite(bytes.data(), 1, bytes.size(), file.stream()));
}

void CloseTextFile(std::unique_ptr<TextFile> file) { file.reset(); }

}  // namespace qozvar

void std::default_delete<qozvar::TextFile>::operator()(qozvar::TextFile* file) const {
  delete file;
}
