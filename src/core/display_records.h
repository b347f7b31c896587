// The records of the display catalogue, the recent-mode lists and the recent-item tables.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/display_services.h"
#include "platform/toolkit.h"
#include "services/text.h"

namespace qozvar {

inline constexpr std::size_t kTableBuckets = 512;

// A hash map keyed by text with exact comparison.
template <typename Value>
class TextKeyedMap : public std::unordered_map<Text, Value> {
 public:
  TextKeyedMap() : std::unordered_map<Text, Value>(kTableBuckets) {}
};

struct DisplayModeEntry {
  MenuItemId item_id = -1;
  DisplayId display_id = 0;
  ModeHandle mode;  // retained by the entry
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  double refresh_hz = 0.0;
  Text label;
  bool hidpi = false;
  bool current = false;
  Text title;  // the menu item's text
};

struct DisplayEntry {
  DisplayId display_id = 0;
  Text name;
  const Image* image = nullptr;  // owned by the status-item images
  std::vector<DisplayModeEntry> modes;
};

using DisplayList = std::vector<DisplayEntry>;

struct RecentMode {
  Text key;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;  // 0 for an entry seeded from a current mode
  double refresh_hz = 0.0;
  Text label;
};

// Per display key (the display id as signed 32-bit decimal), most recent first.
using RecentModeLists = TextKeyedMap<std::list<RecentMode>>;

// A user's choice that the desktop may still put back by itself (GNOME Shell does when its
// "keep these settings" question goes unanswered): the display's mode before the switch and its
// recent list before the choice was recorded.
struct WatchedChoice {
  DisplayId display_id = 0;
  std::int64_t previous_width = 0;  // points
  std::int64_t previous_height = 0;
  std::int64_t previous_pixel_width = 0;
  double previous_refresh_hz = 0.0;
  std::list<RecentMode> recent_before;
  std::chrono::steady_clock::time_point chosen_at;
};

// A mode handle that is borrowed, not kept: it reads as null once its owner has let it go.
using BorrowedModeHandle = std::weak_ptr<const DisplayMode>;

// Copies of the fields of the catalogue entry a mode item stands for, with its mode: owned
// (ModeHandle) or borrowed (BorrowedModeHandle).
template <typename Handle>
struct ModeItemCopy {
  DisplayId display_id = 0;
  Handle mode;
  std::int64_t width = 0;  // points
  std::int64_t height = 0;
  std::int64_t pixel_width = 0;
  std::int64_t pixel_height = 0;
  Text label;
  double refresh_hz = 0.0;
};

// What a mode item stood for when it was chosen: the rebuild after a switch replaces the tables
// and the catalogue they were read from. The handle goes with the request.
using ChosenMode = ModeItemCopy<ModeHandle>;

// What the keep-or-revert question made of an applied switch.
enum class KeepOutcome {
  kKept,          // recorded as any choice (also when nothing was asked)
  kReverted,      // the previous mode asked for again, nothing recorded
  kRevertFailed,  // nothing recorded, and the display system refused the previous mode
  kDisplayGone,   // the display went away meanwhile: nothing recorded, nothing to put back
};

// A switch to a mode the display never kept, while the dialog asks whether to keep it: the
// mode the display ran before, to go back to, and the choice to record once it is kept.
struct UnconfirmedChoice {
  ChosenMode chosen;  // its handle already gone with the request
  ModeHandle previous_mode;
  std::function<void(KeepOutcome)> decided;  // hears the outcome once
};

// What a recent-section item of the menu stands for: the catalogue entry it matched, not the
// recent entry (a seeded one has pixel height 0). The mode handle is borrowed from the
// catalogue, which holds it until the next build.
using RecentItem = ModeItemCopy<BorrowedModeHandle>;

// The recent-section items of the menu on screen, by their item ids; catalogue items are never
// entered.
using RecentItemTables = std::unordered_map<MenuItemId, RecentItem>;

}  // namespace qozvar
