// Must not build: display/ stands below the app layer.
#include "app/program.h"
