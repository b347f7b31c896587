// What only KWin's protocol carries, against the test compositor: the EDID that a device sends
// names the display and makes its id. The rest of the contract is held for both protocols in
// tests/wayland.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compositor_session.h"
#include "platform/display_rules/display_identity.h"
#include "support/edid_bytes.h"

namespace qozvar {
namespace {

TEST(KdeCompositorTest, TheEdidADeviceSendsNamesTheDisplayAndMakesItsId) {
  const std::vector<std::uint8_t> edid = MakeEdid({.name = "Acme Retina"});
  testing::CompositorSession session;
  ASSERT_TRUE(session.Start(
      {"output eDP-1 modes=2560x1600@60000 make=Acme model=Panel edid=" + HexOf(edid)}));
  std::vector<DisplayId> ids;
  ASSERT_EQ(session.services->GetActiveDisplayList(8, ids), 0);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(session.services->ScreenName(ids[0]), "Acme Retina");
  EXPECT_EQ(ids[0], DisplayIdFor(IdentityFromEdid(edid, "eDP-1")));
  // The id earlier releases gave it, under which its recent modes may still be kept.
  EXPECT_EQ(session.services->FormerId(ids[0]),
            FormerDisplayIdFor(FormerIdentityFromEdid(EdidIdentityOf(edid), "eDP-1")));
}

}  // namespace
}  // namespace qozvar
