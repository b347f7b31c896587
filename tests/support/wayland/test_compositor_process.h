// The test compositor run as a child process with a private runtime folder, programmed and
// asked through its control input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qozvar::testing {

class TestCompositorProcess {
 public:
  // Starts `executable` in `runtime_folder` (which must exist) with the program lines and
  // waits for it to listen; Started() tells whether it did.
  TestCompositorProcess(const std::string& executable, const std::string& runtime_folder,
                        const std::vector<std::string>& lines);
  ~TestCompositorProcess();
  TestCompositorProcess(const TestCompositorProcess&) = delete;
  TestCompositorProcess& operator=(const TestCompositorProcess&) = delete;

  bool Started() const { return started_; }
  // The socket's absolute path, which a client can connect to directly.
  const std::string& Socket() const { return socket_; }
  // Sends one control line; the answer's lines before its final "ok", or "error ..." itself.
  std::string Command(const std::string& line);
  // Ends the compositor at once, as a crash would.
  void Kill();

 private:
  std::string ReadLine();

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace qozvar::testing
