// Must not build: the logic is written against the platform interfaces, never a back end.
#include "platform/kde/kde_output_devices.h"
