// The least a client must ask of the X server to put one output in another mode: the screen
// resources (mode ids and the configuration's timestamp), the CRTC of every output lit (the new
// screen's extent), the one new CRTC setting and, where the extent changes, the screen size.
// No server grab, no output properties, no size range: the floor for any switch's requests.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace qozvar::bench {

class BareRandrSwitch {
 public:
  BareRandrSwitch();
  ~BareRandrSwitch();
  BareRandrSwitch(const BareRandrSwitch&) = delete;
  BareRandrSwitch& operator=(const BareRandrSwitch&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // Switches the output named `output` to its mode of that size; false when it has none or
  // the server refuses. Returns once the server has answered the last request.
  bool Switch(const std::string& output, unsigned width, unsigned height);

 private:
  Display* display_ = nullptr;
};

}  // namespace qozvar::bench
