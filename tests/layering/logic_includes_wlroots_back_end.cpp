// Must not build: the logic is written against the platform interfaces, never a back end.
#include "platform/wlroots/wlroots_display_services.h"
