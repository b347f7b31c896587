// The command line's side of the D-Bus interface: the command asked of the running tray.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/display_backend_choice.h"
#include "commands/command_line.h"
#include "commands/display_commands.h"
#include "commands/display_listing.h"

namespace qozvar {

// The longest a command waits for the bus and the tray together.
inline constexpr std::chrono::seconds kTrayWait{5};

// The text property of a selection's owner on the X display; empty when there is none.
using SelectionOwnerText =
    std::function<std::string(const std::string& selection, const std::string& property)>;

// The session bus as libdbus finds it, without ever starting one: DBUS_SESSION_BUS_ADDRESS
// (without its autolaunch entries), else the user bus at $XDG_RUNTIME_DIR/bus, else the bus that
// dbus-launch announces on the X display (`announced`: null without X). Empty when there is
// none, and then there is no tray to ask.
std::string SessionBusAddress(const SelectionOwnerText& announced);

// The tray's answer, within kTrayWait; nullopt when no tray runs on that bus (or there is no bus),
// so that the command runs in this process. For list, the text is the tray's JSON. With
// `bus_facts`, the same connection also learns what the choice of the display back end would
// otherwise open a connection of its own for.
std::optional<CommandReply> AskRunningTray(const CommandLine& line, const std::string& bus_address,
                                           const CommandTexts& texts,
                                           SessionBusFacts* bus_facts = nullptr);

// The tray's List() answer read back, for the text listing; recent modes get their titles in
// this program's language. Empty for a text that is not such an answer.
std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json);

}  // namespace qozvar
