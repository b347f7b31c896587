// Serves an OutputProgram over kde_output_device_v2 and kde_output_management_v2, as KWin
// does: every device sends its state and `done`; a configuration is answered `applied` or
// `failed` as the program's answer policy says.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "output_program.h"

struct wl_display;
struct wl_global;

namespace qozvar::testing {

class KdeOutputServer {
 public:
  KdeOutputServer(wl_display* display, OutputProgram& program);
  ~KdeOutputServer();
  KdeOutputServer(const KdeOutputServer&) = delete;
  KdeOutputServer& operator=(const KdeOutputServer&) = delete;

  OutputProgram& program() const { return program_; }

  // After the program added, replaced or removed an output.
  void OutputAdded(std::uint32_t output_id);
  void OutputChanged(std::uint32_t output_id);
  void OutputRemoved(std::uint32_t output_id);

  struct Device;

 private:
  wl_display* display_;
  OutputProgram& program_;
  wl_global* management_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace qozvar::testing
