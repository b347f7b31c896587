#include "services/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/files.h"

namespace qozvar {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

enum class EntryKind { kComment, kGroup, kPair };

// Texts are UTF-8 bytes as loaded; malformed sequences stay as they were and are only
// replaced when a text is handed to the caller.
struct Entry {
  EntryKind kind;
  std::string name;  // comment text, group name or key
  std::string value;
};

// A group header with the comments and pairs up to the next header; the top section has no
// header. New pairs of a section go to its end, so sections never move and keep their index.
struct Section {
  std::string name;
  std::vector<Entry> entries;
};

struct Contents {
  Section top;
  std::vector<Section> groups;
};

// How the file is held: created (written at close in any case), opened for reading and
// writing, opened for reading only (changes are dropped), or a path whose opening failed, at
// which a write can still create the file.
enum class Holding { kNone, kCreated, kOpened, kReadOnly, kDeferred };

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimEnd(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimStart(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// One line, its break already removed:
//   line   = blank* (";" " "? comment | "[" name ("]" any*)? | key-part ("=" blank* value)?)
// where the key is key-part less its trailing blanks. Returns nothing for a blank line.
std::optional<Entry> ParseLine(std::string_view line) {
  line = TrimStart(line);
  if (line.empty()) return std::nullopt;
  if (line.front() == ';') {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return Entry{EntryKind::kComment, std::string(line), {}};
  }
  if (line.front() == '[') {
    line.remove_prefix(1);
    return Entry{EntryKind::kGroup, std::string(line.substr(0, line.find(']'))), {}};
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos)
    return Entry{EntryKind::kPair, std::string(TrimEnd(line)), {}};
  return Entry{EntryKind::kPair, std::string(TrimEnd(line.substr(0, equals))),
               std::string(TrimStart(line.substr(equals + 1)))};
}

// Lines end at any run of CR and LF.
Contents ParseContents(std::string_view text) {
  Contents contents;
  Section* section = &contents.top;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    if (auto entry = ParseLine(text.substr(0, end))) {
      if (entry->kind == EntryKind::kGroup) {
        section = &contents.groups.emplace_back(Section{std::move(entry->name), {}});
      } else {
        section->entries.push_back(std::move(*entry));
      }
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end);
    text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
  }
  return contents;
}

void AppendSection(std::string& out, const Section& section) {
  for (const Entry& entry : section.entries) {
    if (entry.kind == EntryKind::kComment) {
      out.append("; ").append(entry.name);
    } else {
      out.append(entry.name).append(" = ").append(entry.value);
    }
    out.push_back('\n');
  }
}

std::string Serialize(const Contents& contents) {
  std::string out(kByteOrderMark);
  out.push_back('\n');
  AppendSection(out, contents.top);
  for (const Section& group : contents.groups) {
    out.append("[").append(group.name).append("]\n");
    AppendSection(out, group);
  }
  return out;
}

// Group names compare with A to Z folded; this is the form they are indexed by.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return folded;
}

// As "%lld" reads: white space, a sign, decimal digits; beyond the range, the nearest limit.
std::int64_t ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() &&
         std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (overflow || magnitude > (limit - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (overflow) {
    return negative ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The whole file, or nothing when it cannot be read. Only regular files are read: a directory
// opens but does not read, a FIFO would block and a device may never end.
std::optional<std::string> ReadAll(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

struct PrefsFile::State {
  Holding holding = Holding::kNone;
  std::string path;
  bool changed = false;
  Contents contents;
  std::unordered_map<std::string, std::size_t> first_group_named;  // by folded name
  std::optional<std::size_t> current_group;                        // none: the top section
  std::optional<std::string> pending_group;

  bool Held() const { return holding != Holding::kNone; }

  Section& CurrentSection() {
    return current_group ? contents.groups[*current_group] : contents.top;
  }

  void Load(Contents loaded) {
    contents = std::move(loaded);
    for (std::size_t i = 0; i < contents.groups.size(); ++i) {
      first_group_named.try_emplace(FoldedName(contents.groups[i].name), i);
    }
  }

  Entry* FindPair(std::string_view key) {
    for (Entry& entry : CurrentSection().entries) {
      if (entry.kind == EntryKind::kPair && SameName(entry.name, key)) return &entry;
    }
    return nullptr;
  }

  const Entry* Lookup(std::u16string_view key) {
    if (!Held() || pending_group) return nullptr;
    return FindPair(ToUtf8(key));
  }

  void Write(std::u16string_view key, std::string value) {
    if (!Held()) return;
    if (pending_group) {
      current_group = contents.groups.size();
      first_group_named.try_emplace(FoldedName(*pending_group), *current_group);
      contents.groups.push_back(Section{std::move(*pending_group), {}});
      pending_group.reset();
    }
    std::string key_utf8 = ToUtf8(key);
    if (Entry* pair = FindPair(key_utf8)) {
      pair->name = std::move(key_utf8);
      pair->value = std::move(value);
    } else {
      CurrentSection().entries.push_back({EntryKind::kPair, std::move(key_utf8), std::move(value)});
    }
    changed = true;
  }

  // Whether the content is on disk; a read-only file drops its changes.
  bool Save() {
    if (!changed) return true;
    changed = false;
    if (holding == Holding::kReadOnly) {
      errno = EACCES;
      return false;
    }
    return ReplaceFileAtomically(path, Serialize(contents));
  }
};

PrefsFile::PrefsFile() : state_(std::make_unique<State>()) {}

PrefsFile::~PrefsFile() { PrefsClose(); }

// The old file is left alone until close writes the new content beside it and renames it
// over, so a save that fails or never happens keeps what was there.
bool PrefsFile::PrefsCreate(const std::string& path) {
  PrefsClose();
  if (!CanReplaceFile(path)) return false;
  state_->holding = Holding::kCreated;
  state_->path = path;
  state_->changed = true;
  return true;
}

bool PrefsFile::PrefsOpen(const std::string& path) {
  PrefsClose();
  state_->path = path;
  Holding holding = Holding::kOpened;
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    holding = Holding::kReadOnly;
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  std::optional<std::string> bytes;
  if (fd >= 0) {
    bytes = ReadAll(fd);
    close(fd);
  }
  if (!bytes) {
    state_->holding = Holding::kDeferred;
    return false;
  }
  const std::string_view text(*bytes);
  state_->Load(text.starts_with(kByteOrderMark) ? ParseContents(text.substr(kByteOrderMark.size()))
                                                : ParseContents(Latin1ToUtf8(text)));
  state_->holding = holding;
  return true;
}

bool PrefsFile::PrefsSelectGroup(std::u16string_view name) {
  if (!state_->Held()) return false;
  state_->pending_group.reset();
  if (name.empty()) {
    state_->current_group.reset();
    return true;
  }
  std::string name_utf8 = ToUtf8(name);
  if (const auto found = state_->first_group_named.find(FoldedName(name_utf8));
      found != state_->first_group_named.end()) {
    state_->current_group = found->second;
    return true;
  }
  state_->pending_group = std::move(name_utf8);
  return false;
}

std::int64_t PrefsFile::PrefsReadInteger(std::u16string_view key, std::int64_t default_value) {
  const Entry* pair = state_->Lookup(key);
  return pair ? ReadDecimal(pair->value) : default_value;
}

Text PrefsFile::PrefsReadText(std::u16string_view key, std::u16string_view default_value) {
  const Entry* pair = state_->Lookup(key);
  return pair ? FromUtf8(TrimEnd(TrimStart(pair->value))) : Text(default_value);
}

void PrefsFile::PrefsWriteInteger(std::u16string_view key, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  state_->Write(key, std::string(digits, result.ptr));
}

void PrefsFile::PrefsWriteText(std::u16string_view key, std::u16string_view text) {
  state_->Write(key, ToUtf8(text));
}

bool PrefsFile::PrefsBeginGroupScan() {
  if (!state_->Held()) return false;
  state_->current_group.reset();
  state_->pending_group.reset();
  return true;
}

bool PrefsFile::PrefsNextGroup() {
  if (!state_->Held()) return false;
  const std::size_t next = state_->current_group ? *state_->current_group + 1 : 0;
  if (next >= state_->contents.groups.size()) return false;
  state_->current_group = next;
  return true;
}

Text PrefsFile::PrefsGroupName() {
  if (!state_->current_group) return {};
  return FromUtf8(state_->contents.groups[*state_->current_group].name);
}

bool PrefsFile::PrefsClose() {
  const bool saved = state_->Save();
  const int error = errno;
  *state_ = State{};
  errno = error;
  return saved;
}

}  // namespace qozvar
