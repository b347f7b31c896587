// Handing a web address to the desktop's browser.
#pragma once

#include <string>

#include "core/program_state.h"

namespace qozvar {

std::string DonationUrl();
std::string OtherAppsUrl();
void OpenLink(ProgramState& state, const std::string& address);

}  // namespace qozvar
