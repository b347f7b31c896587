// What the tests of the wlroots display services share: the services on a compositor's socket,
// their part of an event loop, and lookups by connector and mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wlroots/wlroots_display_services.h"

namespace qozvar::testing {

class WlrootsServicesFixture : public ::testing::Test {
 protected:
  // Connects to the compositor at this socket path and counts the reconfiguration callbacks.
  void Connect(const std::string& socket_path);

  // Turns the services' part of an event loop until `done` holds (at most two seconds), or
  // for a while whatever happens.
  bool PumpUntil(const std::function<bool()>& done);
  void PumpFor(int duration_ms);
  std::vector<DisplayId> Ids();
  std::optional<DisplayId> IdOf(const std::string& connector);
  // The listed mode of the display with this pixel width, refresh rate (within 0.01 Hz) and
  // scale, or null.
  ModeHandle FindMode(DisplayId display, std::int64_t pixel_width, double refresh_hz, double scale);
  // Sends the request and runs the loop until it is answered.
  std::optional<ChangeAnswer> Change(std::vector<DisplayChange> changes);

  std::unique_ptr<WlrootsDisplayServices> services_;
  DisplayEventSource events_;
  int reconfigurations_ = 0;
};

}  // namespace qozvar::testing
