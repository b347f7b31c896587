/*
 * Checks how a requested mode or scale becomes a complete monitor configuration, using hand-built
 * states and no display server. Each test takes the two-monitor state, changes what it needs and
 * passes it with one or more choices to PlanMonitorsConfig. The parameterized cases cover where
 * the second monitor must land when the first changes size. The others cover several choices at
 * once, the optional layout mode and requests that give no plan.
 */
#include "platform/gnome/monitors_config_plan.h"

#include <gtest/gtest.h>

namespace qozvar::mutter {
namespace {

Mode MakeMode(int width, int height, bool current = false) {
  return {std::to_string(width) + "x" + std::to_string(height) + "@60.000",
          width,
          height,
          60.0,
          {1.0, 1.25, 2.0},
          current};
}

// The current mode is the last one, and a later test relies on that to clear the flag. Monitors
// made here differ only in connector, so that alone tells them apart.
Monitor MakeMonitor(const std::string& connector) {
  return {{connector, "MetaProducts Inc.", "MetaMonitor", "0xC0FFEE"},
          {MakeMode(1024, 768), MakeMode(1280, 720), MakeMode(1920, 1080, true)},
          true,
          "Built-in display"};
}

// LVDS1 at the origin, LVDS2 beside it (or below it), both 1920x1080 at scale 1.
State TwoMonitors(LayoutMode layout, bool side_by_side = true) {
  State state;
  state.serial = 7;
  state.layout_mode = layout;
  state.monitors = {MakeMonitor("LVDS1"), MakeMonitor("LVDS2")};
  // Copies the specs out of monitors, which must be filled first. The second position is the first
  // monitor's edge: 1920,0 beside it or 0,1080 below it.
  state.logical_monitors = {
      {0, 0, 1.0, 0, true, {state.monitors[0].spec}},
      {side_by_side ? 1920 : 0, side_by_side ? 0 : 1080, 1.0, 0, false, {state.monitors[1].spec}}};
  return state;
}

// One switch of LVDS1 and the place LVDS2 must have afterwards. The starting state comes from
// layout, side_by_side and transform.
struct SwitchCase {
  const char* what;
  LayoutMode layout;
  bool side_by_side;
  std::uint32_t transform;  // of LVDS1
  MonitorChoice choice;
  // The expected position of LVDS2, in the units of the layout mode.
  std::int32_t second_x, second_y;
};

class PlanSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(PlanSwitch, KeepsTheSecondMonitorAdjacent) {
  const SwitchCase& c = GetParam();
  State state = TwoMonitors(c.layout, c.side_by_side);
  state.logical_monitors[0].transform = c.transform;
  // An odd transform is a quarter turn, so the 1920x1080 monitor is 1080 wide on the desktop.
  // Without this the neighbour would start 840 away from its edge and not be adjacent before the
  // switch.
  if (c.transform % 2 == 1 && c.side_by_side) state.logical_monitors[1].x = 1080;
  // The pointer and the 1 form a list of a single choice. LVDS2 is not in it, so the plan has to
  // take its mode and scale from the state.
  const std::optional<MonitorsConfig> config =
      PlanMonitorsConfig(state, {&c.choice, 1}, ApplyMethod::kPersistent);
  ASSERT_TRUE(config) << c.what;
  // The serial of the state goes back unchanged; Mutter uses it to tell whether a request was
  // based on its current state.
  EXPECT_EQ(config->serial, 7u);
  EXPECT_EQ(config->method, ApplyMethod::kPersistent);
  ASSERT_EQ(config->logical_monitors.size(), 2u);
  const LogicalMonitorConfig& first = config->logical_monitors[0];
  EXPECT_EQ(first.scale, c.choice.scale) << c.what;
  EXPECT_EQ(first.transform, c.transform);
  EXPECT_TRUE(first.primary);
  ASSERT_EQ(first.monitors.size(), 1u);
  // The mode is requested by id, not by size.
  EXPECT_EQ(first.monitors[0].mode_id, c.choice.mode_id);
  const LogicalMonitorConfig& second = config->logical_monitors[1];
  // The heart of the test: LVDS2 was not chosen, yet it has to move when the edge it touches
  // moves.
  EXPECT_EQ(second.x, c.second_x) << c.what;
  EXPECT_EQ(second.y, c.second_y) << c.what;
  // Scale, primary flag and mode of the second monitor must come through as they were; its mode id
  // is the one marked current in the state.
  EXPECT_EQ(second.scale, 1.0);
  EXPECT_FALSE(second.primary);
  EXPECT_EQ(second.monitors[0].connector, "LVDS2");
  EXPECT_EQ(second.monitors[0].mode_id, "1920x1080@60.000");
}

// In the physical layout the edge is the mode's width, so 1920 at scale 2 stays 1920. In the
// logical layout it is divided by the scale: 1920 / 2 = 960 and 1920 / 1.25 = 1536. The monitor
// below follows the height instead, 1080 to 768. Turned by a quarter, 1280x720 is 720 wide, so the
// neighbour moves to 720.
INSTANTIATE_TEST_SUITE_P(Layouts, PlanSwitch,
                         ::testing::Values(SwitchCase{"smaller mode, pixels",
                                                      LayoutMode::kPhysical,
                                                      true,
                                                      0,
                                                      {"LVDS1", "1280x720@60.000", 1.0},
                                                      1280,
                                                      0},
                                           SwitchCase{"scale 2 keeps the pixel size",
                                                      LayoutMode::kPhysical,
                                                      true,
                                                      0,
                                                      {"LVDS1", "1920x1080@60.000", 2.0},
                                                      1920,
                                                      0},
                                           SwitchCase{"scale 2 halves the logical size",
                                                      LayoutMode::kLogical,
                                                      true,
                                                      0,
                                                      {"LVDS1", "1920x1080@60.000", 2.0},
                                                      960,
                                                      0},
                                           SwitchCase{"scale 1.25 in logical pixels",
                                                      LayoutMode::kLogical,
                                                      true,
                                                      0,
                                                      {"LVDS1", "1920x1080@60.000", 1.25},
                                                      1536,
                                                      0},
                                           SwitchCase{"monitor below follows the bottom edge",
                                                      LayoutMode::kPhysical,
                                                      false,
                                                      0,
                                                      {"LVDS1", "1024x768@60.000", 1.0},
                                                      0,
                                                      768},
                                           SwitchCase{"a quarter turn swaps width and height",
                                                      LayoutMode::kPhysical,
                                                      true,
                                                      1,
                                                      {"LVDS1", "1280x720@60.000", 1.0},
                                                      720,
                                                      0}));

TEST(PlanMonitorsConfig, SwitchesSeveralMonitorsInOneConfiguration) {
  const State state = TwoMonitors(LayoutMode::kPhysical);
  // Both monitors change in one request, so the position of the second has to be worked out from
  // the new width of the first.
  const std::vector<MonitorChoice> choices = {{"LVDS1", "1280x720@60.000", 1.0},
                                              {"LVDS2", "1024x768@60.000", 2.0}};
  const std::optional<MonitorsConfig> config =
      PlanMonitorsConfig(state, choices, ApplyMethod::kTemporary);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->method, ApplyMethod::kTemporary);
  EXPECT_EQ(config->logical_monitors[0].monitors[0].mode_id, "1280x720@60.000");
  EXPECT_EQ(config->logical_monitors[1].monitors[0].mode_id, "1024x768@60.000");
  EXPECT_EQ(config->logical_monitors[1].scale, 2.0);
  // The new width of LVDS1. The scale of LVDS2 itself plays no part in where it starts.
  EXPECT_EQ(config->logical_monitors[1].x, 1280);
}

TEST(PlanMonitorsConfig, SendsTheLayoutModeOnlyWhereItMayBeChanged) {
  State state = TwoMonitors(LayoutMode::kLogical);
  const MonitorChoice choice{"LVDS1", "1280x720@60.000", 1.0};
  // The state has a layout mode here too, but it must be left out while the state does not say
  // that it can be changed.
  EXPECT_EQ(PlanMonitorsConfig(state, {&choice, 1}, ApplyMethod::kTemporary)->layout_mode,
            std::nullopt);
  // With the flag set, the plan carries the state's own layout mode, so the switch keeps it.
  state.supports_changing_layout_mode = true;
  EXPECT_EQ(PlanMonitorsConfig(state, {&choice, 1}, ApplyMethod::kTemporary)->layout_mode,
            LayoutMode::kLogical);
}

TEST(PlanMonitorsConfig, CannotPlanWhatTheStateDoesNotHold) {
  const State state = TwoMonitors(LayoutMode::kPhysical);
  // The first choice names a connector the state lacks, the second a mode that LVDS1 lacks. Either
  // must give no plan at all, not one that leaves the choice out.
  for (const MonitorChoice& choice : {MonitorChoice{"HDMI-1", "1280x720@60.000", 1.0},
                                      MonitorChoice{"LVDS1", "640x480@60.000", 1.0}}) {
    EXPECT_EQ(PlanMonitorsConfig(state, {&choice, 1}, ApplyMethod::kTemporary), std::nullopt)
        << choice.connector << " " << choice.mode_id;
  }
  State no_current = state;
  // Takes the current flag from LVDS2, whose last mode is the one MakeMonitor marks.
  no_current.monitors[1].modes.back().is_current = false;
  // The choice itself is valid. The plan still fails, because a configuration names a mode for
  // each monitor in use and none is known for LVDS2.
  const MonitorChoice choice{"LVDS1", "1280x720@60.000", 1.0};
  EXPECT_EQ(PlanMonitorsConfig(no_current, {&choice, 1}, ApplyMethod::kTemporary), std::nullopt);
}

}  // namespace
}  // namespace qozvar::mutter
