// Must not build: commands/ stands below the app layer.
#include "app/status_item.h"
