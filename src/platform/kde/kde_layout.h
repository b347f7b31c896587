// Turns mode switches of KWin output devices into one configuration: the switched devices get
// their mode and scale, and the devices that stand beside their right or bottom edge move with
// it, in KWin's logical coordinates.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/kde/kde_output_devices.h"

namespace qozvar {

struct KdeModeSwitch {
  std::size_t device = 0;  // index into the devices
  KdeOutputMode mode;
  double scale = 1;
};

// nullopt when a switch names a device that is not enabled or a size that is empty.
std::optional<std::vector<KdeOutputSetting>> PlanConfiguration(
    const std::vector<const KdeOutputDevice*>& devices, const std::vector<KdeModeSwitch>& switches);

}  // namespace qozvar
