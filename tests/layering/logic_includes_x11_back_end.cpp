// Must not build: the logic is written against the platform interfaces, never a back end.
#include "platform/x11/x11_display_services.h"
