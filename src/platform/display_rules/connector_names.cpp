/*
 * Recognises built-in panels by a case-sensitive prefix of the connector name: "eDP-1" passes,
 * "DP-1" does not.
 */
#include "platform/display_rules/connector_names.h"

namespace qozvar {

bool IsBuiltinConnectorName(std::string_view connector) {
  return connector.starts_with("eDP") || connector.starts_with("LVDS") ||
         connector.starts_with("DSI");
}

}  // namespace qozvar
