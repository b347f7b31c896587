// The choice of the display back end by session, where no display system answers: what the
// program says instead.
#include "app/display_backend_choice.h"

#include <gtest/gtest.h>

#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using testing::ScopedVariable;

// One environment and the exact message expected for it. Null and "" are different inputs: one
// case sets QOZVAR_BACKEND to an empty value and expects the outcome of an unset one.
struct ChoiceCase {
  const char* what;
  const char* backend;          // QOZVAR_BACKEND, null: unset
  const char* wayland_display;  // null: unset
  const char* display;          // null: unset
  const char* says;
};

class DisplayBackendChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayBackendChoice, SaysWhyThereIsNone) {
  const ChoiceCase& c = GetParam();
  // Declared before the variables that point into it, so it is destroyed after they are.
  const testing::ScratchFolder runtime("choice");
  // A session bus that is not there, and no X server.
  const ScopedVariable runtime_dir("XDG_RUNTIME_DIR", runtime.Path().c_str());
  // Names a socket inside the scratch folder that this test never creates, so the session bus of
  // the desktop running the tests cannot answer and change the result.
  const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime / "bus").c_str());
  const ScopedVariable backend("QOZVAR_BACKEND", c.backend);
  const ScopedVariable wayland_display("WAYLAND_DISPLAY", c.wayland_display);
  const ScopedVariable display("DISPLAY", c.display);
  std::string why;
  EXPECT_FALSE(ChooseDisplayBackend(why)) << c.what;
  // The whole text is compared, so a reworded message must be changed in the table below too.
  EXPECT_EQ(why, c.says) << c.what;
}

// The first and fifth cases differ only in QOZVAR_BACKEND: on the same Wayland session, X is tried
// only when x11 is named. Messages about a named back end start with the variable and its value.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DisplayBackendChoice,
    ::testing::Values(
        ChoiceCase{"Wayland without a supported compositor; Xwayland is not tried", nullptr,
                   "wayland-0", ":4711",
                   "this Wayland session offers no display configuration that qoz-var supports "
                   "(GNOME, KDE Plasma and wlroots compositors such as sway); QOZVAR_BACKEND=x11 "
                   "tries Xwayland anyway"},
        ChoiceCase{"neither Wayland nor X", nullptr, nullptr, nullptr,
                   "no X display (DISPLAY is not set)"},
        ChoiceCase{"an empty name counts as unset", "", nullptr, ":4711",
                   "cannot open the X display \":4711\""},
        ChoiceCase{"a named back end whose system is not there", "gnome", nullptr, nullptr,
                   "QOZVAR_BACKEND=gnome: GNOME's display configuration is not there"},
        ChoiceCase{"X11 named on a Wayland session", "x11", "wayland-0", ":4711",
                   "QOZVAR_BACKEND=x11: cannot open the X display \":4711\""},
        ChoiceCase{"a name no back end has", "kwin", "wayland-0", nullptr,
                   "QOZVAR_BACKEND=kwin names no back end; this build has gnome, kde, wlroots and "
                   "x11"}));

}  // namespace
}  // namespace qozvar
