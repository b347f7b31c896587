// What the tests of the Wayland display services share: the services on a compositor's socket,
// their part of an event loop, and lookups by connector and mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_services.h"

namespace qozvar::testing {

class WaylandServicesFixture : public ::testing::Test {
 protected:
  // Takes the services (a failure when null) and counts their reconfiguration callbacks.
  void Connect(std::unique_ptr<DisplayServices> services);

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

  std::unique_ptr<DisplayServices> services_;
  DisplayEventSource events_;
  int reconfigurations_ = 0;
};

}  // namespace qozvar::testing
