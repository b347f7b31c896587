// Links on the Qt toolkit: handed to xdg-open when there is one, and refused without a word of
// Qt's own when no browser can be started, since the caller then says what is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "qt_test_environment.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using testing::ReadWholeFile;
using testing::ScopedVariable;
using testing::ScratchFolder;
using testing::Toolkit;
using testing::WriteWholeFile;

constexpr const char* kAddress = "https://example.org/a?b=c";

// Qt keeps the browser it found, so the desktop without one comes first.
TEST(QtLinks, RefusedQuietlyWithoutABrowserAndHandedToXdgOpenWithOne) {
  ScratchFolder bin("bin");
  const ScopedVariable path("PATH", bin.Path().c_str());
  const ScopedVariable browser("BROWSER", nullptr);
  const ScopedVariable default_browser("DEFAULT_BROWSER", nullptr);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Toolkit().OpenUrl(kAddress));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const std::string opened = bin / "opened";
  // PATH holds nothing else: the stand-in uses the shell's built-ins only.
  WriteWholeFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >" + opened + "\n", 0755);
  EXPECT_TRUE(Toolkit().OpenUrl(kAddress));
  for (int i = 0; i < 200 && ReadWholeFile(opened).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(ReadWholeFile(opened), std::string(kAddress) + "\n");
}

}  // namespace
}  // namespace qozvar
