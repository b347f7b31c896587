// The event loop and its dispatch; OnDisplayReconfigured only queues work for it.
#include "app/display_system_end.h"
#include "app/program.h"
#include "commands/about_box.h"
#include "commands/keep_or_revert.h"
#include "commands/open_link.h"
#include "commands/start_at_login.h"
#include "commands/switch_to_mode.h"
#include "display/returning_displays.h"
#include "display/reverted_choice.h"
#include "display/status_menu.h"

namespace qozvar {

void OnDisplayReconfigured(ProgramState& state, DisplayId /*display*/, std::uint32_t flags) {
  // The begin bit announces a change that has not happened yet; the one that follows it
  // without the bit is the one to rebuild for.
  if ((flags & kBeginConfigurationFlag) != 0) return;
  state.platform.events.PostAppEvent(kDisplaysChangedEvent);
}

void QueueCommand(ProgramState& state, std::function<void()> command) {
  state.queued_commands.push_back(std::move(command));
  state.platform.events.PostAppEvent(kCommandRequestEvent);
}

void RunQueuedCommand(ProgramState& state) {
  if (state.queued_commands.empty()) return;
  const std::function<void()> command = std::move(state.queued_commands.front());
  state.queued_commands.pop_front();
  command();
}

bool DispatchMenuEvent(ProgramState& state, MenuItemId id) {
  switch (id) {
    case kAboutItemId:
      ShowAboutBox(state);
      return true;
    case kStartAtLoginItemId:
      ToggleStartAtLogin(state);
      return true;
    case kDonationItemId:
      OpenLink(state, DonationUrl());
      return true;
    case kQuitItemId:
    case kSystemQuitRequestId:
      return false;
    default:
      // Every other id (0, 5 to 1999, the toolkit's other negative ids) has no command.
      if (id >= kFirstModeItemId) SwitchToMode(state, id);
      return true;
  }
}

void RunEventLoop(ProgramState& state) {
  EventServices& events = state.platform.events;
  while (true) {
    const int number = events.WaitForEvent();
    if (number == kMenuEvent) {
      if (!DispatchMenuEvent(state, events.EventMenuItemId())) return;
    } else if (number == kDisplaysChangedEvent) {
      ForgetRevertedChoice(state, std::chrono::steady_clock::now());
      BuildStatusMenu(state);
      EndQuestionOnDisplayChange(state);
      RestoreReturningDisplays(state);
    } else if (number == kCommandRequestEvent) {
      RunQueuedCommand(state);
    } else if (number == kDisplaySystemGoneEvent) {
      SayTheDisplaySystemWentAway(state);
      return;
    }
  }
}

}  // namespace qozvar
