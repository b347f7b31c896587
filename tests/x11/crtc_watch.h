// A second client of the server that hears every CRTC change, as a desktop does.
#pragma once

#include <memory>
#include <string>

namespace qozvar {

class CrtcWatch {
 public:
  explicit CrtcWatch(const std::string& display_name);
  ~CrtcWatch();
  CrtcWatch(const CrtcWatch&) = delete;
  CrtcWatch& operator=(const CrtcWatch&) = delete;

  // False when the server or RandR is not there.
  bool Watching() const;
  // How many of the CRTC changes heard since the last call left a CRTC dark.
  int CrtcsSwitchedOff();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace qozvar
