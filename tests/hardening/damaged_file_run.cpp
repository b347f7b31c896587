/*
 * Points the program's file paths into a scratch folder, writes the given content there, then runs
 * start-up and shutdown over the fakes, checking the menu in between and the saved file
 * afterwards. The paths must be set before StartUp reads them.
 */
#include "damaged_file_run.h"

#include "app/program.h"
#include "display/status_menu.h"
#include "display_fixture.h"
#include "recent_modes_file_form.h"

namespace qozvar::testing {

DamagedFileRun::DamagedFileRun()
    : fake(LoadDisplayFixture("builtin_retina_panel")), state(fake.Services()) {
  state.paths.recent_modes_file = folder.Path() + "com.tamo.QozVar.prefs";
  fake.toolkit.app.user_defaults.file_path = folder.Path() + "defaults.conf";
}

void DamagedFileRun::StartShowAndShutDown(const std::string& file_content) {
  WriteWholeFile(state.paths.recent_modes_file, file_content);
  // Mode item ids run on from kFirstModeItemId without gaps, so the mode count of the first
  // display gives the range the loop below checks.
  const auto offered = static_cast<MenuItemId>(fake.displays.Displays().at(0).modes.size());

  StartUp(state);
  const FakeMenu* menu = fake.toolkit.menus.Menu(kStatusMenuNumber);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->FindItem(kQuitItemId), nullptr);
  // The ASSERT below stops the run here if the first item is missing or has no submenu, before the
  // lookups use the pointer.
  const FakeMenu* display = menu->Item(0) ? menu->Item(0)->SubmenuData() : nullptr;
  ASSERT_NE(display, nullptr);
  for (MenuItemId id = kFirstModeItemId; id < kFirstModeItemId + offered; ++id) {
    EXPECT_NE(display->FindItem(id), nullptr) << "mode item " << id << " is missing";
  }
  ShutDown(state);

  EXPECT_EQ(RecentModesFileFault(ReadWholeFile(state.paths.recent_modes_file)), "");
}

}  // namespace qozvar::testing
