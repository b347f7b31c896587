// The order in which the fakes were asked to do things, as short lines such as
// "menus.NewPopupMenu 0" or "displays.RequestChange 1". Fakes of one run share one log.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qozvar {

class CallLog {
 public:
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  void Clear() { entries_.clear(); }
  const std::vector<std::string>& Entries() const { return entries_; }

  // Position of the first entry equal to `entry` at or after `from`; nullopt when none.
  std::optional<std::size_t> IndexOf(std::string_view entry, std::size_t from = 0) const;
  bool Contains(std::string_view entry) const { return IndexOf(entry).has_value(); }
  std::size_t Count(std::string_view entry) const;
  // The entries that start with `prefix`, in order.
  std::vector<std::string> WithPrefix(std::string_view prefix) const;

 private:
  std::vector<std::string> entries_;
};

using SharedCallLog = std::shared_ptr<CallLog>;

}  // namespace qozvar
