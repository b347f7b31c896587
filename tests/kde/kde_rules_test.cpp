// The KDE back end's pure parts: EDID text, names and identities, and the configuration plan.
#include <gtest/gtest.h>

#include "platform/display_rules/display_identity.h"
#include "platform/kde/base64.h"
#include "platform/kde/kde_display_names.h"
#include "platform/kde/kde_layout.h"
#include "support/edid_bytes.h"

namespace qozvar {
namespace {

// Four characters carry three bytes. Whitespace from wrapped lines is skipped, while bad text
// gives no value at all instead of the bytes read so far.
TEST(DecodeBase64, ReadsPaddedUnpaddedAndWrappedTextAndRejectsOtherCharacters) {
  using Bytes = std::vector<std::uint8_t>;
  // Empty text is valid and gives an empty list, which differs from nullopt.
  EXPECT_EQ(DecodeBase64(""), Bytes{});
  EXPECT_EQ(DecodeBase64("TWFu"), (Bytes{'M', 'a', 'n'}));
  EXPECT_EQ(DecodeBase64("TWE="), (Bytes{'M', 'a'}));
  // Three characters hold 18 bits: two whole bytes, with the last two bits dropped. Padding is not
  // needed for this.
  EXPECT_EQ(DecodeBase64("TWE"), (Bytes{'M', 'a'}));
  EXPECT_EQ(DecodeBase64("TQ=="), (Bytes{'M'}));
  EXPECT_EQ(DecodeBase64("TW\nFu"), (Bytes{'M', 'a', 'n'}));
  // The characters stand for 62, 63, 62, 63; their 24 bits regroup as FB FF BF.
  EXPECT_EQ(DecodeBase64("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
  EXPECT_EQ(DecodeBase64("TW*u"), std::nullopt);
  EXPECT_EQ(DecodeBase64("TQ==TQ=="), std::nullopt);  // text after the padding
  // One character carries six bits, too few for a byte.
  EXPECT_EQ(DecodeBase64("TWFuT"), std::nullopt);     // a lone last character
}

// Leaves the EDID, the EISA id and the serial number empty, so each test adds just the sources it
// is about.
KdeOutputDevice Device(std::string connector, std::string make, std::string model) {
  KdeOutputDevice device;
  device.connector = std::move(connector);
  device.make = std::move(make);
  device.model = std::move(model);
  return device;
}

TEST(KdeDisplayNames, PreferTheEdidNameThenMakeAndModelThenTheConnector) {
  KdeOutputDevice named = Device("DP-1", "Dell", "U2720Q");
  named.edid = MakeEdid({.name = "DELL U2720Q"});
  KdeOutputDevice nameless_edid = Device("DP-1", "Dell", "U2720Q");
  EdidContent without_name;
  // Leaves the name out of an otherwise valid EDID.
  without_name.name_slot = -1;
  nameless_edid.edid = MakeEdid(without_name);
  KdeOutputDevice damaged = Device("DP-1", "", "U2720Q");
  // Two bytes are far short of a 128-byte EDID block, so the name falls back to make and model.
  // With an empty make, the model stands alone without a leading space.
  damaged.edid = {0x00, 0xFF};
  EXPECT_EQ(ScreenNameOf(named), "DELL U2720Q");
  EXPECT_EQ(ScreenNameOf(nameless_edid), "Dell U2720Q");
  EXPECT_EQ(ScreenNameOf(damaged), "U2720Q");
  EXPECT_EQ(ScreenNameOf(Device("Virtual-0", "", "")), "Virtual-0");
}

TEST(KdeDisplayNames, AValidEdidGivesTheIdentityTheX11BackEndUses) {
  KdeOutputDevice device = Device("DP-1", "Dell", "U2720Q");
  device.eisa_id = "DEL";
  device.edid = MakeEdid({.name = "DELL U2720Q"});
  const auto edid = EdidIdentityOf(device.edid);
  // Equal ids mean that settings stored by display id fit under either back end.
  EXPECT_EQ(DisplayIdFor(IdentityOf(device)), DisplayIdFor(IdentityFromEdid(edid, "DP-1")));

  // Without an EDID, the identity is built from the fields the compositor reports.
  device.edid.clear();
  device.serial_number = "CN123";
  const DisplayIdentity reported = IdentityOf(device);
  EXPECT_EQ(reported.vendor, "DEL");
  EXPECT_EQ(reported.product, "U2720Q");
  EXPECT_EQ(reported.serial, "CN123");
  EXPECT_EQ(reported.connector, "DP-1");
  // The make stands in as vendor only when there is no EISA id.
  device.eisa_id.clear();
  EXPECT_EQ(IdentityOf(device).vendor, "Dell");
}

// An enabled device whose only mode is current. The position is in points, the size in pixels and
// the rate in millihertz.
KdeOutputDevice Placed(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       double scale = 1) {
  KdeOutputDevice device;
  device.enabled = true;
  device.x = x;
  device.y = y;
  device.scale = scale;
  device.modes = {{width, height, 60000}};
  device.current_mode = 0;
  return device;
}

TEST(PlanConfiguration, SetsModeAndScaleAndMovesOnlyTheDevicesBesideTheEdge) {
  const KdeOutputDevice left = Placed(0, 0, 2560, 1600, 1.25);  // 2048 points wide
  const KdeOutputDevice right = Placed(2048, 0, 1920, 1080);
  const KdeOutputDevice below = Placed(0, 1280, 1920, 1080);
  const std::vector<const KdeOutputDevice*> devices{&left, &right, &below};
  // Device 0 goes from scale 1.25 to 2, so its size in points shrinks from 2048x1280 to 1280x800.
  const auto plan = PlanConfiguration(devices, {{0, {2560, 1600, 60000}, 2}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->size(), 3u);
  EXPECT_EQ((*plan)[0].device, 0u);
  EXPECT_EQ((*plan)[0].scale, 2);
  EXPECT_FALSE((*plan)[0].x);  // the switched device stays where it is
  EXPECT_EQ((*plan)[1].device, 1u);
  // The right neighbour stood at the old edge, 2048, and follows it to 1280.
  EXPECT_EQ((*plan)[1].x, 1280);
  EXPECT_EQ((*plan)[1].y, 0);
  // A device that is only moved carries no mode, so its own mode is left alone.
  EXPECT_FALSE((*plan)[1].mode);
  EXPECT_EQ((*plan)[2].device, 2u);
  // The device below follows the bottom edge from 1280 to 800.
  EXPECT_EQ((*plan)[2].y, 800);
}

TEST(PlanConfiguration, TurnedDevicesSwapWidthAndHeightAndDisabledOnesCannotSwitch) {
  KdeOutputDevice turned = Placed(0, 0, 1920, 1080);
  turned.transform = 1;  // 90 degrees: 1080 points wide
  const KdeOutputDevice right = Placed(1080, 0, 1920, 1080);
  KdeOutputDevice off = Placed(4000, 0, 1920, 1080);
  off.enabled = false;
  const std::vector<const KdeOutputDevice*> devices{&turned, &right, &off};
  // Turned by 90 degrees, 1280x720 is 720 points wide, so the right neighbour moves from 1080 to
  // 720.
  const auto plan = PlanConfiguration(devices, {{0, {1280, 720, 60000}, 1}});
  ASSERT_TRUE(plan);
  // The disabled device gets no entry.
  ASSERT_EQ(plan->size(), 2u);
  EXPECT_EQ((*plan)[1].x, 720);
  EXPECT_EQ(PlanConfiguration(devices, {{2, {1920, 1080, 60000}, 1}}), std::nullopt);
  // A mode without a size gives no plan.
  EXPECT_EQ(PlanConfiguration(devices, {{0, {0, 0, 60000}, 1}}), std::nullopt);
}

}  // namespace
}  // namespace qozvar
