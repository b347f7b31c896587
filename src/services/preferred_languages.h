// The user's languages from the locale's variables, read the same way by the tray's user
// defaults and by a command run without the tray.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qozvar {

// The entries of LANGUAGE, else the first of LC_ALL, LC_MESSAGES and LANG that is set, in
// BCP 47 form ("pt_BR.UTF-8" is "pt-BR").
std::vector<std::optional<std::string>> PreferredLanguagesFromEnvironment();

}  // namespace qozvar
