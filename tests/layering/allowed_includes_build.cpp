// Builds: commands/ stands on display/, core, the platform interfaces and the services.
#include "commands/switch_to_mode.h"
#include "core/program_state.h"
#include "display/status_menu.h"
#include "platform/display_services.h"
#include "services/text.h"
