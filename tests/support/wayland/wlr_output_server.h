// Serves an OutputProgram over zwlr_output_manager_v1 (version 2), as a wlroots compositor
// does: every head with its modes and state, closed by `done` with a new serial after each
// change. A configuration must name every head; it is cancelled when made from an older serial
// or when the program's answer policy says cancelled, else applied or failed as the policy says.
#pragma once

#include <cstdint>
#include <vector>

#include "output_program.h"

struct wl_display;
struct wl_global;
struct wl_resource;

namespace qozvar::testing {

class WlrOutputServer {
 public:
  WlrOutputServer(wl_display* display, OutputProgram& program);
  ~WlrOutputServer();
  WlrOutputServer(const WlrOutputServer&) = delete;
  WlrOutputServer& operator=(const WlrOutputServer&) = delete;

  OutputProgram& program() const { return program_; }
  std::uint32_t serial() const { return serial_; }

  // After the program's outputs changed in any way: every client is sent the new state.
  void OutputsChanged();

  struct Manager;

 private:
  wl_display* display_;
  OutputProgram& program_;
  wl_global* global_ = nullptr;
  std::uint32_t serial_ = 1;
  std::vector<Manager*> managers_;
};

}  // namespace qozvar::testing
