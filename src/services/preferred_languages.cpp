#include "services/preferred_languages.h"

#include <algorithm>
#include <string_view>

#include "services/files.h"

namespace qozvar {

std::vector<std::optional<std::string>> PreferredLanguagesFromEnvironment() {
  std::string_view languages = EnvironmentValue("LANGUAGE");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!languages.empty()) break;
    languages = EnvironmentValue(name);
  }
  std::vector<std::optional<std::string>> list;
  while (!languages.empty()) {
    const std::size_t end = std::min(languages.find(':'), languages.size());
    // language[_territory][.codeset][@modifier]
    std::string entry(languages.substr(0, std::min(languages.find_first_of(".@"), end)));
    std::ranges::replace(entry, '_', '-');
    if (!entry.empty()) list.emplace_back(std::move(entry));
    languages.remove_prefix(std::min(end + 1, languages.size()));
  }
  return list;
}

}  // namespace qozvar
