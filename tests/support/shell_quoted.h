// The tests' rigs are started through the shell; a path or option becomes one word of its
// command line so.
#pragma once

#include <string>

namespace qozvar {

// The text in single quotes, each single quote in it closed, escaped and reopened.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace qozvar
