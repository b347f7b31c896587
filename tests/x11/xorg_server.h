// A private Xorg with the dummy video driver, run by scripts/xorg-dummy.sh in a folder of its
// own, and the xrandr command lines the tests send it.
#pragma once

#include <string>

namespace qozvar {

class XorgServer {
 public:
  XorgServer();
  ~XorgServer();
  XorgServer(const XorgServer&) = delete;
  XorgServer& operator=(const XorgServer&) = delete;

  // False when the server did not come up; its log is then in folder().
  bool Start();
  void Stop();

  const std::string& display_name() const { return display_name_; }
  const std::string& folder() const { return folder_; }

  // Runs a shell command line against this server; true when it exits with status 0.
  bool Run(const std::string& command) const;
  // The standard output of a shell command line run against this server.
  std::string Output(const std::string& command) const;

 private:
  std::string folder_;
  std::string display_name_;
};

}  // namespace qozvar
