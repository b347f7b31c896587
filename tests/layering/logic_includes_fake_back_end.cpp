// Must not build: the logic is written against the platform interfaces, never a back end.
#include "platform/fake/fake_display_services.h"
