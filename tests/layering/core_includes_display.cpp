// Must not build: core stands below display/.
#include "display/status_menu.h"
