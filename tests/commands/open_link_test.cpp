/*
 * Checks how OpenLink treats an address before handing it to the desktop, and what it reports when
 * the desktop refuses. Each case uses its own fake platform and reads back the addresses that
 * reached it.
 */
#include "commands/open_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/url_syntax.h"
#include "platform/fake/fake_platform.h"

namespace qozvar {
namespace {

// A valid address keeps its %20 as it is. In "100% sure" the percent sign starts no valid escape,
// so the address is encoded: % becomes %25 and the space %20. Non-ASCII text is encoded byte by
// byte, and text that is no complete address opens nothing.
TEST(OpenLink, OpensAValidAddressUnchangedAndEncodesAnInvalidOneOnce) {
  struct Case {
    std::string address;
    std::vector<std::string> opened;
  } const cases[] = {
      {"https://example.org/a/b?c=d&e=f", {"https://example.org/a/b?c=d&e=f"}},
      {"https://example.org/my%20page", {"https://example.org/my%20page"}},
      {"https://example.org/my page?q=a b", {"https://example.org/my%20page?q=a%20b"}},
      {"https://example.org/100% sure", {"https://example.org/100%25%20sure"}},
      {"https://example.org/\xC3\xBC", {"https://example.org/%C3%BC"}},
      {"/only/a/path", {}},
      {"", {}},
      {"no address: at all", {}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    ProgramState state{platform.Services()};

    OpenLink(state, c.address);

    EXPECT_EQ(platform.toolkit.app.OpenedUrls(), c.opened) << c.address;
  }
}

TEST(OpenLink, SaysOnStandardErrorWhatIsMissingWhenTheDesktopRefuses) {
  for (const bool refused : {false, true}) {
    FakePlatform platform;
    platform.toolkit.app.failures.open_url_fails = refused;
    ProgramState state{platform.Services()};

    ::testing::internal::CaptureStderr();
    OpenLink(state, DonationUrl());
    const std::string said = ::testing::internal::GetCapturedStderr();

    // The address reaches the desktop in both rounds, so a refusal is reported only after a real
    // attempt.
    EXPECT_EQ(platform.toolkit.app.OpenedUrls(), std::vector<std::string>{DonationUrl()});
    // Standard error is the only report: no beep and no alert.
    EXPECT_EQ(platform.toolkit.app.Beeps(), 0);
    EXPECT_TRUE(platform.toolkit.app.MessageAlerts().empty());
    const std::string expected = "qoz-var: no web browser could be opened for " + DonationUrl() +
                                 ": install xdg-utils (xdg-open) or set BROWSER\n";
    EXPECT_EQ(said, refused ? expected : "");
  }
}

TEST(OpenLink, BuiltInAddressesAreCompleteAddresses) {
  EXPECT_EQ(ClassifyUrl(DonationUrl()), UrlForm::kAbsolute);
  EXPECT_EQ(ClassifyUrl(OtherAppsUrl()), UrlForm::kAbsolute);
}

}  // namespace
}  // namespace qozvar
