/*
 * Copies the catalogue of the last menu build into plain structs and prints those as text or as
 * JSON. DescribeDisplays takes a display's modes first and its recent modes second, because a
 * recent mode's title depends on the finished mode list. ListingText and ListingJson read only the
 * structs, not the program state, so both forms show the same snapshot. Labels that stand for a
 * known kind are held in English and turned into the program's language only when a title is made.
 */
#include "commands/display_listing.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "commands/mode_pattern.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "services/text.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

ListedMode FromEntry(const ProgramState& state, const DisplayModeEntry& entry) {
  return {ToUtf8(entry.title),
          entry.width,
          entry.height,
          entry.pixel_width,
          entry.pixel_height,
          entry.refresh_hz,
          EnglishLabel(state, entry.label),
          entry.current};
}

// The title stays empty here because it depends on the display's other modes; DescribeDisplays
// fills it in afterwards.
ListedMode FromRecent(const ProgramState& state, const RecentMode& recent) {
  return {"",
          recent.width,
          recent.height,
          recent.pixel_width,
          recent.pixel_height,
          recent.refresh_hz,
          EnglishLabel(state, recent.label),
          false};
}

Text ModeTitle(const ProgramState& state, const ListedMode& mode, bool rate_decimals) {
  // A label that is no English kind word belongs to another language and goes into the title as it
  // was stored.
  const std::optional<ModeKind> kind = KindFromEnglishName(mode.label);
  const Text label = kind ? Localized(state, ModeKindTextId(*kind)) : FromUtf8(mode.label);
  return FormatModeTitle(mode.width, mode.height, label, mode.refresh_hz, rate_decimals);
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// The shortest form that reads back as the same double; JSON has no NaN or infinity.
void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  char buffer[32];
  // The shortest form of a double fits in 32 characters, so the error code needs no check. The
  // result does not depend on the locale: 59.94 gives 59.94 and 60.0 gives 60.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendJsonModes(std::string& out, std::span<const ListedMode> modes, bool with_titles) {
  out += '[';
  for (const ListedMode& mode : modes) {
    // The first element is recognised by its address, so the loop variable must stay a reference;
    // a copy would put a comma before the first mode too.
    if (&mode != modes.data()) out += ',';
    out += '{';
    if (with_titles) {
      out += "\"title\":";
      AppendJsonString(out, mode.title);
      out += ',';
    }
    out += "\"width\":" + std::to_string(mode.width);
    out += ",\"height\":" + std::to_string(mode.height);
    out += ",\"pixel_width\":" + std::to_string(mode.pixel_width);
    out += ",\"pixel_height\":" + std::to_string(mode.pixel_height);
    out += ",\"refresh_hz\":";
    AppendJsonNumber(out, mode.refresh_hz);
    out += ",\"label\":";
    AppendJsonString(out, mode.label);
    if (with_titles) out += mode.current ? ",\"current\":true" : ",\"current\":false";
    out += '}';
  }
  out += ']';
}

}  // namespace

std::vector<ListedDisplay> DescribeDisplays(ProgramState& state) {
  DisplayServices& services = state.platform.displays;
  std::vector<ListedDisplay> displays;
  for (const DisplayEntry& entry : state.menu.display_list) {
    ListedDisplay& listed = displays.emplace_back();
    listed.id = static_cast<std::int32_t>(entry.display_id);
    listed.name = ToUtf8(entry.name);
    listed.connector = services.ConnectorName(entry.display_id);
    listed.builtin = services.IsBuiltin(entry.display_id);
    for (const DisplayModeEntry& mode : entry.modes) listed.modes.push_back(FromEntry(state, mode));
    // Looked up with find, so that listing does not add an empty list for a display without recent
    // modes.
    const auto recent = state.modes.recent_mode_lists.find(DisplayKey(entry.display_id));
    if (recent == state.modes.recent_mode_lists.end()) continue;
    for (const RecentMode& mode : recent->second) {
      ListedMode& listed_recent = listed.recent.emplace_back(FromRecent(state, mode));
      // listed.modes is complete by now, which the count of like titles in RecentModeTitle relies
      // on.
      listed_recent.title = RecentModeTitle(state, listed.modes, listed_recent);
    }
  }
  return displays;
}

std::string RecentModeTitle(const ProgramState& state, std::span<const ListedMode> display_modes,
                            const ListedMode& mode) {
  const Text title = ModeTitle(state, mode, false);
  // A count of one is normally the mode itself, and zero means the display does not list it now;
  // neither needs decimals. If modes of 60 and 59.94 Hz share a size, a label and the whole-hertz
  // title, the count is 2 and the title is made again with decimals.
  const auto alike = std::ranges::count_if(display_modes, [&](const ListedMode& listed) {
    return ModeTitle(state, listed, false) == title;
  });
  return ToUtf8(alike < 2 ? title : ModeTitle(state, mode, true));
}

std::string ListingText(std::span<const ListedDisplay> displays,
                        const std::string& recent_heading) {
  // One line per item whatever the names hold (a tray's answer or a display's): control
  // characters are shown escaped.
  std::string out;
  for (const ListedDisplay& display : displays) {
    if (!out.empty()) out += '\n';
    out += EscapeControls(display.name);
    // A twin's name already ends with its connector, as the menu tells twins apart.
    const std::string with_connector = " (" + display.connector + ")";
    // Compared before escaping, on the raw text of both: the name "Monitor (DP-1)" with connector
    // "DP-1" is printed as it is, while "Monitor" becomes "Monitor (DP-1)".
    if (!display.connector.empty() && !display.name.ends_with(with_connector)) {
      out += EscapeControls(with_connector);
    }
    out += '\n';
    for (const ListedMode& mode : display.modes) {
      out += mode.current ? "  * " : "    ";
      out += EscapeControls(mode.title) + '\n';
    }
    if (display.recent.empty()) continue;
    out += "  " + recent_heading + ":\n";
    for (const ListedMode& mode : display.recent) out += "    " + EscapeControls(mode.title) + '\n';
  }
  return out;
}

std::string ListingJson(std::span<const ListedDisplay> displays) {
  std::string out = "{\"displays\":[";
  for (const ListedDisplay& display : displays) {
    if (&display != displays.data()) out += ',';
    out += "{\"id\":" + std::to_string(display.id) + ",\"name\":";
    AppendJsonString(out, display.name);
    out += ",\"connector\":";
    AppendJsonString(out, display.connector);
    out += display.builtin ? ",\"builtin\":true" : ",\"builtin\":false";
    out += ",\"modes\":";
    // Modes carry a title and the current flag; the recent modes below are written without both.
    AppendJsonModes(out, display.modes, true);
    out += ",\"recent\":";
    AppendJsonModes(out, display.recent, false);
    out += '}';
  }
  out += "]}\n";
  return out;
}

}  // namespace qozvar
