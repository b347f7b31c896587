/*
 * Records each request in the list and the shared log before looking at the programmed failure, so
 * a refused request still shows up while `on` and `app_path` keep their values.
 */
#include "platform/fake/fake_login_item.h"

namespace qozvar {

bool FakeLoginItem::TurnOn(const std::string& path) {
  requests.push_back("on " + path);
  log_->Add("login.TurnOn " + path);
  if (fail_turn_on) return false;
  on = true;
  app_path = path;
  return true;
}

bool FakeLoginItem::TurnOff() {
  requests.push_back("off");
  log_->Add("login.TurnOff");
  if (fail_turn_off) return false;
  on = false;
  return true;
}

}  // namespace qozvar
