// One private Xorg (dummy driver) and one QtToolkit for a whole test program: a process can
// only hold one QApplication. A program built with a tray watcher (QOZVAR_TRAY_WATCHER) also
// gets a private session bus with that watcher on it.
#pragma once

#include <string>

#include "platform/qt/qt_images.h"
#include "platform/qt/qt_toolkit.h"
#include "qt_tray_host.h"

namespace qozvar::testing {

// The locale the test program runs in.
inline constexpr const char* kTestLocale = "de_DE.UTF-8";

// The toolkit, started on the private X server; its resource folder is ResourceFolder(), its
// module folder the build's.
QtToolkit& Toolkit();
// A fresh folder of the test program's own, ending with "/".
const std::string& ResourceFolder();

// The private bus and its watcher; null in a program built without a watcher.
TrayHost* TrayHostOfTest();

// A 32x32 template image, opaque black throughout, of 16x16 points: a status icon drawing.
QtImage BlackTemplateIcon();

// Dispatches Qt's pending events, deferred deletions included, without waiting.
void ProcessQtEvents();

}  // namespace qozvar::testing
