// The catalogue of active displays and their modes, and the rules that classify, title and key
// a mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "core/texts.h"

namespace qozvar {

enum class ModeKind { kNative, kHiDpi, kScaled };

struct ModeClass {
  ModeKind kind;
  bool hidpi;
};

inline constexpr int kMaxDisplays = 8;

TextId ModeKindTextId(ModeKind kind);
// A mode's kind from the scale the display system shows it at (pixels per point): 1.5 and above
// HiDPI, another scale more than 0.05 from 1 Scaled, else (a scale that is no positive finite
// number too) Native. The scale, not the rounded point size, decides, so a mode and the recent
// entry seeded from it always agree (2560x1440 at 1.5 is 1707x960 points: HiDPI).
ModeClass ClassifyScale(double scale);
// The kind a label names, in the language loaded or any other of the seven (labels are
// recorded as shown, so a file may hold "Nativ" beside "Native"); nullopt for no label's text.
std::optional<ModeKind> RecordedLabelKind(const ProgramState& state, std::u16string_view label);
// The rate a mode is shown with: its own, or 60 Hz for a rate the display system does not know
// (0, as Xvfb and nested compositors report, negative or NaN).
double ShownRefreshRate(double refresh_hz);
std::int64_t RoundedRefreshRate(double refresh_hz);
// "1280x720 - Native @ 60 Hz"; with rate_decimals, "1280x720 - Native @ 59.94 Hz" (a rate that
// is not a positive number is still written as whole hertz).
Text FormatModeTitle(std::int64_t width, std::int64_t height, std::u16string_view label,
                     double refresh_hz, bool rate_decimals = false);
Text MakeModeKey(std::int64_t width, std::int64_t height, std::int64_t pixel_width,
                 std::int64_t pixel_height, std::u16string_view label, double refresh_hz);
// The display id read as a signed 32-bit number, in decimal.
Text DisplayKey(DisplayId display);

// Whether the display runs a mode of this size and rate, or of it turned (SameModeSizeFacing).
bool IsInModeOfSize(DisplayServices& displays, DisplayId display, std::int64_t width,
                    std::int64_t height, std::int64_t pixel_width, double refresh_hz);
// Whether two modes of one back end are the same: size and pixel width equal and the very same
// rate, which tells twins (59.94 and 60.00 Hz) apart; the pixel height is not compared.
bool SameBackEndMode(std::int64_t a_width, std::int64_t a_height, std::int64_t a_pixel_width,
                     double a_hz, const DisplayMode& b);
// Whether the display runs this mode of its own (SameBackEndMode).
bool IsInMode(DisplayServices& displays, DisplayId display, const DisplayMode& mode);
// The active displays, at most kMaxDisplays, without id 0; the recent modes of each that are
// still kept under its former id move to its id first (AdoptFormerRecentModes).
std::vector<DisplayId> ActiveDisplays(ProgramState& state);
// The ids of the catalogue's displays (state.menu.display_list), in its order.
std::vector<DisplayId> CatalogueDisplayIds(const ProgramState& state);
void BuildDisplayList(ProgramState& state);
void ReleaseDisplayList(ProgramState& state);

}  // namespace qozvar
