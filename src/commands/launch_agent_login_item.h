// Start at login through a per-user launch agent, loaded and unloaded with launchctl.
#pragma once

#include <chrono>
#include <string>

#include "commands/login_item_path.h"
#include "services/files.h"

namespace qozvar {

class LaunchAgentLoginItem final : public LoginItem {
 public:
  // agents_folder: the user's Library/LaunchAgents/ (ends with "/"); its parent must exist.
  explicit LaunchAgentLoginItem(std::string agents_folder);

  bool TurnOn(const std::string& app_path) override;
  // Unloads the agent, waiting at most kUnloadWait for launchctl, then deletes the file.
  bool TurnOff() override;
  bool IsOn() const override { return FileSizeOf(agent_file_) >= 0; }
  const std::string& FilePath() const override { return agent_file_; }

  static constexpr std::chrono::milliseconds kUnloadWait{5000};

 private:
  std::string agents_folder_;
  std::string agent_file_;
};

}  // namespace qozvar
