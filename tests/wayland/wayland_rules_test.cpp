// The rules the Wayland display services apply to any compositor's outputs: names, identities
// and the whole configuration a change sends.
#include <gtest/gtest.h>

#include "platform/display_rules/display_identity.h"
#include "platform/wayland/output_configuration.h"
#include "platform/wayland/wayland_outputs.h"
#include "support/edid_bytes.h"

namespace qozvar::wayland {
namespace {

// Gives only the connector, make and model; a test sets the EDID, description or codes it needs on
// top, and the other fields keep their defaults.
Output Named(std::string connector, std::string make, std::string model) {
  Output output;
  output.connector = std::move(connector);
  output.make = std::move(make);
  output.model = std::move(model);
  return output;
}

// Each output lacks what the one before it was named by, so the expectations walk down the order
// of preference one step at a time.
TEST(WaylandOutputNames, PreferTheEdidNameThenMakeAndModelThenTheDescriptionThenTheConnector) {
  Output named = Named("DP-1", "Dell", "U2720Q");
  named.edid = MakeEdid({.name = "DELL U2720Q"});
  Output nameless_edid = Named("DP-1", "Dell", "U2720Q");
  EdidContent without_name;
  // With no slot for the name, the EDID is still built but holds no name, so make and model have
  // to step in.
  without_name.name_slot = -1;
  nameless_edid.edid = MakeEdid(without_name);
  Output damaged = Named("DP-1", "", "U2720Q");
  // Two bytes are far too short for an EDID, so the name comes from the reported fields. With an
  // empty make it is the model alone, with no space left in front.
  damaged.edid = {0x00, 0xFF};
  Output described = Named("HEADLESS-1", "", "");
  described.description = "Headless output 1";
  EXPECT_EQ(ScreenNameOf(named), "DELL U2720Q");
  EXPECT_EQ(ScreenNameOf(nameless_edid), "Dell U2720Q");
  EXPECT_EQ(ScreenNameOf(damaged), "U2720Q");
  EXPECT_EQ(ScreenNameOf(described), "Headless output 1");
  EXPECT_EQ(ScreenNameOf(Named("Virtual-0", "", "")), "Virtual-0");
}

// Compares the ids made from an output with those made straight from its EDID bytes, for the
// current and the former identity alike. It then takes sources away one by one to see which
// reported field stands in.
TEST(WaylandOutputNames, AValidEdidGivesTheIdentityTheX11BackEndUses) {
  Output output = Named("DP-1", "Dell", "U2720Q");
  output.eisa_id = "DEL";
  output.edid = MakeEdid({.name = "DELL U2720Q"});
  EXPECT_EQ(DisplayIdFor(IdentityOf(output)), DisplayIdFor(IdentityFromEdid(output.edid, "DP-1")));
  EXPECT_EQ(FormerDisplayIdFor(FormerIdentityOf(output)),
            FormerDisplayIdFor(FormerIdentityFromEdid(EdidIdentityOf(output.edid), "DP-1")));

  // From here there is no EDID to read, so the identity has to come from the reported fields,
  // where the EISA id goes before the make.
  output.edid.clear();
  output.serial_number = "CN123";
  const DisplayIdentity reported = IdentityOf(output);
  EXPECT_EQ(reported.vendor, "DEL");
  EXPECT_EQ(reported.product, "U2720Q");
  EXPECT_EQ(reported.serial, "CN123");
  EXPECT_EQ(reported.connector, "DP-1");
  output.eisa_id.clear();  // wlroots tells no manufacturer code: the make stands for it
  EXPECT_EQ(IdentityOf(output).vendor, "Dell");
  EXPECT_EQ(FormerIdentityOf(output).vendor, "Dell");
  output.make = "Dell Inc.";  // wlroots' full name, which hwdata's table maps to its code
  // The table belongs to the system the test runs on and may not know this name, so the mapping is
  // checked only where a code is found. The former identity keeps the make unmapped even then.
  if (ManufacturerCodes::System().CodeOf("Dell Inc.")) {
    EXPECT_EQ(IdentityOf(output).vendor, "DEL");
    EXPECT_EQ(FormerIdentityOf(output).vendor, "Dell Inc.");
  }
}

const OutputMode k720{1280, 720, 60000};
const OutputMode k1080{1920, 1080, 60000};
const OutputMode k1600{2560, 1600, 60000};

// An output is on exactly when it is given a current mode, as an index into its modes; passing {}
// makes one that is off.
Output Placed(std::vector<OutputMode> modes, std::optional<std::size_t> current, std::int32_t x,
              std::int32_t y = 0, double scale = 1) {
  Output output;
  output.enabled = current.has_value();
  output.modes = std::move(modes);
  output.current_mode = current;
  output.x = x;
  output.y = y;
  output.scale = scale;
  return output;
}

// Switches name an output by its index in outputs, while positions and switched hold one entry for
// each output in that same order.
struct PlanCase {
  const char* what;
  std::vector<Output> outputs;
  std::vector<OutputSwitch> switches;
  // Where each output is afterwards, and which ones are switched.
  std::vector<std::pair<std::int32_t, std::int32_t>> positions;
  std::vector<bool> switched;
};

TEST(PlanConfiguration, NeighboursMoveWithTheSwitchedEdgesAndTheRestStaysAsItIs) {
  Output turned = Placed({k720, k1080}, 0, 0);
  turned.transform = 3;  // 270 degrees: 720 points wide
  // Positions are in points, pixels divided by scale. In the first case 2560x1600 at 1.25 covers
  // 2048x1280 and at 2 covers 1280x800, so the right neighbour goes from x 2048 to 1280 and the
  // lower one from y 1280 to 800. In the third, the second output becomes 1920 / 2 = 960 wide and
  // starts at 1920, which puts the last one at 2880.
  const std::vector<PlanCase> cases = {
      {"right and below move, off stays off",
       {Placed({k1600}, 0, 0, 0, 1.25), Placed({k1080}, 0, 2048), Placed({k720}, {}, 0),
        Placed({k1080}, 0, 0, 1280)},
       {{0, k1600, 2}},
       {{0, 0}, {1280, 0}, {0, 0}, {0, 800}},
       {true, false, false, false}},
      {"a larger mode pushes the neighbour",
       {Placed({k720, k1080}, 0, 0), Placed({k720}, 0, 1280)},
       {{0, k1080, 1}},
       {{0, 0}, {1920, 0}},
       {true, false}},
      {"every switch of a restore is planned on the layout before it",
       {Placed({k720, k1080}, 0, 0), Placed({k720, k1080}, 0, 1280), Placed({k720}, 0, 2560)},
       {{0, k1080, 1}, {1, k1080, 2}},
       {{0, 0}, {1920, 0}, {1920 + 960, 0}},
       {true, true, false}},
      {"a turned output takes its size turned",
       {turned, Placed({k720}, 0, 720)},
       {{0, k1080, 1}},
       {{0, 0}, {1080, 0}},
       {true, false}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto settings = PlanConfiguration(c.outputs, c.switches);
    ASSERT_TRUE(settings);
    // The plan holds a setting for each output, also for those that are off or not switched, in
    // the order of the outputs.
    ASSERT_EQ(settings->size(), c.outputs.size());
    for (std::size_t i = 0; i < settings->size(); ++i) {
      const OutputSetting& setting = (*settings)[i];
      EXPECT_EQ(setting.output, i);
      EXPECT_EQ(setting.enabled, c.outputs[i].enabled);
      EXPECT_EQ(std::pair(setting.x, setting.y), c.positions[i]) << i;
      EXPECT_EQ(setting.switched, c.switched[i]) << i;
      EXPECT_EQ(setting.transform, c.outputs[i].transform);
    }
    // The loop above checks places and flags; the mode and scale asked for are checked only on the
    // outputs that a switch names.
    for (const OutputSwitch& change : c.switches) {
      EXPECT_EQ((*settings)[change.output].mode, change.mode);
      EXPECT_DOUBLE_EQ((*settings)[change.output].scale, change.scale);
    }
  }
}

TEST(PlanConfiguration, SwitchesThatCannotBeSentArePlannedAsNothing) {
  // Output 0 is on and output 1 is off, so index 2 is the first one past the end.
  const std::vector<Output> outputs = {Placed({k720}, 0, 0), Placed({k720}, {}, 0)};
  EXPECT_FALSE(PlanConfiguration(outputs, {{1, k720, 1}}));       // an output that is off
  EXPECT_FALSE(PlanConfiguration(outputs, {{2, k720, 1}}));       // no such output
  EXPECT_FALSE(PlanConfiguration(outputs, {{0, {0, 0, 0}, 1}}));  // no size
  Output no_current = Placed({k720}, {}, 0);
  // Placed ties being on to having a current mode, so this combination has to be set by hand. The
  // plan fails even with no switch asked for, because an enabled output needs a mode to be sent
  // with.
  no_current.enabled = true;  // on, but running nothing it could be kept at
  EXPECT_FALSE(PlanConfiguration({no_current}, {}));
}

}  // namespace
}  // namespace qozvar::wayland
