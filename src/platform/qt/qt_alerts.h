// Modal alerts on QMessageBox.
#pragma once

#include "platform/toolkit.h"

namespace qozvar {

// kFirstAlertButton + the index of the button chosen; Escape or closing the box chooses the
// first (default) button.
int RunQtAlert(const AlertRequest& alert);
// Style 8 (stop): the critical icon and one default OK button; other styles show no icon.
void ShowQtMessageAlert(const std::string& title, const std::string& text, int style);
// Raises the program's open windows, such as an alert being shown.
void RaiseQtWindows();
// The program is ending: the open alerts close (their first button chosen), and alerts asked
// for from now on return at once.
void CloseQtAlertsForQuit();

}  // namespace qozvar
