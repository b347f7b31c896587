// The display services on GNOME: Mutter's org.gnome.Mutter.DisplayConfig on the session bus.
// Main thread only. The displays are the monitors that show a logical monitor, in the order of
// the logical monitors; each (mode, supported scale) pair is one mode.
#pragma once

#include <memory>

#include "platform/display_services.h"

namespace qozvar {

class GnomeDisplayServices final : public DisplayServices {
 public:
  // Connects to the session bus. Mutter need not be there yet: until its name has an owner
  // there are no displays, and the reconfiguration callback fires when it comes.
  GnomeDisplayServices();
  ~GnomeDisplayServices() override;
  GnomeDisplayServices(const GnomeDisplayServices&) = delete;
  GnomeDisplayServices& operator=(const GnomeDisplayServices&) = delete;

  // True when Mutter's DisplayConfig is on the session bus now.
  bool HasMutter();

  int GetActiveDisplayList(std::uint32_t max_displays, std::vector<DisplayId>& ids) override;
  ModeHandle CopyDisplayMode(DisplayId display) override;
  std::optional<ModeArray> CopyAllDisplayModes(DisplayId display,
                                               const ModeListOptions* options) override;
  bool IsBuiltin(DisplayId display) override;
  std::string ScreenName(DisplayId display) override;
  DisplayId FormerId(DisplayId display) override;
  std::string ConnectorName(DisplayId display) override;
  void RequestChange(ChangeRequest request, ChangeAnswerCallback answer) override;
  int RegisterReconfigurationCallback(ReconfigurationCallback callback) override;
  void RemoveReconfigurationCallback() override;
  bool MayRevertUserChoices() const override { return true; }
  DisplayEventSource EventSource() override;
  bool IsBroken() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qozvar
