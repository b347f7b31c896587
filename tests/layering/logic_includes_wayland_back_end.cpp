// Must not build: what the Wayland back ends share is theirs, not the logic's.
#include "platform/wayland/wayland_display_services.h"
