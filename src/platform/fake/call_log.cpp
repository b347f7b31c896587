/*
 * Searches the recorded lines by exact text or by prefix, from the oldest on.
 */
#include "platform/fake/call_log.h"

#include <algorithm>

namespace qozvar {

// A `from` past the end finds nothing, so a caller can step through repeats by passing the last
// position plus one.
std::optional<std::size_t> CallLog::IndexOf(std::string_view entry, std::size_t from) const {
  for (std::size_t i = from; i < entries_.size(); ++i) {
    if (entries_[i] == entry) return i;
  }
  return std::nullopt;
}

std::size_t CallLog::Count(std::string_view entry) const {
  return static_cast<std::size_t>(std::count(entries_.begin(), entries_.end(), entry));
}

std::vector<std::string> CallLog::WithPrefix(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : entries_) {
    if (entry.starts_with(prefix)) found.push_back(entry);
  }
  return found;
}

}  // namespace qozvar
