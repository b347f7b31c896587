// Manufacturers' full names back to their three-letter PNP codes, as hwdata's pnp.ids lists
// them ("GSM<TAB>LG Electronics"): some compositors name a monitor's make in full, others by
// its code, and a monitor's id must not depend on which.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qozvar {

class ManufacturerCodes {
 public:
  // The table of the pnp.ids file at `path`; empty when it cannot be read. Lines that are not
  // a code, a tab and a name are skipped; a name listed under several codes keeps the first.
  static ManufacturerCodes FromFile(const std::string& path);
  // The system's table (/usr/share/hwdata/pnp.ids), read once on first use.
  static const ManufacturerCodes& System();

  // The code of a manufacturer's full name (compared without regard to case), or nullopt.
  std::optional<std::string> CodeOf(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::string> codes_;  // lower-case name -> code
};

}  // namespace qozvar
