// A ProgramState over the fakes, in English, with the display symbols, a status item and a
// recent-modes file in a scratch folder: what the display tests share.
#pragma once

#include <string>
#include <vector>

#include "core/program_state.h"
#include "platform/fake/fake_platform.h"
#include "support/scratch_folder.h"

namespace qozvar::testing {

class DisplayRig {
 public:
  explicit DisplayRig(std::vector<FakeDisplay> displays = {});

  FakeDisplayServices& displays() { return fake.displays; }
  FakeApplicationServices& app() { return fake.toolkit.app; }
  FakeMenu* StatusMenu() const { return fake.toolkit.menus.Menu(0); }
  // The status menu as FakeMenu::Outline gives it; empty when there is none.
  std::vector<std::string> Outline() const;
  // The outline of the submenu of the status menu's i-th item; empty when it has none.
  std::vector<std::string> SubmenuOutline(std::size_t index) const;
  // The recent list of a display key as its mode keys, most recent first.
  std::vector<std::string> RecentKeys(const std::u16string& display_key) const;
  void AddRecentMode(const std::u16string& display_key, std::int64_t width, std::int64_t height,
                     std::int64_t pixel_width, std::int64_t pixel_height, std::u16string label,
                     double refresh_hz);

  ScratchFolder folder;
  FakePlatform fake;
  ProgramState state;
};

// The content of a recent-modes file with its groups sorted by name: the order in which they
// are written carries no meaning.
std::string WithGroupsSorted(const std::string& content);

// A display made in place, for cases no fixture describes.
FakeDisplay MakeDisplay(DisplayId id, std::optional<FakeMode> current = std::nullopt,
                        std::vector<std::optional<FakeMode>> modes = {});

// The displays of these fixtures, one after the other.
std::vector<FakeDisplay> Fixtures(const std::vector<std::string>& scenarios);

}  // namespace qozvar::testing
