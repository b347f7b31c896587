// The test compositor with the KDE back end connected to it: what the compositor-backed tests
// share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kde/kde_output_devices.h"
#include "platform/wayland/wayland_display_services.h"
#include "support/scratch_folder.h"
#include "test_compositor_process.h"

namespace qozvar::testing {

struct CompositorSession {
  // Starts the compositor with these program lines and connects; false when either fails.
  bool Start(const std::vector<std::string>& lines);

  ScratchFolder folder{"kde-compositor"};
  std::unique_ptr<TestCompositorProcess> compositor;
  std::unique_ptr<DisplayServices> services;
  DisplayEventSource source;
};

}  // namespace qozvar::testing
