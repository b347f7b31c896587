// The display services on X11, through the Resize and Rotate extension (RandR 1.3 or later).
// Main thread only. The displays are the outputs that a CRTC drives with a mode; the unlit ones
// are connected outputs that no CRTC drives.
#pragma once

#include <memory>
#include <string>

#include "platform/display_services.h"

namespace qozvar {

class X11DisplayServices final : public DisplayServices {
 public:
  // Opens a connection of its own to `display_name` (null: $DISPLAY). When that fails,
  // ConnectionFd() is -1 and every call reports failure.
  explicit X11DisplayServices(const char* display_name = nullptr);
  ~X11DisplayServices() override;
  X11DisplayServices(const X11DisplayServices&) = delete;
  X11DisplayServices& operator=(const X11DisplayServices&) = delete;

  // The socket to watch for display events; -1 when not connected or the connection broke.
  int ConnectionFd() const;
  // Why the connection could not be made ("" when it was): the display or RandR missing.
  const std::string& WhyNotConnected() const { return why_not_connected_; }
  // Reads every event that has arrived, without blocking, and calls the reconfiguration
  // callback once when they include screen, CRTC or output changes (display 0, flags 0: X11
  // has no begin notice). A server that went away is found here too (IsBroken() turns true),
  // and the callback is called, as all displays are then gone; stop watching the socket then,
  // it stays readable.
  void ProcessPendingEvents();

  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  std::vector<DisplayId> UnlitDisplays() override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  std::string ScreenName(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;  // the RandR output's name
  // Switches at once, so the answer always comes before this returns. A restore lights an
  // unlit output on a free CRTC beside the others (PlanAddedDisplay).
  void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  // The connection's socket; ProcessPendingEvents on readable and before the loop sleeps, as
  // Xlib may queue events while it answers a request.
  DisplayEventSource EventSource() override;
  // True once the connection to the server broke: the display list is then empty for good.
  bool IsBroken() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string why_not_connected_;
};

}  // namespace qozvar
