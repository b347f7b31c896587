/*
 * Reads a tab-separated list into a map from name to code and answers lookups from that map.
 * Loading and lookup both fold the name with LowerCase, so a change to the folding must reach both
 * or stored keys stop matching.
 */
#include "platform/display_rules/manufacturer_codes.h"

#include <algorithm>
#include <fstream>

namespace qozvar {
namespace {

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // Only A to Z are folded, so the bytes of UTF-8 letters pass unchanged and the locale has no
  // say.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return lower;
}

bool IsCode(std::string_view text) {
  return text.size() == 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

ManufacturerCodes ManufacturerCodes::FromFile(const std::string& path) {
  ManufacturerCodes table;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    // Without the npos test a bare "GSM" would pass as a code, and tab + 1 would wrap to 0 and
    // store the name "gsm".
    if (tab == std::string::npos || !IsCode(std::string_view(line).substr(0, tab))) continue;
    const std::string name = LowerCase(std::string_view(line).substr(tab + 1));
    if (!name.empty()) table.codes_.emplace(name, line.substr(0, tab));
  }
  return table;
}

const ManufacturerCodes& ManufacturerCodes::System() {
  static const ManufacturerCodes table = FromFile("/usr/share/hwdata/pnp.ids");
  return table;
}

std::optional<std::string> ManufacturerCodes::CodeOf(std::string_view name) const {
  const auto found = codes_.find(LowerCase(name));
  if (found == codes_.end()) return std::nullopt;
  return found->second;
}

}  // namespace qozvar
