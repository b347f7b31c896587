// Whether Qt's platform can start here: Qt aborts the process when the only platforms it is
// told to use (QT_QPA_PLATFORM) have no plugin or find no display server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qozvar {

// "" when QT_QPA_PLATFORM is unset, or one of the platforms it names has its plugin where Qt
// looks (QtPlatformPluginFolders) and no Wayland platform alone is named, or a Wayland
// compositor answers; otherwise one sentence saying why Qt could not start.
std::string WhyQtPlatformCannotStart();

// The folders Qt takes its platform plugins from: QT_QPA_PLATFORM_PLUGIN_PATH, and the
// platforms/ folder of each of its library paths (its own, QT_PLUGIN_PATH's).
std::vector<std::string> QtPlatformPluginFolders();
// "" when one of the ";"-separated `platforms` (each may carry ":options") has a plugin in one
// of `folders`; otherwise one sentence naming the missing plugin and the package that has it.
std::string WhyQtPlatformPluginIsMissing(std::string_view platforms,
                                         const std::vector<std::string>& folders);

}  // namespace qozvar
