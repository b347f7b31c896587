// The platform services a run uses, chosen in one place (main) and borrowed by the program.
#pragma once

#include "platform/display_services.h"
#include "platform/login_item.h"
#include "platform/toolkit.h"

namespace qozvar {

struct Platform {
  DisplayServices& displays;
  MenuServices& menus;
  EventServices& events;
  ApplicationServices& app;
  LoginItem& login_item;
};

}  // namespace qozvar
