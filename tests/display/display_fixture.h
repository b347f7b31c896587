// Test displays described by small data files in tests/fixtures/displays.
#pragma once

#include <string>
#include <vector>

#include "platform/fake/fake_display_services.h"

namespace qozvar::testing {

// Reads QOZVAR_FIXTURES_DIR/displays/<scenario>.txt. Throws std::runtime_error naming the
// file, the line and the field at fault.
std::vector<FakeDisplay> LoadDisplayFixture(const std::string& scenario);
// The one display a single-display fixture describes.
FakeDisplay LoadSingleDisplay(const std::string& scenario);

}  // namespace qozvar::testing
