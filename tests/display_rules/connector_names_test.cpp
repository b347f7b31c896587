// Built-in panels told by their connector's name.
#include "platform/display_rules/connector_names.h"

#include <gtest/gtest.h>

namespace qozvar {
namespace {

TEST(ConnectorNames, TellBuiltinPanelsByTheirPrefix) {
  for (const char* builtin : {"eDP-1", "eDP1", "LVDS-1", "LVDS", "DSI-1"}) {
    EXPECT_TRUE(IsBuiltinConnectorName(builtin)) << builtin;
  }
  // The match is case-sensitive, as "edp-1" shows, and sharing a first letter is not enough: DP-1,
  // DVI-I-1 and DUMMY0 are external. An empty name counts as external too.
  for (const char* external :
       {"HDMI-1", "HDMI-A-1", "DP-1", "DVI-I-1", "VGA-1", "DUMMY0", "HEADLESS-1", "edp-1", ""}) {
    EXPECT_FALSE(IsBuiltinConnectorName(external)) << external;
  }
}

}  // namespace
}  // namespace qozvar
