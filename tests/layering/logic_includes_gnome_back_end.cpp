// Must not build: the logic is written against the platform interfaces, never a back end.
#include "platform/gnome/gnome_display_services.h"
