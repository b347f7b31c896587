// The rigs' scripts write the environment a client of the rig runs with as NAME=VALUE lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qozvar::testing {

// The NAME=VALUE lines of the file (a value may hold further '='); other lines are skipped, and
// a file that cannot be read gives nothing.
inline std::map<std::string, std::string> ReadEnvFile(const std::filesystem::path& path) {
  std::map<std::string, std::string> environment;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return environment;
}

}  // namespace qozvar::testing
