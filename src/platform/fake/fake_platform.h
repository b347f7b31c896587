// Every fake of one run, sharing one call log, ready to be handed to a ProgramState.
#pragma once

#include <vector>

#include "platform/fake/call_log.h"
#include "platform/fake/fake_display_services.h"
#include "platform/fake/fake_login_item.h"
#include "platform/fake/fake_toolkit.h"
#include "platform/platform_services.h"

namespace qozvar {

struct FakePlatform {
  explicit FakePlatform(std::vector<FakeDisplay> programmed = {})
      : displays(std::move(programmed), log), toolkit(log), login_item(log) {}
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Platform Services() {
    return Platform{displays, toolkit.menus, toolkit.events, toolkit.app, login_item};
  }

  SharedCallLog log = std::make_shared<CallLog>();
  FakeDisplayServices displays;
  FakeToolkit toolkit;
  FakeLoginItem login_item;
};

}  // namespace qozvar
