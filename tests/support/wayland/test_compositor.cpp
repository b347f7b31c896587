// qozvar-test-compositor: a Wayland compositor with no screen that serves programmed outputs
// over the output-management protocols (KDE's and wlroots'), for the tests of the Wayland display
// back ends.
//
//   qozvar-test-compositor --socket NAME [--program FILE] [LINE...]
//
// The outputs come from FILE and the LINEs (see output_program.h). Once the socket listens it
// prints "ready". Then each line on standard input is read as a program line, or is "state"
// (prints the outputs and "applied N failed M", then " cancelled K" once a configuration was
// cancelled and " unchanged U" once one was answered applied and left unchanged) or "quit";
// every line is answered with "ok" or "error ...". End of input ends the compositor.
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "kde_output_server.h"
#include "output_program.h"
#include "wlr_output_server.h"

namespace {

using qozvar::testing::KdeOutputServer;
using qozvar::testing::OutputProgram;
using qozvar::testing::WlrOutputServer;

struct Compositor {
  wl_display* display = nullptr;
  OutputProgram program;
  KdeOutputServer* kde = nullptr;
  WlrOutputServer* wlr = nullptr;
  std::string input;
};

std::string Perform(Compositor& compositor, const std::string& line) {
  if (line == "state") {
    const int cancelled = compositor.program.cancelled_count();
    const int unchanged = compositor.program.unchanged_count();
    return compositor.program.Describe() + "applied " +
           std::to_string(compositor.program.applied_count()) + " failed " +
           std::to_string(compositor.program.failed_count()) +
           (cancelled > 0 ? " cancelled " + std::to_string(cancelled) : "") +
           (unchanged > 0 ? " unchanged " + std::to_string(unchanged) : "") + "\nok";
  }
  if (line == "quit") {
    wl_display_terminate(compositor.display);
    return "ok";
  }
  const OutputProgram::Result result = compositor.program.Read(line);
  if (compositor.kde != nullptr) {
    if (result.kind == OutputProgram::Result::kRemove)
      compositor.kde->OutputRemoved(result.output_id);
    if (result.kind == OutputProgram::Result::kOutput) {
      compositor.kde->OutputRemoved(result.output_id);
      compositor.kde->OutputAdded(result.output_id);
    }
  }
  if (compositor.wlr != nullptr && (result.kind == OutputProgram::Result::kRemove ||
                                    result.kind == OutputProgram::Result::kOutput)) {
    compositor.wlr->OutputsChanged();
  }
  return result.kind == OutputProgram::Result::kError ? "error " + result.error : "ok";
}

int ReadControl(int fd, std::uint32_t, void* data) {
  auto& compositor = *static_cast<Compositor*>(data);
  char buffer[4096];
  const ssize_t count = read(fd, buffer, sizeof buffer);
  if (count <= 0) {
    wl_display_terminate(compositor.display);
    return 0;
  }
  compositor.input.append(buffer, static_cast<std::size_t>(count));
  for (std::size_t end; (end = compositor.input.find('\n')) != std::string::npos;) {
    const std::string line = compositor.input.substr(0, end);
    compositor.input.erase(0, end + 1);
    std::cout << Perform(compositor, line) << std::endl;
  }
  wl_display_flush_clients(compositor.display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Compositor compositor;
  const char* socket = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--socket" && i + 1 < argc) {
      socket = argv[++i];
    } else if (argument == "--program" && i + 1 < argc) {
      std::ifstream file(argv[++i]);
      for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (const std::string answer = Perform(compositor, line); answer != "ok") {
          std::cerr << "qozvar-test-compositor: " << answer << '\n';
          return 2;
        }
      }
    } else if (const std::string answer = Perform(compositor, argument); answer != "ok") {
      std::cerr << "qozvar-test-compositor: " << answer << '\n';
      return 2;
    }
  }
  if (socket == nullptr) {
    std::cerr << "usage: qozvar-test-compositor --socket NAME [--program FILE] [LINE...]\n";
    return 2;
  }
  compositor.display = wl_display_create();
  if (wl_display_add_socket(compositor.display, socket) != 0) {
    std::cerr << "qozvar-test-compositor: cannot listen on " << socket << '\n';
    return 1;
  }
  auto kde = std::make_unique<KdeOutputServer>(compositor.display, compositor.program);
  compositor.kde = kde.get();
  auto wlr = std::make_unique<WlrOutputServer>(compositor.display, compositor.program);
  compositor.wlr = wlr.get();
  wl_event_source* control =
      wl_event_loop_add_fd(wl_display_get_event_loop(compositor.display), STDIN_FILENO,
                           WL_EVENT_READABLE, &ReadControl, &compositor);
  std::cout << "ready" << std::endl;
  wl_display_run(compositor.display);
  wl_display_destroy_clients(compositor.display);
  wl_event_source_remove(control);
  compositor.kde = nullptr;
  compositor.wlr = nullptr;
  wlr.reset();
  kde.reset();
  wl_display_destroy(compositor.display);
  return 0;
}
