// A login item that only records what it was asked.
#pragma once

#include <string>
#include <vector>

#include "platform/fake/call_log.h"
#include "platform/login_item.h"

namespace qozvar {

class FakeLoginItem final : public LoginItem {
 public:
  explicit FakeLoginItem(SharedCallLog log = std::make_shared<CallLog>()) : log_(std::move(log)) {}

  bool TurnOn(const std::string& app_path) override;
  bool TurnOff() override;
  bool IsOn() const override { return on; }
  const std::string& FilePath() const override { return file_path; }

  bool on = false;
  std::string file_path;
  std::string app_path;  // of the last successful TurnOn
  bool fail_turn_on = false;
  bool fail_turn_off = false;
  // "on PATH" and "off", in the order asked, failed ones included.
  std::vector<std::string> requests;

 private:
  SharedCallLog log_;
};

}  // namespace qozvar
