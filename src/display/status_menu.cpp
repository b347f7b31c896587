// BuildStatusMenu: a complete new status menu from the catalogue and the recent lists.
#include "display/status_menu.h"

#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/mode_match.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// The values are the catalogue entry's, not the recent entry's: a seeded recent entry has
// pixel height 0, the mode behind it has its real one.
RecentItem RecentItemFor(const DisplayModeEntry& mode) {
  return {mode.display_id,  mode.mode,         mode.width, mode.height,
          mode.pixel_width, mode.pixel_height, mode.label, mode.refresh_hz};
}

// The caller picks the id: a mode listed under both the recent modes and the full list has two
// items with separate ids, and both get the check when it is the current one.
void AppendModeItem(MenuServices& menus, MenuItemId id, const DisplayModeEntry& mode) {
  menus.AppendMenuItem(id, ToUtf8(mode.title));
  if (mode.current) menus.SetMenuItemChecked(kStatusMenuNumber, id, true);
}

// The order of kFacings decides before the rate does: the first facing with any match wins, even
// if a later facing holds a mode with a closer rate. The result points into display.modes, so it
// must not be kept past the next rebuild of the display list.
const DisplayModeEntry* FindRecentMatch(const ProgramState& state, const DisplayEntry& display,
                                        const RecentMode& recent) {
  // A label recorded in another language names the same kind.
  const std::optional<ModeKind> recent_kind = RecordedLabelKind(state, recent.label);
  const auto same_label = [&](const DisplayModeEntry& mode) {
    return mode.label == recent.label ||
           (recent_kind && ClassifyScale(mode.mode->Scale()).kind == *recent_kind);
  };
  for (const Facing facing : kFacings) {
    const DisplayModeEntry* best = nullptr;
    // Started afresh for each facing, so that rates met under one facing do not compete with those
    // of the next.
    NearestRate nearest(recent.refresh_hz);
    for (const DisplayModeEntry& mode : display.modes) {
      // The rate is asked last: the short circuit keeps modes of another size or label out of the
      // comparison of rates.
      if (SameModeSizeFacing(facing, mode.width, mode.height, mode.pixel_width, mode.pixel_height,
                             mode.refresh_hz, recent.width, recent.height, recent.pixel_width,
                             recent.refresh_hz) &&
          same_label(mode) && nearest.Improves(mode.refresh_hz)) {
        best = &mode;
      }
    }
    if (best) return best;
  }
  return nullptr;
}

// The header waits for the first match, so a display whose recorded modes all fail to match gets
// neither a header nor a separator. Entries without a match are skipped here but stay in the
// recorded list.
void AppendRecentSection(ProgramState& state, const DisplayEntry& display) {
  const auto list = state.modes.recent_mode_lists.find(DisplayKey(display.display_id));
  if (list == state.modes.recent_mode_lists.end()) return;
  MenuServices& menus = state.platform.menus;
  bool matched = false;
  for (const RecentMode& recent : list->second) {
    const DisplayModeEntry* mode = FindRecentMatch(state, display, recent);
    if (!mode) continue;
    if (!matched) menus.AppendMenuHeader(ToUtf8(Localized(state, TextId::kMostRecentModes)));
    matched = true;
    // The same mode appears again in the full list under its own item_id, so the recent item needs
    // a separate id. The table leads from that id to the values of the matched mode.
    const MenuItemId id = state.menu.next_menu_item_id++;
    AppendModeItem(menus, id, *mode);
    state.menu.recent_item_tables.insert_or_assign(id, RecentItemFor(*mode));
  }
  if (matched && !display.modes.empty()) menus.AppendMenuSeparator();
}

