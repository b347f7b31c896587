// The X screen's size in pixels, and resizing it with millimetres at the density it keeps.
#pragma once

#include <cstdint>

#include "platform/x11/x11_connection.h"

namespace qozvar {

struct ScreenSize {
  std::int64_t width = 0;  // pixels
  std::int64_t height = 0;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// The root window's size, as the server has it now.
ScreenSize CurrentScreenSize(const X11Connection& connection);

// Resizes the screen. Its millimetres keep the density of the reference kept on the root
// window (DensityReference), so that every program switching this server, in any order and
// at once, keeps the same one. Runs with the server grabbed, which makes reading the
// reference and the screen, and writing them, one step for every other client.
void ResizeScreen(const X11Connection& connection, const ScreenSize& size);

}  // namespace qozvar
