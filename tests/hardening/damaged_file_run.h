// One run of the program over the fakes (a built-in panel) on a given recent-modes file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/program_state.h"
#include "platform/fake/fake_platform.h"
#include "support/scratch_folder.h"

namespace qozvar::testing {

class DamagedFileRun : public ::testing::Test {
 protected:
  DamagedFileRun();

  // Starts the program on a file with that content, expects its menu to show every mode of
  // the display, shuts it down and expects the saved file to be well-formed.
  void StartShowAndShutDown(const std::string& file_content);

  ScratchFolder folder;
  FakePlatform fake;
  ProgramState state;
};

}  // namespace qozvar::testing