void AppendDisplayModes(ProgramState& state, const DisplayEntry& display) {
  MenuServices& menus = state.platform.menus;
  if (display.modes.empty()) {
    // Stays enabled; its id is no command, so choosing it does nothing.
    menus.AppendMenuItem(kNoCommandItemId,
                         ToUtf8(Localized(state, TextId::kNoResolutionsPlaceholder)));
    return;
  }
  // One separator at most, at the first mode without hidpi that follows one with it. Two hidpi
  // modes and then three others get it before the third item; a list of one kind gets none.
  bool hidpi_seen = false;
  bool separated = false;
  for (const DisplayModeEntry& mode : display.modes) {
    if (mode.hidpi) {
      hidpi_seen = true;
    } else if (hidpi_seen && !separated) {
      menus.AppendMenuSeparator();
      separated = true;
    }
    AppendModeItem(menus, mode.item_id, mode);
  }
}

void AppendFixedItems(ProgramState& state) {
  MenuServices& menus = state.platform.menus;
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(kAboutItemId,
                       ToUtf8(Localized(state, TextId::kAboutPrefix) + u"Qoz-Var..."));
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(kDonationItemId, ToUtf8(Localized(state, TextId::kBuyMeACoffee)));
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(kStartAtLoginItemId, ToUtf8(Localized(state, TextId::kStartAtLogin)));
  menus.AppendMenuSeparator();
  // The tab parts the title from the shortcut's words, which ShortcutGlyphsToText makes "Cmd+Q"
  // here.
  menus.AppendMenuItem(
      kQuitItemId, ToUtf8(Localized(state, TextId::kQuit) + u"\t" + ShortcutGlyphsToText(u"⌘Q")));
}

// The toolkit's calls cannot set images, so the submenu items get their display symbols on the
// platform menu itself.
void DecorateSubmenus(ProgramState& state) {
  PlatformMenu* menu = state.platform.menus.NativeMenu(kStatusMenuNumber);
  if (!menu) return;
  const int count = menu->NumberOfItems();
  for (int i = 0; i < count; ++i) {
    PlatformMenuItem* item = menu->ItemAtIndex(i);
    if (!item || !item->Submenu()) continue;
    // Position links item and display: BuildStatusMenu appends one submenu per display, in list
    // order, before anything else. An item put ahead of them would shift the images to the wrong
    // displays.
    const auto index = static_cast<std::size_t>(i);
    if (index < state.menu.display_list.size() && state.menu.display_list[index].image) {
      item->SetImage(state.menu.display_list[index].image);
    }
  }
}

}  // namespace

// The display list is rebuilt first, since the items are made from it. The whole menu is filled
// before it is attached to the status item, and the images come last.
void BuildStatusMenu(ProgramState& state) {
  MenuServices& menus = state.platform.menus;
  // The ids in this table belong to the items of the menu about to be replaced.
  state.menu.recent_item_tables.clear();
  BuildDisplayList(state);

  if (menus.HasMenu(kStatusMenuNumber)) menus.ReleaseMenu(kStatusMenuNumber);
  menus.NewPopupMenu(kStatusMenuNumber);

  if (state.menu.display_list.empty()) {
    menus.AppendMenuItem(kNoCommandItemId, ToUtf8(Localized(state, TextId::kNoDisplaysDetected)));
    DisableStatusMenuItem(state, kNoCommandItemId);
  }
  for (const DisplayEntry& display : state.menu.display_list) {
    // Items appended from here to EndSubmenu belong to this display's submenu, so both sections
    // must stay between the two calls.
    menus.BeginSubmenu(ToUtf8(display.name));
    AppendRecentSection(state, display);
    AppendDisplayModes(state, display);
    menus.EndSubmenu();
  }
  AppendFixedItems(state);

  if (menus.HasMenu(kStatusMenuNumber)) {
    menus.SetMenuItemChecked(kStatusMenuNumber, kStartAtLoginItemId,
                             state.start_at_login_enabled != 0);
  }
  // The native menu is asked for anew, because the one attached before belonged to the released
  // menu. Without a status item the menu is still built, just not attached.
  if (state.status.status_item)
    state.status.status_item->SetMenu(menus.NativeMenu(kStatusMenuNumber));

  if (state.menu.display_list.empty()) {
    DisableStatusMenuItem(state, kNoCommandItemId);
  } else {
    DecorateSubmenus(state);
  }
}

}  // namespace qozvar
