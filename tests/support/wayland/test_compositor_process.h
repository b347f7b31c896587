// qozvar-test-compositor run by a test: its own runtime folder, its control lines answered.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar::testing {

class TestCompositorProcess {
 public:
  // Starts the compositor with these program lines; started() tells whether it said "ready".
  TestCompositorProcess(const std::string& executable, const std::vector<std::string>& lines);
  ~TestCompositorProcess();
  TestCompositorProcess(const TestCompositorProcess&) = delete;
  TestCompositorProcess& operator=(const TestCompositorProcess&) = delete;

  bool started() const { return pid_ > 0; }
  std::string SocketPath() const { return folder_ / "wayland-test"; }
  // Sends one control line; its answer without the final "ok" ("" for a bare "ok"), or the
  // error line.
  std::string Send(const std::string& line);

 private:
  std::string ReadLine();

  ScratchFolder folder_{"compositor"};
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffered_;
};

}  // namespace qozvar::testing
