// Gives an output the properties a real driver sets from its monitor; the dummy driver has no
// monitors, but a client may still create these properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qozvar {

// Sets the "EDID" property of `output` to `edid` and, when `panel`, its "ConnectorType" to
// "Panel". False when the server or the output is not there.
bool SetMonitorProperties(const std::string& display_name, const std::string& output,
                          const std::vector<std::uint8_t>& edid, bool panel);

}  // namespace qozvar
