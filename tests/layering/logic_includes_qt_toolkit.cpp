// Must not build: the logic is written against the toolkit interface, never Qt.
#include "platform/qt/qt_toolkit.h"
