// Qt's platform plugin looked for before Qt would abort without it.
#include "platform/qt/qt_platform_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar {
namespace {

struct PluginCase {
  const char* name;
  // Written as in QT_QPA_PLATFORM: names separated by ";", each with optional settings after a
  // ":", so "xcb:display=:9" is looked up as "xcb".
  const char* platforms;
  bool installed_folders;  // Qt's own folders; else an empty one
  const char* says;        // "" when Qt can start
};

class QtPlatformPluginCheck : public ::testing::TestWithParam<PluginCase> {};

TEST_P(QtPlatformPluginCheck, NamesTheMissingPluginAndItsPackage) {
  const PluginCase& given = GetParam();
  const testing::ScratchFolder empty("platforms");
  // The scratch folder holds no plugin, so the "missing" cases give the same answer whatever Qt
  // packages the machine has.
  const std::vector<std::string> folders =
      given.installed_folders ? QtPlatformPluginFolders() : std::vector<std::string>{empty.Path()};
  // Cases on Qt's own folders expect "", which a machine without the Wayland plugin could not
  // give. The skip returns from the test body, so the comparison below is not reached.
  if (given.installed_folders && !WhyQtPlatformPluginIsMissing("wayland", folders).empty()) {
    GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed here";
  }
  EXPECT_EQ(WhyQtPlatformPluginIsMissing(given.platforms, folders), given.says);
}

// When nothing in a list is found, the message names its first entry: "wayland-egl;wayland"
// reports "wayland-egl". A name with no known package gets the variable's setting instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtPlatformPluginCheck,
    ::testing::Values(
        PluginCase{"WaylandMissing", "wayland", false,
                   "Qt's platform plugin \"wayland\" is not installed; it comes with the "
                   "package qt6-wayland"},
        PluginCase{"EglWaylandMissing", "wayland-egl;wayland", false,
                   "Qt's platform plugin \"wayland-egl\" is not installed; it comes with the "
                   "package qt6-wayland"},
        PluginCase{"XcbWithOptionsMissing", "xcb:display=:9", false,
                   "Qt's platform plugin \"xcb\" is not installed; it comes with the package "
                   "libqt6gui6"},
        PluginCase{"UnknownMissing", "frob", false,
                   "Qt's platform plugin \"frob\" is not installed (QT_QPA_PLATFORM=frob)"},
        PluginCase{"WaylandInstalled", "wayland", true, ""},
        PluginCase{"NamesCompareWithoutCase", "Wayland", true, ""},
        PluginCase{"OneOfTheListIsEnough", "frob;xcb", true, ""}),
    [](const ::testing::TestParamInfo<PluginCase>& param_info) {
      // GoogleTest builds the test's name from this, so each must be unique and free of blanks and
      // punctuation.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace qozvar
