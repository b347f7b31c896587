#include "services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>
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

// False with errno set to why: the callers' callers name it.
bool Fail(int error) {
  errno = error;
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) || Fail(ENOTDIR);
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

constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporarySuffixLength = 6;
// A temporary this old belongs to a save that ended with its process.
constexpr std::time_t kStaleTemporaryAge = 10 * 60;

// ".name." for the temporaries beside the file at target; long names are cut so the
// temporary's name stays within the file system's limit.
std::string TemporaryPrefix(const std::string& target) {
  return "." + target.substr(target.rfind('/') + 1, 200) + ".";
}

// The names' letters come from one generator per process, seeded from the system once: opening
// a random_device costs more than the rest of a save's calls. A process made by fork seeds its
// own, so that parent and child do not try the same names in turn.
std::mt19937_64& NameGenerator() {
  thread_local pid_t seeded_for = 0;
  thread_local std::mt19937_64 generator;
  if (seeded_for != getpid()) {
    std::random_device random;
    generator.seed((static_cast<std::uint64_t>(random()) << 32) | random());
    seeded_for = getpid();
  }
  return generator;
}

// A new, hidden file beside the target: ".name.XXXXXX", made with the mode it will end with,
// so it is never readable by more users than the file it replaces.
int CreateTemporaryBeside(const std::string& folder, const std::string& target, mode_t mode,
                          std::string& temporary_path) {
  std::mt19937_64& random = NameGenerator();
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kTemporaryLetters) - 2);
  const std::string prefix = folder + TemporaryPrefix(target);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary_path = prefix;
    for (std::size_t k = 0; k < kTemporarySuffixLength; ++k) {
      temporary_path.push_back(kTemporaryLetters[pick(random)]);
    }
    const int fd =
        open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffixLength || !entry.starts_with(prefix)) {
    return false;
  }
  const std::string_view letters(kTemporaryLetters);
  return entry.substr(prefix.size()).find_first_not_of(letters) == std::string_view::npos;
}

// Whether the file's permission bits let this process write it. Root, whom the system lets
// write anything, still leaves a file alone that has no write bit at all: that is a file its
// user has protected on purpose.
bool PermitsWriting(const std::string& path, const struct stat& status) {
  if (geteuid() == 0) return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 || Fail(EACCES);
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes content over the start of what is at path, without creating, truncating first or
// waiting: a FIFO without a reader or a device that is busy fails the save at once. A regular
// file is cut to the new length once the new content is in.
bool WriteInPlace(const std::string& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool ok = fstat(fd, &status) == 0 && WriteAll(fd, content);
  if (ok && S_ISREG(status.st_mode)) {
    ok = ftruncate(fd, static_cast<off_t>(content.size())) == 0 && fsync(fd) == 0;
  }
  return close(fd) == 0 && ok;
}

// Once the running program's file has been replaced or removed (a package upgrade), the
// system names it "PATH (deleted)"; the file at PATH is then what a new start would run.
std::string ProgramFileNow(std::string path) {
  constexpr std::string_view kDeletedMark = " (deleted)";
  if (!path.ends_with(kDeletedMark)) return path;
  struct stat running {};
  struct stat named {};
  // A program file whose name really ends that way is still in place.
  if (stat("/proc/self/exe", &running) == 0 && stat(path.c_str(), &named) == 0 &&
      running.st_dev == named.st_dev && running.st_ino == named.st_ino) {
    return path;
  }
  path.resize(path.size() - kDeletedMark.size());
  return path;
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

std::string_view EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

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
      return ProgramFileNow(std::string(buffer.data(), static_cast<std::size_t>(length)));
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
  if (path.empty() || path.back() == '/') return Fail(EINVAL);
  const std::string target = ReplacedPath(path);
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Fail(EISDIR);
    // Anything but a regular file is written in place, which only the write can try.
    if (!S_ISREG(status.st_mode)) return true;
    return PermitsWriting(target, status);
  }
  const std::string folder = FolderForCalls(target);
  return IsDirectory(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty() || path.back() == '/') return Fail(EINVAL);
  const std::string target = ReplacedPath(path);
  struct stat old_status {};
  const bool existed = stat(target.c_str(), &old_status) == 0;
  if (existed && S_ISDIR(old_status.st_mode)) return Fail(EISDIR);
  // A device, FIFO or socket is never renamed over: what is written goes to it.
  if (existed && !S_ISREG(old_status.st_mode)) return WriteInPlace(target, content);
  if (existed && !PermitsWriting(target, old_status)) return false;

  const std::string folder = FolderForCalls(target);
  const mode_t mode = existed ? old_status.st_mode & 07777 : 0666;
  std::string temporary;
  const int fd = CreateTemporaryBeside(folder, target, mode, temporary);
  if (fd < 0) {
    // A folder that takes no new files still lets its files be rewritten, only not atomically.
    const bool folder_closed = errno == EACCES || errno == EPERM;
    return existed && folder_closed && WriteInPlace(target, content);
  }
  // The creation mask may have narrowed the mode; an existing file's own bits are restored.
  bool ok = !existed || fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, content);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    unlink(temporary.c_str());
    return Fail(error);
  }
  SyncFolder(folder);
  return true;
}

void RemoveStaleTemporaries(const std::string& path) {
  if (path.empty() || path.back() == '/') return;
  const std::string target = ReplacedPath(path);
  const std::string folder = FolderForCalls(target);
  const std::string prefix = TemporaryPrefix(target);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    struct stat status {};
    // Only a regular file can be one of ours; a link or folder of that name is left alone.
    if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || now - status.st_mtime < kStaleTemporaryAge) {
      continue;
    }
    unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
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
